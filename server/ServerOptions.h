#pragma once

#include <string>

// Placeholder until the stand-in service is built.
struct ServerOptions {
    std::string listen = "127.0.0.1:8080";
    std::string data;
};
