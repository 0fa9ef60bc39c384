#pragma once

#include <optional>
#include <string>
#include <string_view>

// The client sends blanks and bytes above 127 in the request target unencoded, which Beast's
// parser rejects. So the head is read as bytes, the request line is split at its first and
// last blank, the raw target kept, and Beast is given the same head with an escaped target.
struct RequestHead {
    std::string method;
    std::string rawTarget;
    std::string forParser;  // the whole head, request line rewritten
};

// head runs up to and including the blank line that ends it. Nothing when the request line
// is malformed: no two blanks, an empty target, a control character in the target, a method
// that isn't a token, or a version that isn't HTTP/x.y.
std::optional<RequestHead> rewriteRequestHead(std::string_view head);
