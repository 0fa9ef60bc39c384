#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One field of a multipart/form-data body. data points into the body it was parsed from.
struct FormField {
    std::string name;
    bool isFile = false;  // the part named a filename
    std::string filename;
    std::string contentType;
    std::string_view data;
};

// The boundary parameter of a "multipart/form-data" Content-Type, unquoted; nothing when the
// type is another or has no boundary.
std::optional<std::string> multipartBoundary(std::string_view contentType);

// A client sends one field per request; a body of more parts than this is refused.
inline constexpr std::size_t kMaxFormParts = 32;

// Splits a body into its fields. Nothing when the body is malformed: no opening delimiter,
// a part without its header block, a missing closing delimiter (a truncated body), or more
// than kMaxFormParts parts.
std::optional<std::vector<FormField>> parseMultipart(std::string_view body,
                                                     std::string_view boundary);

// The first field of that name, read no further than it: nothing when the body is malformed
// before it, or it isn't among the first kMaxFormParts parts.
std::optional<FormField> findFormField(std::string_view body, std::string_view boundary,
                                       std::string_view name);
