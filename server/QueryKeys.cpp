/*
 * Splits a raw request target into path and query keys, and separately decodes percent escapes.
 * parseTarget() copies what it cuts out, so its result doesn't depend on the raw text staying
 * alive. It doesn't call percentDecode(): a caller that wants a decoded path does that itself.
 */
#include "QueryKeys.h"

RequestTarget parseTarget(std::string_view raw) {
    RequestTarget target;
    const auto question = raw.find('?');
    target.path = std::string(raw.substr(0, question));
    if (question == std::string_view::npos) {
        return target;
    }
    target.hasQuery = true;
    std::string_view query = raw.substr(question + 1);
    while (true) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            const std::string_view name = pair.substr(0, eq);
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
            // emplace() leaves an existing key alone: "a=1&a=2&b" gives a = "1" and b = "".
            target.keys.emplace(std::string(name), std::string(value));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return target;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: a "%4" at the end is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                // The loop's own ++i passes the third character. Output isn't read again, so
                // "%2541" becomes "%41".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}
