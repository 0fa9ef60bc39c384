#include "ServerOptions.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

const char* const kServerUsage =
    "usage: trevanda-server [--listen HOST:PORT] [--data DIR] [--max-body BYTES]\n"
    "       trevanda-server --add-account LOGIN --name \"Full Name\" --email E [--data DIR]\n"
    "           (password from the environment variable TREVANDA_ACCOUNT_PASSWORD)\n"
    "       trevanda-server --add-adventure PFX --adventure-name NAME --owner LOGIN [--data DIR]\n"
    "       trevanda-server --block-account LOGIN | --unblock-account LOGIN [--data DIR]\n"
    "\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:8080; port 0 = any free port)\n"
    "  --data DIR          data folder (default "
    "${XDG_DATA_HOME:-$HOME/.local/share}/trevanda-standin)\n"
    "  --max-body BYTES    largest request body accepted (default 2147483648)\n";

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : ".") + "/.local/share";
    }
    return base + "/trevanda-standin";
}

bool splitListen(const std::string& text, std::string& host, unsigned short& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return false;
    }
    unsigned value = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end != last || value > 65535) {
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    port = static_cast<unsigned short>(value);
    return true;
}

std::optional<ServerOptions> parseServerOptions(int argc, const char* const* argv,
                                                std::string& error) {
    ServerOptions options;
    bool addAccount = false;
    bool addAdventure = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.action = ServerOptions::Action::Help;
            return options;
        }
        if (i + 1 >= argc) {
            error = "missing value after " + std::string(arg);
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--listen") {
            if (!splitListen(value, options.host, options.port)) {
                error = "--listen wants HOST:PORT";
                return std::nullopt;
            }
        } else if (arg == "--data") {
            options.data = value;
        } else if (arg == "--max-body") {
            std::uint64_t bytes = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), bytes);
            if (ec != std::errc{} || end != value.data() + value.size() || bytes == 0) {
                error = "--max-body wants a positive number of bytes";
                return std::nullopt;
            }
            options.maxBody = bytes;
        } else if (arg == "--add-account") {
            addAccount = true;
            options.login = value;
        } else if (arg == "--block-account" || arg == "--unblock-account") {
            options.action = arg == "--block-account" ? ServerOptions::Action::BlockAccount
                                                      : ServerOptions::Action::UnblockAccount;
            options.login = value;
        } else if (arg == "--name") {
            options.fullName = value;
        } else if (arg == "--email") {
            options.email = value;
        } else if (arg == "--add-adventure") {
            addAdventure = true;
            options.prefix = value;
        } else if (arg == "--adventure-name") {
            options.adventureName = value;
        } else if (arg == "--owner") {
            options.owner = value;
        } else {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
    }
    if (options.action != ServerOptions::Action::Serve && (addAccount || addAdventure)) {
        error = "one admin action per run";
        return std::nullopt;
    }
    if (addAccount && addAdventure) {
        error = "--add-account and --add-adventure are separate runs";
        return std::nullopt;
    }
    if (addAccount) {
        if (options.fullName.empty() || options.email.empty()) {
            error = "--add-account needs --name and --email";
            return std::nullopt;
        }
        options.action = ServerOptions::Action::AddAccount;
    }
    if (addAdventure) {
        if (options.adventureName.empty() || options.owner.empty()) {
            error = "--add-adventure needs --adventure-name and --owner";
            return std::nullopt;
        }
        options.action = ServerOptions::Action::AddAdventure;
    }
    if (options.data.empty()) {
        options.data = defaultDataDir();
    }
    return options;
}
