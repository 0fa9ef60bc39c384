#pragma once

#include <string_view>
#include <vector>

// What a request's Transfer-Encoding fields ask of the reader.
enum class TransferCoding {
    None,         // no such field: Content-Length or no body
    Chunked,      // exactly "chunked"
    Unsupported,  // chunked last, after a coding this service doesn't apply: 501
    Malformed,    // chunked missing, not last, or twice: the body can't be framed: 400
};

// values: each Transfer-Encoding field of the head, in order.
TransferCoding transferCoding(const std::vector<std::string_view>& values);
