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

// The Velmora folder ends in "/"; so does its parent's path made here.
void moveUpToParent(Sides& sides) {
    const QString here = QDir::cleanPath(sides.context.velmoraDir);
    const QFileInfo folder(here);
    const QString name = folder.fileName();
    if (name.isEmpty() || !findDefinitionsFile(here + QLatin1Char('/'), name)) {
        return;
    }
    QString parent = folder.absolutePath();
    if (!parent.endsWith(QLatin1Char('/'))) {
        parent += QLatin1Char('/');
    }
    sides.folder = name;
    sides.context.velmoraDir = parent;
    sides.context.settingsPath = parent + QStringLiteral("integrador.ini");
}

}  // namespace

Sides findSides(const CommandContext& context, const QString& usage) {
    Sides sides{context, context.parser.value(QStringLiteral("adventure")),
                context.parser.value(QStringLiteral("folder")), std::nullopt};
    if (sides.folder.isEmpty() && !context.parser.isSet(QStringLiteral("velmora"))) {
        moveUpToParent(sides);
    }
    if (sides.folder.isEmpty()) {
        throw CommandStop{kUsage, usage};
    }
    const QString login = findLogin(sides.context.loginOption, sides.context.settingsPath);
    if (!login.isEmpty()) {
        sides.remembered =
            rememberedAdventure(recordsFolder(), SiteRoot(), login,
                                folderKeyOf(sides.context.velmoraDir + sides.folder));
    }
    if (sides.prefix.isEmpty()) {
        if (!sides.remembered) {
            throw CommandStop{kUsage, usage};
        }
        sides.prefix = *sides.remembered;
    }
    return sides;
}

void rememberSides(const Sides& sides, const QString& login) {
    if (sides.remembered != sides.prefix) {
        rememberAdventure(recordsFolder(), SiteRoot(), login,
                          folderKeyOf(sides.context.velmoraDir + sides.folder), sides.prefix);
    }
}
