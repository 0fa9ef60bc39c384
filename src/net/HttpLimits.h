#pragma once

#include <QtGlobal>
#include <cstddef>

// Longest reply head (status line and header fields) or trailer read.
inline constexpr std::size_t kHttpHeadLimit = 64 * 1024;

// What the HTTP client grants a peer in time and in memory. A connect or read time-out set on
// the client replaces connectMs or idleMs; the other limits always hold.
struct HttpLimits {
    // Longest wait for a connection (name lookup included) while no connect time-out is set:
    // a reachable host answers in well under a second, the operating system would wait
    // minutes.
    int connectMs = 30'000;
    // Longest wait for the next bytes while no read time-out is set.
    int idleMs = 60'000;
    // Overall bound on a reply kept in memory (a text), counted from the request's start (a
    // POST's from the end of its body), and on the head of a streamed reply: a peer that
    // drips a byte now and then can't hold the window frozen.
    int replyMs = 120'000;
    // A streamed body (a media file down, a multipart body up) may take as long as it needs
    // but must move progressBytes in every progressWindowMs: about 1 KiB/s, slower than any
    // usable link, so only a stalled or dripping peer fails it.
    int progressWindowMs = 30'000;
    qint64 progressBytes = 30 * 1024;
    // Largest reply kept in memory. Lists, scripts, objects and account data are a few
    // kilobytes; 16 MiB is a thousand times a large script, and a reply split into lines
    // stays under a hundred megabytes at the peak.
    qint64 maxTextReply = qint64(16) << 20;
};
