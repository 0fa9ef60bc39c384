// The stand-in's request head and query string parsers: any head a client sends.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "QueryKeys.h"
#include "RequestHead.h"

namespace {
// Aborts instead of using assert, so a broken rule stops the run even when NDEBUG is set.
void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const RequestTarget target = parseTarget(bytes);
    check(target.path.size() <= bytes.size());
    // Percent decoding turns three bytes such as %41 into one, so a key with its value can't
    // outgrow the input.
    for (const auto& [name, value] : target.keys) {
        check(name.size() + value.size() <= bytes.size());
    }
    (void)percentDecode(bytes);

    if (const auto head = rewriteRequestHead(bytes)) {
        check(!head->method.empty());
        check(!head->rawTarget.empty());
        // Run for faults alone: a target taken from an accepted head must parse too.
        const RequestTarget fromHead = parseTarget(head->rawTarget);
        (void)fromHead;
    }
    return 0;
}
