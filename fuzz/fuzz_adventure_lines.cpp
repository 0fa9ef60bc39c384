// Adventure lines and list counting: lines of list replies the service sends.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "core/TextLines.h"
#include "transfer/ServerCounts.h"

namespace {
void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines =
        splitLines(replyText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));

    const int listed = listedItems(lines);
    check(listed == (lines.isEmpty() ? 0 : int(lines.size()) - 1));
    const MediaCounts media = countMedia(lines);
    check(media.pictures >= 0 && media.sounds >= 0);

    for (const QString& line : lines) {
        const AdventureLine adventure = splitAdventureLine(line);
        check(adventure.name.size() + adventure.prefix.size() <= line.size());
        if (isPlainFileName(line)) {
            // A plain name can never step out of the folder it is joined to.
            check(!line.contains(u'/') && !line.contains(u'\\') && !line.contains(u':'));
        }
        (void)hasMediaExtension(line);
    }
    return 0;
}
