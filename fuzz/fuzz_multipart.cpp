// The stand-in's multipart parser: the first line of the input is the Content-Type, the
// rest the body, as a client may send them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Multipart.h"

namespace {
void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = bytes.find('\n');
    const std::string_view contentType = bytes.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);

    const auto boundary = multipartBoundary(contentType);
    // Even without a usable Content-Type the body parser must hold against any boundary.
    const std::string_view used = boundary ? std::string_view(*boundary) : "--b";
    if (const auto fields = parseMultipart(body, used)) {
        for (const FormField& field : *fields) {
            // Field data points into the body it came from.
            check(field.data.empty() ||
                  (field.data.data() >= body.data() &&
                   field.data.data() + field.data.size() <= body.data() + body.size()));
        }
        (void)findField(*fields, "texto");
    }
    return 0;
}
