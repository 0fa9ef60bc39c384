/*
 * Turns the command line into a ServerOptions. One table of limits drives both the parsing and the
 * help text, each row naming its option, the field it sets, its highest value and its wording.
 * parseServerOptions() walks the arguments as pairs of option and value, and checks which ones
 * belong together once all are read, so their order doesn't matter. Values are checked for form
 * only: nothing here opens the data folder, binds the address or carries out an admin action.
 */
#include "ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {
constexpr std::uint64_t kDay = 24 * 3600;
// These texts end the error message for a refused value. They spell out the highest value by hand,
// so a text and the `most` of its rows must change together: the 86400 in kSeconds is kDay.
constexpr std::string_view kCount = "a number from 1 to 100000";
constexpr std::string_view kMany = "a number from 1 to 1000000";
constexpr std::string_view kSeconds = "seconds, from 1 to 86400";
constexpr std::string_view kBytes = "a positive number of bytes, at most 1 TiB";
constexpr std::uint64_t kTiB = std::uint64_t{1} << 40;

// A new row is enough for an option to be parsed, range-checked and listed by --help, in this
// order. The default isn't in the row: it is the initializer of the field the row points to.
const LimitOption kLimits[] = {
    {"--max-body", "BYTES", &ServerOptions::maxBody, kTiB, kBytes, "largest upload body"},
    {"--max-connections", "N", &ServerOptions::maxConnections, 100000, kCount,
     "connections served at once; when full, a waiting connection (idle between requests, "
     "else still sending its head) is closed to make room, else the body arriving slowest, "
     "else the newcomer gets a 503"},
    {"--max-per-address", "N", &ServerOptions::maxPerAddress, 100000, kCount,
     "connections at once from one client address (IPv6: from one /64; 127.0.0.0/8 and ::1 "
     "as one)"},
    {"--max-heads", "N", &ServerOptions::maxHeads, 100000, kCount,
     "connections at once still sending their request head; past it, the head silent "
     "longest of the address holding the most is closed"},
    {"--max-bodies", "N", &ServerOptions::maxBodies, 100000, kCount,
     "uploads at once per account and per client address; past it, an upload is refused "
     "from its head with a 503"},
    {"--head-timeout", "SECONDS", &ServerOptions::headTimeout, kDay, kSeconds,
     "time for each whole request head"},
    {"--idle-timeout", "SECONDS", &ServerOptions::idleTimeout, kDay, kSeconds,
     "longest wait for a kept connection's next request and for each piece of a body or a "
     "reply"},
    {"--body-min-rate", "BYTES", &ServerOptions::bodyMinRate, kTiB, kBytes,
     "bytes a second a request body must average over each rate window, or it is cut; and "
     "each body must be whole within its declared length at this rate, plus one window"},
    {"--body-rate-window", "SECONDS", &ServerOptions::bodyRateWindow, kDay, kSeconds,
     "the window over which a request body's rate is judged"},
    {"--login-failures", "N", &ServerOptions::loginFailures, 1000000, kMany,
     "failed logins per login, from all addresses together, within the failure window; past "
     "it, that login is refused without a check, but to an address that logged in to it "
     "within the window"},
    {"--address-failures", "N", &ServerOptions::addressFailures, 1000000, kMany,
     "failed logins per client address within the failure window, refused attempts counted "
     "too; past it, that address is refused on every login without a check"},
    {"--failure-window", "SECONDS", &ServerOptions::failureWindow, kDay, kSeconds,
     "how long a failed login counts"},
    {"--account-bytes", "BYTES", &ServerOptions::accountBytes, kTiB, kBytes,
     "bytes one account may keep, texts and media files together"},
    {"--account-files", "N", &ServerOptions::accountFiles, 1000000, kMany,
     "files one account may keep, texts and media files together"},
    {"--accounts-per-address", "N", &ServerOptions::accountsPerAddress, 1000000, kMany,
     "accounts one client address may create within the account window"},
    {"--account-window", "SECONDS", &ServerOptions::accountWindow, kDay, kSeconds,
     "how long a created account counts against its address"},
    {"--min-free", "BYTES", &ServerOptions::minFree, kTiB, kBytes,
     "free space kept on the data folder's disk: an upload that would leave less is refused"},
};

// A whole number of at least 1 and at most `most`; false when the text is anything else.
bool positiveNumber(const std::string& text, std::uint64_t most, std::uint64_t& value) {
    std::uint64_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars takes no sign and no leading blank here and reports a number too big for 64 bits,
    // so "-5" and " 5" fail; stopping short of the end refuses "10x". `value` is written only
    // after all checks.
    if (ec != std::errc{} || end != text.data() + text.size() || parsed == 0 || parsed > most) {
        return false;
    }
    value = parsed;
    return true;
}

// The words of `text` in lines of at most `width`, each line after the first `indent` blanks in.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    // Length of the current line without its indent, so `width` is the room for the text alone.
    std::size_t line = 0;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        // The 1 is the blank before the word: at a width of 60, a line of 55 takes a word of 4
        // (60) but not one of 5 (61). An empty line takes any word, so one longer than the width
        // overhangs instead of being cut.
        if (line > 0 && line + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
    }
    return out;
}
}  // namespace

std::span<const LimitOption> limitOptions() {
    return kLimits;
}

std::string serverUsage() {
    // Only the limits come from the table. The options in this text are written by hand and must
    // be kept in step with parseServerOptions().
    std::string usage =
        "usage: trevanda-server [--listen HOST:PORT] [--data DIR] [LIMITS]\n"
        "       trevanda-server --add-account LOGIN --name \"Full Name\" --email E [--data DIR]\n"
        "           (password from the environment variable TREVANDA_ACCOUNT_PASSWORD)\n"
        "       trevanda-server --add-adventure PFX --adventure-name NAME --owner LOGIN "
        "[--data DIR]\n"
        "       trevanda-server --block-account LOGIN | --unblock-account LOGIN [--data DIR]\n"
        "\n"
        "  --listen HOST:PORT  address to serve on (default 127.0.0.1:8080; port 0 = any free "
        "port)\n"
        "  --data DIR          data folder (default "
        "${XDG_DATA_HOME:-$HOME/.local/share}/trevanda-standin)\n"
        "  --loopback-clients one|each\n"
        "                      how clients on this machine count for the per-address limits:\n"
        "                      127.0.0.0/8 and ::1 all as one client (default), or each\n"
        "                      127.x.y.z address apart (for tests playing many clients)\n"
        "\n"
        "Limits against clients that misbehave (whole numbers, at least 1):\n";
    constexpr std::size_t kColumn = 32;
    constexpr std::size_t kWidth = 92;
    // A fresh object carries the defaults, so the help shows the values a run without limit
    // options uses.
    const ServerOptions defaults;
    for (const LimitOption& limit : kLimits) {
        std::string name = "  " + std::string(limit.option) + " " + std::string(limit.value);
        // Pads up to the column where the description starts: "  --max-body BYTES" has 18
        // characters and gets 14 blanks. An option too long for the column still gets one.
        name.resize(std::max(name.size() + 1, kColumn), ' ');
        usage += name;
        // The default is added before wrapping, so it counts towards the line length, here 92 - 32
        // = 60.
        usage += wrapped(
            std::string(limit.what) + " (default " + std::to_string(defaults.*(limit.field)) + ")",
            kColumn, kWidth - kColumn);
        usage += "\n";
    }
    return usage;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // An empty XDG_DATA_HOME counts as unset, as with `:-` in a shell. Without HOME the folder is
    // relative: ./.local/share/trevanda-standin.
    if (xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : ".") + "/.local/share";
    }
    return base + "/trevanda-standin";
}

bool splitListen(const std::string& text, std::string& host, unsigned short& port) {
    // The port follows the last colon, so an IPv6 host may hold colons of its own: "[::1]:8080"
    // gives "::1" and 8080.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return false;
    }
    unsigned value = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The range is checked on the wider type, before the cast to unsigned short, where 65536 would
    // turn into 0.
    if (ec != std::errc{} || end != last || value > 65535) {
        return false;
    }
    // Nothing can fail from here on, so a false return leaves host and port as they were.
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
        // Help ends the parse at once: what came before it must have been valid, what follows
        // isn't looked at. It is the one option without a value, so it is tested before a value is
        // asked for.
        if (arg == "--help" || arg == "-h") {
            options.action = ServerOptions::Action::Help;
            return options;
        }
        // This comes before the option is looked up, so an unknown word at the end of the line is
        // reported as lacking its value.
        if (i + 1 >= argc) {
            error = "missing value after " + std::string(arg);
            return std::nullopt;
        }
        // The next word is the value whatever it looks like: "--data --help" names a folder
        // --help. When --data is repeated, the last one counts.
        const std::string value = argv[++i];
        if (arg == "--listen") {
            if (!splitListen(value, options.host, options.port)) {
                error = "--listen wants HOST:PORT";
                return std::nullopt;
            }
        } else if (arg == "--data") {
            options.data = value;
        } else if (arg == "--loopback-clients") {
            if (value != "one" && value != "each") {
                error = "--loopback-clients wants one or each";
                return std::nullopt;
            }
            options.eachLoopback = value == "each";
        } else if (const auto limit =
                       std::find_if(std::begin(kLimits), std::end(kLimits),
                                    [&](const LimitOption& l) { return l.option == arg; });
                   limit != std::end(kLimits)) {
            // The row's member pointer selects the field, and the number is written straight into
            // it.
            if (!positiveNumber(value, limit->most, options.*(limit->field))) {
                error = std::string(arg) + " wants " + std::string(limit->wants);
                return std::nullopt;
            }
        } else if (arg == "--add-account") {
            // Only noted here, because --name and --email may still follow; the action is set
            // after the loop. Blocking needs nothing but its login, so it sets the action right
            // away.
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
    // Help has already returned, so an action other than Serve means a block or unblock. Together
    // with --add-account it would also share options.login, and one login would overwrite the
    // other.
    if (options.action != ServerOptions::Action::Serve && (addAccount || addAdventure)) {
        error = "one admin action per run";
        return std::nullopt;
    }
    if (addAccount && addAdventure) {
        error = "--add-account and --add-adventure are separate runs";
        return std::nullopt;
    }
    if (addAccount) {
        // An empty value, as in --name "", counts as not given.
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
    // Done last, so the environment is only read for a command line that passed. An empty --data
    // gets the default too.
    if (options.data.empty()) {
        options.data = defaultDataDir();
    }
    return options;
}
