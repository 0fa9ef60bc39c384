#pragma once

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

// Splits a body into its fields. Nothing when the body is malformed: no opening delimiter,
// a part without its header block, a missing closing delimiter (a truncated body).
std::optional<std::vector<FormField>> parseMultipart(std::string_view body,
                                                     std::string_view boundary);

// The first field of that name, or null.
const FormField* findField(const std::vector<FormField>& fields, std::string_view name);
