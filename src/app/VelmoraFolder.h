#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Where the window's program folder (AppDir) comes from. A copy of the program placed in a
// Velmora folder uses its own folder, as it always did. An installed program sits in a folder
// the user can't write, so the Velmora folder takes that part instead: --velmora DIR on the
// command line (which wins even over a writable program folder: it is asked for by name),
// else VELMORA_DIR, else the folder remembered from an earlier answer, else the desktop's
// folder dialog, whose answer is remembered.
struct VelmoraSources {
    QStringList arguments;  // the command line, program name first
    QString programPath;    // the running program file
    // The folder the build installs programs into. Neither it nor any folder under /usr is
    // ever the Velmora folder, even for a user who may write there (root may write /usr/bin).
    QString installedDir;
    // The file an installer leaves beside the program it installed (on Windows, where the
    // user may write in the install folder, or seems to): a program folder that holds it is
    // an install folder too. Empty: none is looked for.
    QString installMark;
    // The program file's name in a Velmora folder, as a copy placed there has it: it names
    // the settings file there.
    QString copyName = QStringLiteral("integrador.bin");
    std::optional<QString> variable;                    // VELMORA_DIR, when set
    QString rememberedFile;                             // keeps the last answer; empty: none
    std::function<bool(const QString&)> writable;       // may this user write in the folder?
    std::function<std::optional<QString>()> askFolder;  // the dialog; nothing when cancelled
};

struct VelmoraChoice {
    enum class Outcome { Chosen, Cancelled, Refused };
    Outcome outcome = Outcome::Refused;
    // The program file as the window takes it: the real one, or one named as a copy would be
    // (VelmoraSources::copyName) in the chosen Velmora folder, so AppDir and AppName follow
    // one rule.
    QString programPath;
    // The folder list starts at the working folder: a Velmora folder that is not the
    // program's own becomes it at start. Empty: keep the folder the program was started in.
    QString workingFolder;
    QString error;    // why the folder was refused
    QString warning;  // the folder is fine but could not be remembered
};

// A path longer than this is refused: no folder on a desktop gets near it.
inline constexpr qsizetype kMaxVelmoraPath = 4096;

VelmoraChoice chooseVelmoraFolder(const VelmoraSources& sources);
