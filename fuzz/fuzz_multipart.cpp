// The stand-in's multipart parser: the first line of the input is the Content-Type, the
// rest the body, as a client may send them.
#include <algorithm>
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
    const auto inBody = [&](std::string_view data) {
        return data.empty() || (data.data() >= body.data() &&
                                data.data() + data.size() <= body.data() + body.size());
    };
    const auto found = findFormField(body, used, "texto");
    if (found) {
        // Field data points into the body it came from.
        check(inBody(found->data));
    }
    if (const auto fields = parseMultipart(body, used)) {
        check(fields->size() <= kMaxFormParts);
        for (const FormField& field : *fields) {
            check(inBody(field.data));
        }
        // A whole body gives the field reading stops at: the first of that name.
        const auto first = std::find_if(fields->begin(), fields->end(),
                                        [](const FormField& f) { return f.name == "texto"; });
        check((first != fields->end()) == found.has_value());
        check(first == fields->end() || first->data == found->data);
    }
    return 0;
}
