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

// The size withCrLfBreaks() gives, counted over pieces of the bytes as they are read, so a
// large file's size costs no memory.
class CrLfSize {
  public:
    // False once a NUL ended the text: later pieces count nothing.
    bool add(const char* data, qint64 size);
    qint64 size() const { return size_; }

  private:
    qint64 size_ = 0;
    bool afterCr_ = false;  // the piece before ended in CR: a LF next is its pair
    bool ended_ = false;
};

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
