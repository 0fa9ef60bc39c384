#pragma once

#include <map>
#include <string>
#include <string_view>

// A request target as the client sends it: path, then the query after the first "?",
// pairs split at "&", each at its first "=". Values are raw Windows-1252 bytes and are
// never percent-decoded; key names are case-sensitive. The first of a repeated key wins.
struct RequestTarget {
    std::string path;
    bool hasQuery = false;
    std::map<std::string, std::string, std::less<>> keys;

    const std::string* key(std::string_view name) const {
        const auto it = keys.find(name);
        return it == keys.end() ? nullptr : &it->second;
    }
};

RequestTarget parseTarget(std::string_view raw);

// "%41" -> "A"; malformed escapes stay as they are. Only for paths a browser may have encoded.
std::string percentDecode(std::string_view text);
