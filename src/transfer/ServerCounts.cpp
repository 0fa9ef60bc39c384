#include "transfer/ServerCounts.h"

#include <algorithm>

#include "core/TextLines.h"

namespace {

// The first three mark pictures, the last three sounds.
constexpr const char* kMediaMarks[] = {".png", ".gif", ".jpg", ".wav", ".mp3", ".ogg"};

int marksIn(const QString& line, int first, int count) {
    int found = 0;
    for (int i = first; i < first + count; ++i) {
        if (line.contains(QLatin1String(kMediaMarks[i]), Qt::CaseSensitive)) {
            ++found;
        }
    }
    return found;
}

}  // namespace

AdventureLine splitAdventureLine(const QString& line) {
    const QString trimmed = trimControl(line);
    const qsizetype bar = trimmed.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        return {QString(), trimmed};
    }
    return {trimControl(trimmed.left(bar)), trimControl(trimmed.mid(bar + 1))};
}

int listedItems(const QStringList& lines) {
    // An empty reply would count -1 items; it names none.
    return std::max<int>(int(lines.size()) - 1, 0);
}

MediaCounts countMedia(const QStringList& lines) {
    MediaCounts counts;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        counts.pictures += marksIn(lines.at(i), 0, 3);
        counts.sounds += marksIn(lines.at(i), 3, 3);
    }
    return counts;
}

bool isPlainFileName(const QString& name) {
    // A leading dot hides the file from every later count and upload. A leading blank is
    // only a name: it is fetched like a blank inside one.
    if (!name.isEmpty() && name.front() == QLatin1Char('.')) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') ||
               c.category() == QChar::Other_Control;
    });
}

bool hasMediaExtension(const QString& name) {
    return std::any_of(std::begin(kMediaMarks), std::end(kMediaMarks), [&](const char* mark) {
        return name.endsWith(QLatin1String(mark), Qt::CaseInsensitive);
    });
}
