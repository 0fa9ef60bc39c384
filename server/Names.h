#pragma once

#include <cstddef>
#include <string_view>

// Rules for what clients may name. Names are data, never paths.
namespace names {

// A script, object or media name: not empty, no "/", "\", ":", no "..", not ".", no control
// characters.
bool plainFileName(std::string_view name);

// Logins and passwords are at most this long.
inline constexpr std::size_t kMaxLoginBytes = 16;
// Person names, e-mails and adventure names are one-line values: at most this long.
inline constexpr std::size_t kMaxFieldBytes = 255;

// The most a file system takes for one name, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// True when the name, written in UTF-8 as a client on Linux stores it, plus `extra` bytes
// (an extension, a prefix and "-"), still fits in one file name.
bool fitsFileName(std::string_view name, std::size_t extra);

// 3 to 6 characters, letters, digits and "_" only ("-" separates prefix and file name in
// media addresses).
bool prefixLengthOk(std::string_view prefix);
bool prefixCharsOk(std::string_view prefix);

// A login: printable, no blanks, no "|" or "/" or "\", and no control characters.
bool loginCharsOk(std::string_view login);

// The six media extensions, any letter case, with something before them.
bool mediaName(std::string_view name);

// Content-Type by extension for media files.
std::string_view mediaType(std::string_view name);

}  // namespace names
