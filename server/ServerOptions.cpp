#include "ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <string_view>

const char* const kServerUsage =
    "usage: trevanda-server [--listen HOST:PORT] [--data DIR] [LIMITS]\n"
    "       trevanda-server --add-account LOGIN --name \"Full Name\" --email E [--data DIR]\n"
    "           (password from the environment variable TREVANDA_ACCOUNT_PASSWORD)\n"
    "       trevanda-server --add-adventure PFX --adventure-name NAME --owner LOGIN [--data DIR]\n"
    "       trevanda-server --block-account LOGIN | --unblock-account LOGIN [--data DIR]\n"
    "\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:8080; port 0 = any free port)\n"
    "  --data DIR          data folder (default "
    "${XDG_DATA_HOME:-$HOME/.local/share}/trevanda-standin)\n"
    "\n"
    "Limits against clients that misbehave (whole numbers, at least 1):\n"
    "  --max-body BYTES          largest upload body (default 268435456, 256 MiB)\n"
    "  --max-connections N       connections served at once (default 256); when full, the\n"
    "                            connection idle longest between requests is closed, else\n"
    "                            the newcomer gets a 503\n"
    "  --max-per-address N       connections at once from one client address (default 32)\n"
    "  --head-timeout SECONDS    time for a whole request head (default 10)\n"
    "  --idle-timeout SECONDS    longest wait for a kept connection's next request and for\n"
    "                            each piece of a body or a reply (default 30)\n"
    "  --login-failures N        failed logins allowed per login within the window\n"
    "                            (default 5); past it, the addresses that failed on that\n"
    "                            login are refused without a check\n"
    "  --address-failures N      failed logins allowed per client address within the window\n"
    "                            (default 20); past it, that address is refused\n"
    "  --failure-window SECONDS  how long a failed login counts (default 300)\n";

namespace {
// A whole number of at least 1 and at most `most`; false when the text is anything else.
bool positiveNumber(const std::string& text, std::uint64_t most, std::uint64_t& value) {
    std::uint64_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc{} || end != text.data() + text.size() || parsed == 0 || parsed > most) {
        return false;
    }
    value = parsed;
    return true;
}

struct Limit {
    std::string_view option;
    std::uint64_t ServerOptions::*field;
    std::uint64_t most;
    const char* wants;
};

constexpr std::uint64_t kDay = 24 * 3600;
const Limit kLimits[] = {
    {"--max-body", &ServerOptions::maxBody, std::uint64_t{1} << 40, "a positive number of bytes"},
    {"--max-connections", &ServerOptions::maxConnections, 100000, "a number from 1 to 100000"},
    {"--max-per-address", &ServerOptions::maxPerAddress, 100000, "a number from 1 to 100000"},
    {"--head-timeout", &ServerOptions::headTimeout, kDay, "seconds, from 1 to 86400"},
    {"--idle-timeout", &ServerOptions::idleTimeout, kDay, "seconds, from 1 to 86400"},
    {"--login-failures", &ServerOptions::loginFailures, 1000000, "a number from 1 to 1000000"},
    {"--address-failures", &ServerOptions::addressFailures, 1000000, "a number from 1 to 1000000"},
    {"--failure-window", &ServerOptions::failureWindow, kDay, "seconds, from 1 to 86400"},
};
}  // namespace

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
        } else if (const auto limit = std::find_if(std::begin(kLimits), std::end(kLimits),
                                                   [&](const Limit& l) { return l.option == arg; });
                   limit != std::end(kLimits)) {
            if (!positiveNumber(value, limit->most, options.*(limit->field))) {
                error = std::string(arg) + " wants " + limit->wants;
                return std::nullopt;
            }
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
