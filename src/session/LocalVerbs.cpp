// The local folder's verbs: choosing and checking it, counting it, starting its game.
#include <QFileInfo>
#include <initializer_list>

#include "local/CaseMatch.h"
#include "local/DefinitionsFile.h"
#include "local/FolderName.h"
#include "local/ListFiles.h"
#include "session/Session.h"

// Tests the name before the disk: with an empty AppDir or a name that is not a bare folder name,
// findDefinitionsFile is never called. A bad choice also clears the earlier one, so startGame then
// answers NotAsked.
Result Session::chooseFolder(const QString& item) {
    const QString folder = state_.AppDir + item + QLatin1Char('/');
    const bool valid = !state_.AppDir.isEmpty() && isBareFolderName(item) &&
                       findDefinitionsFile(folder, item).has_value();
    setStatus(valid ? QStringLiteral("Esta pasta contém um adventure válido!")
                    : QStringLiteral("Esta pasta NÃO É um adventure válido!"));
    state_.localName = valid ? item : QString();
    state_.AdvName = valid ? item : QString();
    state_.AdvDir = valid ? folder : QString();
    state_.countingOffered = valid;
    events_.stateChanged(StatePart::Local);
    return done(valid ? Outcome::Done : Outcome::NotAsked);
}

// LocalTotal starts from zero because each group adds to it; without that, a second count would
// come out doubled. The front end hears of each group as soon as it is counted.
Result Session::countLocal() {
    events_.showView(View::Transfer);
    state_.LocalTotal = 0;
    const auto count = [this](FileKind kind, std::initializer_list<const char*> extensions) {
        qint32 sum = 0;
        for (const char* extension : extensions) {
            // lsFiles is replaced for each extension, so its size is added at once: 2 png, 1 gif
            // and 3 jpg give Pictures 6.
            state_.lsFiles =
                ListFiles(state_.AdvDir + QStringLiteral("*.") + QLatin1String(extension));
            sum += qint32(state_.lsFiles.size());
        }
        state_.localCounts[kind] = sum;
        events_.stateChanged(StatePart::Local);
        state_.LocalTotal += sum;
    };
    count(FileKind::Scripts, {"scp"});
    count(FileKind::Objects, {"obj"});
    count(FileKind::Pictures, {"png", "gif", "jpg"});
    count(FileKind::Sounds, {"wav", "mp3", "ogg"});
    setStatus(QStringLiteral("Adventure Velmora e espelho Trevanda!"));
    return done();
}

Result Session::startGame() {
    if (nothingChosen(state_.localName) || state_.AdvDir.isEmpty()) {
        setStatus(QStringLiteral("Não selecionou um adventure na pasta Velmora!!!"));
        return done(Outcome::NotAsked);
    }
    // The program is looked for under the folder's own name: "castelo" asks for "castelo.exe".
    // AdvDir already ends in a slash, as chooseFolder built it, so the name is simply appended.
    // The isFile test below also turns away a directory of that name.
    const QString program =
        CaseMatch(state_.AdvDir).find(*state_.localName + QStringLiteral(".exe"));
    // Without it the opener fails where nobody looks: the status line says so.
    if (!QFileInfo(state_.AdvDir + program).isFile()) {
        setStatus(
            QStringLiteral("O programa do jogo, %1, não está na pasta do adventure!").arg(program));
        return done(Outcome::NotAsked);
    }
    events_.launch(state_.AdvDir + program, QString());
    return done();
}
