#pragma once

#include "ServerOptions.h"

#include <string>

// The admin actions of the command line; each is idempotent. Returns the exit code and
// writes what it did (or why not) to message.
int addAccount(const ServerOptions& options, const char* password, std::string& message);
int addAdventure(const ServerOptions& options, std::string& message);
int setAccountBlocked(const ServerOptions& options, bool blocked, std::string& message);
