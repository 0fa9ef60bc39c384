#pragma once

#include <QString>
#include <optional>

#include "cli/Commands.h"

// The two sides a transfer or a comparison works on. --folder names the local adventure
// folder; without it and without --velmora, a command run inside an adventure folder that
// remembers its adventure works on that folder, in the Velmora folder above it. --adventure
// names the service adventure; without it, the one last used with that folder by this login
// on this service, which every command that chose both sides remembers.
struct Sides {
    CommandContext context;  // with the Velmora folder the local side is in
    QString prefix;
    QString folder;
    std::optional<QString> remembered;  // the adventure remembered for the folder before
};

// Throws CommandStop (wrong usage, `usage` its text) when a side is unknown.
Sides findSides(const CommandContext& context, const QString& usage);
// Remembers the sides' adventure for their folder, once both were chosen.
void rememberSides(const Sides& sides, const QString& login);
