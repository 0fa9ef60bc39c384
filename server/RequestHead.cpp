/*
 * Checks the request line of an HTTP head and rewrites it for a parser. Target bytes that
 * safeInTarget() doesn't list are percent-escaped in forParser, while rawTarget keeps them as
 * sent. Everything from the end of the request line on is copied unchanged. A request line that
 * breaks the expected form gives nothing.
 */
#include "RequestHead.h"

#include <cctype>

namespace {

bool safeInTarget(unsigned char c) {
    if (std::isalnum(c)) {
        return true;
    }
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '/':
        case '?':
        // "%" passes, so escapes the client already made aren't escaped twice.
        case '%':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<RequestHead> rewriteRequestHead(std::string_view head) {
    // A client may send empty lines before the request line.
    while (head.substr(0, 2) == "\r\n") {
        head.remove_prefix(2);
    }
    const auto lineEnd = head.find("\r\n");
    if (lineEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view line = head.substr(0, lineEnd);
    // The method ends at the first space and the version starts after the last, so the target may
    // hold blanks: "GET /a b HTTP/1.1" gives "/a b", later escaped as "/a%20b". A line with a
    // single space has no version and is refused.
    const auto first = line.find(' ');
    const auto last = line.rfind(' ');
    if (first == std::string_view::npos || first == last || first == 0) {
        return std::nullopt;
    }
    RequestHead result;
    result.method = std::string(line.substr(0, first));
    result.rawTarget = std::string(line.substr(first + 1, last - first - 1));
    const std::string_view version = line.substr(last + 1);
    for (const char c : result.method) {
        if (!std::isupper(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" ||
        !std::isdigit(static_cast<unsigned char>(version[5])) || version[6] != '.' ||
        !std::isdigit(static_cast<unsigned char>(version[7]))) {
        return std::nullopt;
    }
    if (result.rawTarget.empty() || result.rawTarget.front() != '/') {
        return std::nullopt;
    }
    std::string escaped;
    for (const char c : result.rawTarget) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return std::nullopt;
        }
        if (safeInTarget(u)) {
            escaped += c;
        } else {
            static const char* hex = "0123456789ABCDEF";
            // 0xE9 becomes "%E9": the high half, 14, picks "E" and the low half picks "9".
            escaped += '%';
            escaped += hex[u >> 4];
            escaped += hex[u & 0xF];
        }
    }
    result.forParser = result.method + ' ' + escaped + ' ' + std::string(version) +
                       std::string(head.substr(lineEnd));
    return result;
}
