#pragma once

#include "BodyRoom.h"
#include "OpenFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One request as the service logic sees it, apart from the wire.
struct ServiceRequest {
    std::string method;
    std::string rawTarget;  // exactly as it came: blanks and bytes above 127 unencoded
    std::string contentType;
    std::optional<std::uint64_t> length;  // the body's declared length, when one is given
    std::string_view body;
    std::string peer;  // the client's address
    // The room its body holds on the disk and in its account's quota, if it is an upload.
    std::shared_ptr<BodyRoom::Hold> hold;
};

// One reply: a body in memory, or a stored file sent as it is.
struct ServiceReply {
    unsigned status = 200;
    std::string contentType;
    std::string body;
    std::shared_ptr<const OpenFile> file;  // when set, the body is this file's bytes
};

inline constexpr std::string_view kTextType = "text/plain; charset=windows-1252";
inline constexpr std::string_view kHtmlType = "text/html; charset=windows-1252";
