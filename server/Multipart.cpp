/*
 * Reads multipart/form-data request bodies. multipartBoundary() takes the boundary out of the
 * Content-Type, and parseMultipart() or findFormField() runs a PartReader over the body with it.
 * The reader moves from delimiter to delimiter and hands out one field per step; a malformed part
 * ends the walk for good. Names and types are copied into the field, but data stays a view, so the
 * body has to outlive the fields.
 */
#include "Multipart.h"

#include <algorithm>
#include <cctype>

namespace {

// The size test comes first because std::equal is given no end for b. The casts keep bytes above
// 0x7F from reaching tolower() as negative values, which it doesn't accept.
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
        // Searching for "name=" also hits inside "filename=", where the character before is "e",
        // so the search goes on. In form-data; filename="a.png"; name="pic" the first hit is
        // passed over and the second gives pic.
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
    // Without a semicolon, semicolon + 1 would wrap to 0 and the type itself would be read as
    // parameters, hence the npos test.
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
            // A lone quote is both front and back; the size test keeps the length below from
            // wrapping around at 1 - 2.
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

namespace {

// Walks the parts of a body one at a time, so a caller can stop at the part it needs.
class PartReader {
  public:
    // For the boundary "X" the delimiter is CR LF and "--X": the line break before a delimiter
    // belongs to it, not to the part's data.
    PartReader(std::string_view body, std::string_view boundary)
        : body_(body), delimiter_("\r\n--" + std::string(boundary)) {
        // An empty boundary would make every later line that begins with "--" a delimiter, so
        // good_ stays false and next() fails at once.
        if (boundary.empty()) {
            return;
        }
        // The first delimiter opens the body, or follows a preamble line.
        const std::string_view opening = std::string_view(delimiter_).substr(2);
        if (body_.substr(0, opening.size()) == opening) {
            pos_ = opening.size();
            good_ = true;
        } else if (const auto at = body_.find(delimiter_); at != std::string_view::npos) {
            pos_ = at + delimiter_.size();
            good_ = true;
        }
    }

    // False at a malformed part; true with `field` empty at the closing delimiter.
    bool next(std::optional<FormField>& field) {
        field.reset();
        if (!good_) {
            return false;
        }
        // After a delimiter: "--" closes the body, CR LF opens a part.
        if (body_.substr(pos_, 2) == "--") {
            return true;
        }
        while (pos_ < body_.size() && (body_[pos_] == ' ' || body_[pos_] == '\t')) {
            ++pos_;
        }
        // Cleared until the part has been read whole, so after a failure every later call fails
        // too.
        good_ = false;
        if (body_.substr(pos_, 2) != "\r\n") {
            return false;
        }
        pos_ += 2;
        // Starts two bytes back so that the line break after the delimiter can be the first half
        // of the blank line. A part without headers is then found at pos_ - 2; the length below
        // becomes 0 instead of wrapping, and readHeaders() refuses the part.
        const auto headersEnd = body_.find("\r\n\r\n", pos_ - 2);
        if (headersEnd == std::string_view::npos) {
            return false;
        }
        FormField part;
        if (!readHeaders(body_.substr(pos_, headersEnd > pos_ ? headersEnd - pos_ : 0), part)) {
            return false;
        }
        const std::size_t dataStart = headersEnd + 4;
        const auto dataEnd = body_.find(delimiter_, dataStart);
        if (dataEnd == std::string_view::npos) {
            return false;
        }
        part.data = body_.substr(dataStart, dataEnd - dataStart);
        pos_ = dataEnd + delimiter_.size();
        good_ = true;
        field = std::move(part);
        return true;
    }

  private:
    // The block comes without its final line break, so the last line is the one with no CR LF
    // after it. Lines without a colon and other headers are skipped; a part with no
    // Content-Disposition is refused.
    static bool readHeaders(std::string_view headers, FormField& field) {
        bool hasDisposition = false;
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
                        return false;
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
        return hasDisposition;
    }

    std::string_view body_;
    std::string delimiter_;
    // While good_ is true, this is the position just past a delimiter.
    std::size_t pos_ = 0;
    bool good_ = false;
};

}  // namespace

std::optional<std::vector<FormField>> parseMultipart(std::string_view body,
                                                     std::string_view boundary) {
    PartReader reader(body, boundary);
    std::vector<FormField> fields;
    std::optional<FormField> field;
    while (reader.next(field)) {
        if (!field) {
            return fields;
        }
        // Tested before adding: 32 parts and the closing delimiter pass, a 33rd part refuses the
        // body.
        if (fields.size() == kMaxFormParts) {
            return std::nullopt;
        }
        fields.push_back(std::move(*field));
    }
    return std::nullopt;
}

std::optional<FormField> findFormField(std::string_view body, std::string_view boundary,
                                       std::string_view name) {
    PartReader reader(body, boundary);
    std::optional<FormField> field;
    // The count is tested before next(), so a 33rd part is never read. Parts after the match go
    // unread, so a body cut off further on can still give this field, where parseMultipart() would
    // give nothing.
    for (std::size_t part = 0; part < kMaxFormParts && reader.next(field) && field; ++part) {
        if (field->name == name) {
            return field;
        }
    }
    return std::nullopt;
}
