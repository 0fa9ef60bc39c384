/*
 * Works out which local folder and which service adventure a command joins, and records the pair.
 * findSides() prefers the options, then the current folder and the adventure remembered for it;
 * what it can't settle ends the command with the usage text. rememberSides() later stores the
 * prefix under the site, the login and the folder's key, where rememberedFor() looks it up.
 */
#include "cli/Sides.h"

#include <QDir>
#include <QFileInfo>

#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "local/DefinitionsFile.h"
#include "net/ServiceAddress.h"
#include "transfer/RecordFiles.h"
#include "transfer/RememberedAdventure.h"

namespace {

// The adventure folder a command runs in, and the Velmora folder above it (ending in "/").
struct FolderHere {
    QString velmoraDir;
    QString folder;
};

std::optional<FolderHere> adventureFolderHere(const QString& currentDir) {
    // cleanPath() drops a trailing "/", without which fileName() would be empty.
    // "/games/Velmora/castle/" gives the name "castle" and the folder above "/games/Velmora/"; the
    // root has no name and gives nothing.
    const QFileInfo here(QDir::cleanPath(currentDir));
    const QString name = here.fileName();
    if (name.isEmpty() || !findDefinitionsFile(here.absoluteFilePath() + QLatin1Char('/'), name)) {
        return std::nullopt;
    }
    QString above = here.absolutePath();
    if (!above.endsWith(QLatin1Char('/'))) {
        above += QLatin1Char('/');
    }
    return FolderHere{above, name};
}

// Both fields change together, because findLogin() reads the settings path and the record's key is
// built from the folder path.
void moveTo(CommandContext& context, const QString& velmoraDir) {
    context.velmoraDir = velmoraDir;
    context.settingsPath = velmoraDir + QStringLiteral("integrador.ini");
}

std::optional<QString> rememberedFor(const CommandContext& context, const QString& folder) {
    // Records are kept per login, so without one there is nothing to look up.
    const QString login = findLogin(context.loginOption, context.settingsPath);
    if (login.isEmpty()) {
        return std::nullopt;
    }
    return rememberedAdventure(recordsFolder(), SiteRoot(), login,
                               folderKeyOf(context.velmoraDir + folder));
}

}  // namespace

Sides findSides(const CommandContext& context, const QString& usage) {
    CommandContext where = context;
    QString folder = context.parser.value(QStringLiteral("folder"));
    std::optional<QString> remembered;
    // Only a folder that remembers its adventure is taken for the one meant: the Velmora
    // folder itself may hold a settings file named after it.
    if (folder.isEmpty() && !context.parser.isSet(QStringLiteral("velmora"))) {
        if (const std::optional<FolderHere> here = adventureFolderHere(context.velmoraDir)) {
            // Tried on a copy: `where` moves up only once a remembered adventure is found.
            CommandContext above = context;
            moveTo(above, here->velmoraDir);
            remembered = rememberedFor(above, here->folder);
            if (remembered) {
                moveTo(where, here->velmoraDir);
                folder = here->folder;
            }
        }
    }
    if (folder.isEmpty()) {
        throw CommandStop{kUsage, usage};
    }
    // Reached with a folder named by option; for the current folder the lookup is already done.
    if (!remembered) {
        remembered = rememberedFor(where, folder);
    }
    // The option wins over the remembered prefix, but `remembered` is still returned so that
    // rememberSides() can tell whether they differ.
    QString prefix = context.parser.value(QStringLiteral("adventure"));
    if (prefix.isEmpty()) {
        if (!remembered) {
            throw CommandStop{kUsage, usage};
        }
        prefix = *remembered;
    }
    return Sides{where, prefix, folder, remembered};
}

void rememberSides(const Sides& sides, const QString& login) {
    // An empty optional differs from any prefix, so a first use is stored too; an unchanged pair
    // is not written again.
    if (sides.remembered != sides.prefix) {
        rememberAdventure(recordsFolder(), SiteRoot(), login,
                          folderKeyOf(sides.context.velmoraDir + sides.folder), sides.prefix);
    }
}
