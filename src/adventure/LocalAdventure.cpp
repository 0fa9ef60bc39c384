/*
 * Handles the adventure folder on this computer: choosing it, counting its files by kind and
 * starting its game. chooseFolder() sets AdvName and AdvDir in the shared state, or clears both,
 * and the other two methods work from that AdvDir. Results reach the user through the ports, and
 * counting goes through ListFiles(), which lists names differing only in case once.
 */
#include "adventure/LocalAdventure.h"

#include <QHash>
#include <initializer_list>

#include "adventure/CaseMatch.h"
#include "adventure/DefinitionsFile.h"
#include "core/DiskNames.h"
#include "core/SharedState.h"

namespace {

// The folder list gives bare folder names; anything else must not reach outside AppDir.
bool isBareFolderName(const QString& item) {
    // Either separator is refused, whatever the platform, and so is a NUL, at which C file calls
    // would end the path.
    return !item.isEmpty() && item != QLatin1String(".") && item != QLatin1String("..") &&
           !item.contains(QLatin1Char('/')) && !item.contains(QLatin1Char('\\')) &&
           !item.contains(QChar(0));
}

}  // namespace

QStringList ListFiles(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    // A pattern needs both a folder and a name part: "*.scp" and "/adv/" each give an empty list.
    if (slash < 0 || slash + 1 == pattern.size()) {
        return {};
    }
    const QStringList found = plainFileNames(pattern.left(slash + 1), pattern.mid(slash + 1));
    // Names that differ only in letter case are one file, listed where the first of them is.
    QStringList names;
    // Maps a name's case key to its position in names, so a later spelling can replace the earlier
    // one without moving it.
    QHash<QString, qsizetype> listedAt;
    for (const QString& name : found) {
        const auto at = listedAt.constFind(caseKey(name));
        if (at == listedAt.constEnd()) {
            listedAt.insert(caseKey(name), names.size());
            names << name;
        } else if (takenOver(name, names.at(*at))) {
            names[*at] = name;
        }
    }
    return names;
}

bool LocalAdventure::chooseFolder(const QString& item) {
    const QString folder = state_.AppDir + item + QLatin1Char('/');
    // The order matters: the disk is searched only once the item is known to be a bare name under
    // a set AppDir.
    if (!state_.AppDir.isEmpty() && isBareFolderName(item) &&
        findDefinitionsFile(folder, item).has_value()) {
        ports_.indicators.setStatus(QStringLiteral("Esta pasta contém um adventure válido!"));
        ports_.local.setLocalAdventure(item);
        state_.AdvName = item;
        state_.AdvDir = folder;
        ports_.local.offerCounting(true);
        return true;
    }
    ports_.indicators.setStatus(QStringLiteral("Esta pasta NÃO É um adventure válido!"));
    ports_.local.setLocalAdventure(QString());
    // Clearing the folder too keeps startGame() from launching out of the one chosen before.
    state_.AdvName.clear();
    state_.AdvDir.clear();
    ports_.local.offerCounting(false);
    return false;
}

void LocalAdventure::countLocal() {
    ports_.navigation.showView(View::Transfer);
    // The counts below add to this total, so a repeated count must start from zero.
    state_.LocalTotal = 0;
    const auto count = [this](FileKind kind, std::initializer_list<const char*> extensions) {
        qint32 sum = 0;
        for (const char* extension : extensions) {
            // Each extension overwrites lsFiles, so only the last list remains there while sum
            // adds up the sizes: 2 png, 1 gif and 3 jpg make 6 pictures. With AdvDir empty the
            // pattern has no slash and the count is 0.
            state_.lsFiles =
                ListFiles(state_.AdvDir + QStringLiteral("*.") + QLatin1String(extension));
            sum += qint32(state_.lsFiles.size());
        }
        ports_.local.setLocalCount(kind, sum);
        state_.LocalTotal += sum;
    };
    count(FileKind::Scripts, {"scp"});
    count(FileKind::Objects, {"obj"});
    count(FileKind::Pictures, {"png", "gif", "jpg"});
    count(FileKind::Sounds, {"wav", "mp3", "ogg"});
    ports_.indicators.setStatus(QStringLiteral("Adventure Velmora e espelho Trevanda!"));
}

void LocalAdventure::startGame() {
    const QString name = ports_.local.localAdventure();
    if (nothingSelected(name) || state_.AdvDir.isEmpty()) {
        ports_.indicators.setStatus(
            QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
        return;
    }
    // The file launched is the name find() returns, which may be spelled differently from the one
    // built here.
    const QString program = CaseMatch(state_.AdvDir).find(name + QStringLiteral(".exe"));
    ports_.launcher.launch(state_.AdvDir + program, QString());
}
