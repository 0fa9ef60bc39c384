#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>

// The window's type styles. Font sizes are character heights in pixels.
enum class TypeStyle {
    Title,
    Status,
    ColumnNote,
    Paragraph,
    SmallParagraph,       // word-wrapped
    SmallParagraphRight,  // one line, right-aligned
    FieldCaptionBold,
    FieldCaption,
    ValueCaption,
    Value,
};

QFont arialFont(int pixels, bool bold = false, bool italic = false);
QFont courierFont(int pixels, bool bold = false);

// A plain-text label in `style` at `geometry` (a value label takes only its place: it grows
// with its text).
QLabel* makeLabel(QWidget* parent, TypeStyle style, const QString& text, const QRect& geometry);
// The same for a label made elsewhere; returns it.
QLabel* styleLabel(QLabel* label, TypeStyle style, const QString& text, const QRect& geometry);

// A caption right-aligned so that it ends at `rightEdge`.
QLabel* makeCaptionEndingAt(QWidget* parent, TypeStyle style, const QString& text, int rightEdge,
                            int top, int width, int height);

// An entry: Courier New 16, white, no border, fixed height.
QLineEdit* makeEntry(QWidget* parent, const QRect& geometry, int maxLength = 0);

// A grey rule.
QWidget* makeRule(QWidget* parent, const QRect& geometry);
