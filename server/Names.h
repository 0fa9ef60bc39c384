#pragma once

#include <string_view>

// Rules for what clients may name. Names are data, never paths.
namespace names {

// A script, object or media name: not empty, no "/", "\", ":", no "..", not ".", no control
// characters.
bool plainFileName(std::string_view name);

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
