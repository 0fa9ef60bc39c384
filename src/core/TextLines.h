#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The one line rule of the system (reply text, settings file, text files):
// breaks at CR LF, a lone CR or a lone LF; a break at the very end adds no line;
// a NUL ends the text; an empty text has no lines. Lines are not trimmed.
// A text of more than kMaxLines lines is refused with a Failure: a line costs some fifty bytes
// besides its text, so a reply of millions of one-character lines would hold hundreds of
// megabytes, and no list of this system (adventures, files of an adventure) comes near it.
inline constexpr qsizetype kMaxLines = 100'000;
QByteArray cutAtNul(const QByteArray& bytes);
QList<QByteArray> splitLines(const QByteArray& bytes);
QStringList splitLines(const QString& text);

// The text of a text file as it is sent: every line break (CR LF, lone CR, lone LF) made
// CR LF, a break at the end kept at the end; a NUL ends the text.
QByteArray withCrLfBreaks(const QByteArray& bytes);

// Reply text: the body's bytes as Windows-1252 text, ended by the first NUL.
QString replyText(const QByteArray& body);

// The lines of a reply, read by number from 1. Reading a line the reply doesn't hold is a
// failure, as a list index out of bounds is.
class ReplyLines {
  public:
    explicit ReplyLines(const QString& text) : lines_(splitLines(text)) {}
    explicit ReplyLines(QStringList lines) : lines_(std::move(lines)) {}
    qsizetype count() const { return lines_.size(); }
    const QString& line(qsizetype number) const;  // number counts from 1; throws Failure
    const QStringList& all() const { return lines_; }

  private:
    QStringList lines_;
};

// Remove every leading and trailing character whose code is 32 or below.
QString trimControl(const QString& text);
