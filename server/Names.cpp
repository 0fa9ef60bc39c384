/*
 * Tests names sent by clients, byte by byte, without changing them or touching a file system. Each
 * function covers its own rule, so a caller has to combine them: an empty prefix passes
 * prefixCharsOk(), and it is prefixLengthOk() that refuses it. mediaName() and mediaType() share
 * the kMedia table.
 */
#include "Names.h"

#include <array>
#include <cctype>

namespace names {

namespace {
bool isControl(char c) {
    // As a signed char, bytes from 0x80 up would be negative and count as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

// Only text is folded; lower must already be in lower case.
bool equalsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) {
            return false;
        }
    }
    return true;
}

// The size must match the entries: an empty spare pair would equal the empty extension of a name
// without a dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kMedia = {{
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".jpg", "image/jpeg"},
    {".wav", "audio/wav"},
    {".mp3", "audio/mpeg"},
    {".ogg", "audio/ogg"},
}};
}  // namespace

bool plainFileName(std::string_view name) {
    // ".." is refused anywhere in the name, so "a..b" fails as well.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || isControl(c)) {
            return false;
        }
    }
    return true;
}

bool fitsFileName(std::string_view name, std::size_t extra) {
    std::size_t bytes = extra;
    for (const char c : name) {
        // Windows-1252 0x80-0x9F become characters of up to 3 UTF-8 bytes, the rest above
        // 0x9F of 2; counting the most keeps the rule simple and on the safe side.
        const auto u = static_cast<unsigned char>(c);
        // With extra = 4, "ação" counts 1 + 2 + 2 + 1 + 4 = 10 bytes.
        bytes += u < 0x80 ? 1 : u < 0xA0 ? 3 : 2;
    }
    return bytes <= kMaxFileNameBytes;
}

bool prefixLengthOk(std::string_view prefix) {
    return prefix.size() >= 3 && prefix.size() <= 6;
}

bool prefixCharsOk(std::string_view prefix) {
    for (const char c : prefix) {
        const auto u = static_cast<unsigned char>(c);
        // isalnum() may accept accented letters in some locales; the 0x80 test rules them out.
        if (!(u < 0x80 && (std::isalnum(u) || c == '_'))) {
            return false;
        }
    }
    return true;
}

bool loginCharsOk(std::string_view login) {
    for (const char c : login) {
        if (isControl(c) || c == ' ' || c == '|' || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool mediaName(std::string_view name) {
    const std::string_view ext = extensionOf(name);
    // Equal sizes mean the name is nothing but an extension, such as ".png", or is empty.
    if (ext.size() == name.size()) {
        return false;
    }
    for (const auto& [known, type] : kMedia) {
        if (equalsLower(ext, known)) {
            return true;
        }
    }
    return false;
}

std::string_view mediaType(std::string_view name) {
    const std::string_view ext = extensionOf(name);
    for (const auto& [known, type] : kMedia) {
        if (equalsLower(ext, known)) {
            return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace names
