#include "Multipart.h"

#include <algorithm>
#include <cctype>

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of name="..." in a Content-Disposition line. The client puts names and paths
// between quotes without escaping, so a filename runs to the last quote of the line.
std::optional<std::string> dispositionValue(std::string_view line, std::string_view key,
                                            bool toLastQuote) {
    std::size_t from = 0;
    while (true) {
        const auto at = line.find(key, from);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        // key must start a parameter: after ";" and blanks
        std::size_t before = at;
        while (before > 0 && line[before - 1] == ' ') {
            --before;
        }
        if (before > 0 && line[before - 1] == ';') {
            std::string_view rest = line.substr(at + key.size());
            if (!rest.empty() && rest.front() == '"') {
                rest.remove_prefix(1);
                const auto close = toLastQuote ? rest.rfind('"') : rest.find('"');
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                return std::string(rest.substr(0, close));
            }
            const auto end = rest.find(';');
            return std::string(trimBlanks(rest.substr(0, end)));
        }
        from = at + key.size();
    }
}

}  // namespace

std::optional<std::string> multipartBoundary(std::string_view contentType) {
    const auto semicolon = contentType.find(';');
    if (!equalsIgnoringCase(trimBlanks(contentType.substr(0, semicolon)), "multipart/form-data") ||
        semicolon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view params = contentType.substr(semicolon + 1);
    while (!params.empty()) {
        const auto next = params.find(';');
        const std::string_view param = trimBlanks(params.substr(0, next));
        const auto eq = param.find('=');
        if (eq != std::string_view::npos && equalsIgnoringCase(param.substr(0, eq), "boundary")) {
            std::string_view value = param.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            if (value.empty() || value.size() > 200) {
                return std::nullopt;
            }
            return std::string(value);
        }
        if (next == std::string_view::npos) {
            break;
        }
        params.remove_prefix(next + 1);
    }
    return std::nullopt;
}

std::optional<std::vector<FormField>> parseMultipart(std::string_view body,
                                                     std::string_view boundary) {
    if (boundary.empty()) {
        return std::nullopt;
    }
    const std::string opening = "--" + std::string(boundary);
    const std::string delimiter = "\r\n" + opening;

    // The first delimiter opens the body, or follows a preamble line.
    std::size_t pos;
    if (body.substr(0, opening.size()) == opening) {
        pos = opening.size();
    } else {
        const auto at = body.find(delimiter);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        pos = at + delimiter.size();
    }

    std::vector<FormField> fields;
    while (true) {
        // After a delimiter: "--" closes the body, CR LF opens a part.
        if (body.substr(pos, 2) == "--") {
            return fields;
        }
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) {
            ++pos;
        }
        if (body.substr(pos, 2) != "\r\n") {
            return std::nullopt;
        }
        pos += 2;

        const auto headersEnd = body.find("\r\n\r\n", pos - 2);
        if (headersEnd == std::string_view::npos) {
            return std::nullopt;
        }
        FormField field;
        bool hasDisposition = false;
        std::string_view headers = body.substr(pos, headersEnd > pos ? headersEnd - pos : 0);
        while (!headers.empty()) {
            const auto eol = headers.find("\r\n");
            const std::string_view line = headers.substr(0, eol);
            const auto colon = line.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view headerName = trimBlanks(line.substr(0, colon));
                const std::string_view value = line.substr(colon + 1);
                if (equalsIgnoringCase(headerName, "Content-Disposition")) {
                    const auto name = dispositionValue(value, "name=", false);
                    if (!name) {
                        return std::nullopt;
                    }
                    hasDisposition = true;
                    field.name = *name;
                    if (const auto filename = dispositionValue(value, "filename=", true)) {
                        field.isFile = true;
                        field.filename = *filename;
                    }
                } else if (equalsIgnoringCase(headerName, "Content-Type")) {
                    field.contentType = std::string(trimBlanks(value));
                }
            }
            if (eol == std::string_view::npos) {
                break;
            }
            headers.remove_prefix(eol + 2);
        }
        if (!hasDisposition) {
            return std::nullopt;
        }
        const std::size_t dataStart = headersEnd + 4;
        const auto dataEnd = body.find(delimiter, dataStart);
        if (dataEnd == std::string_view::npos) {
            return std::nullopt;
        }
        field.data = body.substr(dataStart, dataEnd - dataStart);
        fields.push_back(std::move(field));
        pos = dataEnd + delimiter.size();
    }
}

const FormField* findField(const std::vector<FormField>& fields, std::string_view name) {
    for (const auto& field : fields) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}
