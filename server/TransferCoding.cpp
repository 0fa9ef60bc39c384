/*
 * Reduces the Transfer-Encoding values of a request to one verdict on how its body is framed. The
 * counters run on across the values, so two fields count as one joined list and a coding in the
 * second field comes after those in the first. Names are compared without regard to letter case.
 */
#include "TransferCoding.h"

#include <cctype>

namespace {
bool isChunked(std::string_view coding) {
    constexpr std::string_view chunked = "chunked";
    if (coding.size() != chunked.size()) {
        return false;
    }
    for (std::size_t i = 0; i < coding.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char above 127 could be.
        if (std::tolower(static_cast<unsigned char>(coding[i])) != chunked[i]) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}
}  // namespace

TransferCoding transferCoding(const std::vector<std::string_view>& values) {
    if (values.empty()) {
        return TransferCoding::None;
    }
    int codings = 0;
    int chunked = 0;
    bool lastIsChunked = false;
    for (std::string_view value : values) {
        while (true) {
            const auto comma = value.find(',');
            // A coding may carry parameters after ";": only its name counts here.
            std::string_view coding = trimmed(value.substr(0, comma));
            coding = trimmed(coding.substr(0, coding.find(';')));
            // Empty list items, as in "chunked, ,", are skipped and leave lastIsChunked as it was.
            if (!coding.empty()) {
                ++codings;
                lastIsChunked = isChunked(coding);
                chunked += lastIsChunked ? 1 : 0;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            value.remove_prefix(comma + 1);
        }
    }
    // "chunked, gzip" ends in another coding and is malformed, as is a field with no coding at
    // all; "gzip, chunked" passes here and has two codings, so it is unsupported.
    if (chunked != 1 || !lastIsChunked) {
        return TransferCoding::Malformed;
    }
    return codings == 1 ? TransferCoding::Chunked : TransferCoding::Unsupported;
}
