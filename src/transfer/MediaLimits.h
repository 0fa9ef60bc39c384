#pragma once

#include <QtGlobal>

#include "net/HttpClient.h"

// Bounds the disk an endless media reply can fill; well past any picture or sound.
inline constexpr qint64 kMaxMediaBytes = qint64(2) << 30;

// Media files come with the media time-outs, which then stay.
inline void useMediaTimeouts(HttpClient& http) {
    constexpr int kMediaTimeoutMs = 5000;
    http.setReadTimeout(kMediaTimeoutMs);
    http.setConnectTimeout(kMediaTimeoutMs);
}
