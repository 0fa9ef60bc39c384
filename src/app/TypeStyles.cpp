/*
 * Builds the window's labels, entries and rules with fixed fonts and colours, so callers pass a
 * style and a rectangle instead of setting widgets up themselves. One lookup turns the style into
 * a font, a colour, an alignment and two flags, which styleLabel then applies; makeLabel and
 * makeCaptionEndingAt both end there. New widgets get the caller's parent, and in Qt that parent
 * deletes its children.
 */
#include "app/TypeStyles.h"

#include <QPalette>

namespace {

struct Look {
    QFont font;
    QColor colour;
    Qt::Alignment alignment;
    bool wrap;
    bool opaque;
};

// A switch without a default lets the compiler warn when a new style has no case here; a value
// outside the enum still gets the plain Arial 16 look after it.
Look lookOf(TypeStyle style) {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    switch (style) {
        case TypeStyle::Title:
            return {arialFont(24, true, true), QColor(46, 72, 112), left, false, false};
        case TypeStyle::Status:
            return {arialFont(19, true, true), QColor(128, 0, 0), left, false, true};
        case TypeStyle::ColumnNote:
            return {arialFont(15), QColor(91, 91, 91), left, true, false};
        case TypeStyle::Paragraph:
            return {courierFont(19), Qt::black, left, true, false};
        case TypeStyle::SmallParagraph:
            return {courierFont(16), Qt::black, left, true, false};
        case TypeStyle::SmallParagraphRight:
            return {courierFont(16), Qt::black, right, false, false};
        case TypeStyle::FieldCaptionBold:
            return {arialFont(16, true), QColor(74, 74, 74), right, false, false};
        case TypeStyle::FieldCaption:
            return {arialFont(16), QColor(74, 74, 74), right, false, false};
        case TypeStyle::ValueCaption:
            return {arialFont(16), QColor(128, 128, 128), right, false, false};
        case TypeStyle::Value:
            return {arialFont(19, true), QColor(43, 92, 106), left, false, false};
    }
    return {arialFont(16), Qt::black, left, false, false};
}

}  // namespace

QFont arialFont(int pixels, bool bold, bool italic) {
    QFont font(QStringLiteral("Arial"));
    // Pixels, not points, keep the text the same height whatever the screen's DPI, so it goes on
    // fitting the fixed rectangles.
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont courierFont(int pixels, bool bold) {
    QFont font(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint steers Qt's font matching to another
    // fixed-width face.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* makeLabel(QWidget* parent, TypeStyle style, const QString& text, const QRect& geometry) {
    return styleLabel(new QLabel(parent), style, text, geometry);
}

QLabel* styleLabel(QLabel* label, TypeStyle style, const QString& text, const QRect& geometry) {
    const Look look = lookOf(style);
    // Texts come from files and the service: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(look.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look.colour);
    // This grey shows only with autofill on, which of the styles just Status asks for.
    palette.setColor(QPalette::Window, QColor(198, 198, 198));
    label->setPalette(palette);
    label->setAutoFillBackground(look.opaque);
    label->setAlignment(look.alignment);
    label->setWordWrap(look.wrap);
    label->setText(text);
    if (style == TypeStyle::Value) {
        label->move(geometry.topLeft());
        // adjustSize measures the current text and font, so both must be set before it; the width
        // and height of `geometry` go unused here.
        label->adjustSize();
    } else {
        label->setGeometry(geometry);
    }
    return label;
}

QLabel* makeCaptionEndingAt(QWidget* parent, TypeStyle style, const QString& text, int rightEdge,
                            int top, int width, int height) {
    // With rightEdge 300 and width 120 the rectangle starts at x = 180 and covers pixels 180 to
    // 299. The text reaches that edge only with a right-aligned style.
    return makeLabel(parent, style, text, QRect(rightEdge - width, top, width, height));
}

QLineEdit* makeEntry(QWidget* parent, const QRect& geometry, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setFont(courierFont(16));
    edit->setFrame(false);
    edit->setTextMargins(0, 0, 0, 0);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    edit->setPalette(palette);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
    }
    edit->setGeometry(geometry);
    edit->setFixedHeight(geometry.height());
    return edit;
}

QWidget* makeRule(QWidget* parent, const QRect& geometry) {
    auto* rule = new QWidget(parent);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    rule->setPalette(palette);
    // A plain QWidget paints no background by itself; without this the rule would be invisible.
    rule->setAutoFillBackground(true);
    rule->setGeometry(geometry);
    return rule;
}
