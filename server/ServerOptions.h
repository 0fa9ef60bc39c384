#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What the command line asks of the stand-in service: serve, or one admin action and exit.
struct ServerOptions {
    enum class Action { Serve, Help, AddAccount, AddAdventure, BlockAccount, UnblockAccount };

    Action action = Action::Serve;
    std::string host = "127.0.0.1";
    unsigned short port = 8080;
    std::string data;  // empty until defaulted from the environment
    // --loopback-clients each: every 127.x.y.z address a client of its own (tests).
    bool eachLoopback = false;
    // Large enough for the largest file an adventure holds: a long uncompressed sound.
    std::uint64_t maxBody = std::uint64_t{256} << 20;
    std::uint64_t maxConnections = 256;
    std::uint64_t maxPerAddress = 32;
    std::uint64_t maxHeads = 64;
    std::uint64_t maxBodies = 24;
    std::uint64_t headTimeout = 10;     // seconds
    std::uint64_t idleTimeout = 30;     // seconds
    std::uint64_t bodyMinRate = 1024;   // bytes a second
    std::uint64_t bodyRateWindow = 30;  // seconds
    std::uint64_t loginFailures = 5;
    std::uint64_t addressFailures = 20;
    std::uint64_t failureWindow = 300;  // seconds
    std::uint64_t accountBytes = std::uint64_t{512} << 20;
    std::uint64_t accountFiles = 10000;
    std::uint64_t accountsPerAddress = 5;
    std::uint64_t accountWindow = 3600;  // seconds
    std::uint64_t minFree = std::uint64_t{256} << 20;

    // --add-account LOGIN --name NAME --email E; --block-account / --unblock-account LOGIN
    std::string login;
    std::string fullName;
    std::string email;
    // --add-adventure PFX --adventure-name NAME --owner LOGIN
    std::string prefix;
    std::string adventureName;
    std::string owner;
};

// Parses argv; on a bad command line returns nothing and sets error to a one-line reason.
std::optional<ServerOptions> parseServerOptions(int argc, const char* const* argv,
                                                std::string& error);

// ${XDG_DATA_HOME:-$HOME/.local/share}/trevanda-standin
std::string defaultDataDir();

// "HOST:PORT" -> host and port; false when malformed.
bool splitListen(const std::string& text, std::string& host, unsigned short& port);

// One limit option: the one table that --help, the manual and the parser all follow.
struct LimitOption {
    std::string_view option;  // "--max-body"
    std::string_view value;   // "BYTES"
    std::uint64_t ServerOptions::*field;
    std::uint64_t most;
    std::string_view wants;  // what a bad value is told
    std::string_view what;   // what the limit does
};
std::span<const LimitOption> limitOptions();

// The --help text, limits and their defaults taken from the table.
std::string serverUsage();
