// Reply text and lines: whatever bytes a server sends must split without fault, and the
// results must keep the line rule's own invariants.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "core/Failure.h"
#include "core/TextLines.h"

namespace {
void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QByteArray text = cutAtNul(bytes);
    check(!text.contains('\0'));
    const QList<QByteArray> lines = splitLines(bytes);
    for (const QByteArray& line : lines) {
        check(!line.contains('\r') && !line.contains('\n') && !line.contains('\0'));
    }
    check(text.isEmpty() == lines.isEmpty());

    const QByteArray crlf = withCrLfBreaks(bytes);
    check(!crlf.contains('\0'));
    // Made CR LF, the text holds the same lines.
    check(splitLines(crlf) == lines);

    const QString reply = replyText(bytes);
    check(reply.size() == text.size());
    const ReplyLines replyLines(reply);
    check(replyLines.count() == lines.size());
    for (qsizetype n = 1; n <= replyLines.count(); ++n) {
        check(replyLines.line(n).size() == lines[n - 1].size());
    }
    try {
        (void)replyLines.line(replyLines.count() + 1);
        check(false);
    } catch (const Failure&) {
    }

    const QString trimmed = trimControl(reply);
    check(trimmed.isEmpty() || (trimmed.front().unicode() > 32 && trimmed.back().unicode() > 32));
    check(trimControl(trimmed) == trimmed);
    return 0;
}
