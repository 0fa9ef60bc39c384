/*
 * Applies one rule for line breaks and NUL to bytes and to text: splitting into lines, rewriting
 * breaks as CR LF, and counting the rewritten size without building it. withCrLfBreaks() and
 * CrLfSize must stay in step, since the second foretells the length of the first's result.
 */
#include "core/TextLines.h"

#include "common/Win1252.h"
#include "core/Failure.h"

namespace {

// Called before a line is appended: the 100,000th line still passes, the next one throws.
void refuseLongerThanCap(qsizetype lines) {
    if (lines >= kMaxLines) {
        throw Failure(QStringLiteral("Texto com mais de %1 linhas: longo demais para ser lido.")
                          .arg(kMaxLines));
    }
}

template <typename Text, typename Char>
QList<Text> splitAnyLines(const Text& text, Char cr, Char lf, Char nul) {
    QList<Text> lines;
    qsizetype end = text.indexOf(nul);
    if (end < 0) {
        end = text.size();
    }
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        const auto c = text.at(i);
        if (c == cr || c == lf) {
            refuseLongerThanCap(lines.size());
            lines.append(text.mid(start, i - start));
            // Skips the LF of a pair, which would otherwise add an empty line.
            if (c == cr && i + 1 < end && text.at(i + 1) == lf) {
                ++i;
            }
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break is a line of its own; after a final break nothing is left.
    // "a\r\nb" gives "a" and "b", "a\n" just "a", "\n\n" two empty lines.
    if (start < end) {
        refuseLongerThanCap(lines.size());
        lines.append(text.mid(start, end - start));
    }
    return lines;
}

}  // namespace

QByteArray cutAtNul(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

QList<QByteArray> splitLines(const QByteArray& bytes) {
    return splitAnyLines<QByteArray, char>(bytes, '\r', '\n', '\0');
}

QStringList splitLines(const QString& text) {
    return splitAnyLines<QString, QChar>(text, QLatin1Char('\r'), QLatin1Char('\n'),
                                         QLatin1Char('\0'));
}

QByteArray withCrLfBreaks(const QByteArray& bytes) {
    const QByteArray text = cutAtNul(bytes);
    QByteArray out;
    // A guess at the growth from lone breaks: 1600 bytes reserve 1702. With more breaks than that,
    // append() grows the array.
    out.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            out.append("\r\n", 2);
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
                ++i;
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

// afterCr_ carries over between calls, so a pair cut in two counts once: "a\r" adds 3, then "\nb"
// adds 1, total 4.
bool CrLfSize::add(const char* data, qint64 size) {
    for (qint64 i = 0; i < size && !ended_; ++i) {
        const char c = data[i];
        if (c == '\0') {
            ended_ = true;
        } else if (c == '\n' && afterCr_) {
            // Cleared here so that in "\r\n\n" the second LF counts as a break of its own.
            afterCr_ = false;
        } else {
            afterCr_ = c == '\r';
            size_ += c == '\r' || c == '\n' ? 2 : 1;
        }
    }
    return !ended_;
}

QString replyText(const QByteArray& body) {
    return fromWin1252(cutAtNul(body));
}

const QString& ReplyLines::line(qsizetype number) const {
    if (number < 1 || number > lines_.size()) {
        throw Failure(QStringLiteral("Índice de lista fora dos limites (%1)").arg(number - 1));
    }
    return lines_.at(number - 1);
}

QString trimControl(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Takes in spaces, tabs, breaks and NUL, but not the no-break space (160). If nothing else is
    // there, `begin` reaches `end` and the result is empty.
    while (begin < end && text.at(begin).unicode() <= 32) {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= 32) {
        --end;
    }
    return text.mid(begin, end - begin);
}
