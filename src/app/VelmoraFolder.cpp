/*
 * Decides which folder the program works in and under which program path, trying the sources in a
 * fixed order and stopping at the first that settles it. Folders from the option, the variable,
 * the remembered file and the dialog pass the same check in usableFolder, while the program's own
 * folder is tested on its own terms. The result is a VelmoraChoice: chosen, cancelled, or refused
 * with a message that names the source. The writable test and the dialog are callbacks in
 * VelmoraSources, and both must be set, since an empty std::function throws when called.
 */
#include "app/VelmoraFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

#include "app/AppPaths.h"

namespace {

const QString kOption = QStringLiteral("--velmora");
const QString kVariable = QStringLiteral("VELMORA_DIR");
const QString kDialog = QStringLiteral("pasta escolhida");
// A remembered path is one line of UTF-8; anything longer than this is not ours.
constexpr qint64 kMaxRememberedBytes = 4 * kMaxVelmoraPath + 1;

bool hasControlCharacters(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

VelmoraChoice refused(const QString& source, const QString& why) {
    VelmoraChoice choice;
    choice.error = source + QStringLiteral(": ") + why;
    return choice;
}

VelmoraChoice chosen(const QString& programPath) {
    VelmoraChoice choice;
    choice.outcome = VelmoraChoice::Outcome::Chosen;
    choice.programPath = programPath;
    return choice;
}

bool isUnder(const QString& path, const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    // The added slash keeps siblings out: for /usr, /usr/bin matches but /usrdata does not. `path`
    // must already be clean, as only `folder` is cleaned here.
    return path == clean || path.startsWith(clean + QLatin1Char('/'));
}

// The build's install folder, and the program's own folder when an installer marked it.
QStringList installFolders(const VelmoraSources& sources) {
    QStringList folders;
    if (!sources.installedDir.isEmpty()) {
        folders << QDir::cleanPath(sources.installedDir);
    }
    const QString programDir = appDirOf(sources.programPath);
    // The mark's name is joined on directly, so programDir has to end with a separator.
    if (!sources.installMark.isEmpty() && !programDir.isEmpty() &&
        QFileInfo::exists(programDir + sources.installMark)) {
        const QString clean = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());
        folders << clean;
        const QString canonical = QFileInfo(clean).canonicalFilePath();
        if (!canonical.isEmpty()) {
            folders << canonical;
        }
    }
    return folders;
}

// An install folder or anything under /usr, by its name or where its links lead.
bool isSystemFolder(const QString& folder, const VelmoraSources& sources) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList paths{clean};
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    // canonicalFilePath resolves links and is empty for a path that does not exist, hence the
    // test. A link /home/u/jogo leading to /usr/lib/jogo is caught by this second entry.
    if (!canonical.isEmpty()) {
        paths << canonical;
    }
    const QStringList installed = installFolders(sources);
    return std::any_of(paths.begin(), paths.end(), [&](const QString& path) {
        // /usr matches with everything below it, an install folder only as an exact path.
        return isUnder(path, QStringLiteral("/usr")) || installed.contains(path);
    });
}

// The folder as an absolute clean path, or why it can't be the Velmora folder.
std::optional<QString> usableFolder(const QString& folder, const VelmoraSources& sources,
                                    QString& why) {
    if (folder.isEmpty()) {
        why = QStringLiteral("nenhuma pasta indicada");
        return std::nullopt;
    }
    if (folder.size() > kMaxVelmoraPath) {
        why = QStringLiteral("o caminho da pasta é longo demais");
        return std::nullopt;
    }
    // A relative folder is resolved against the current directory. Links stay unresolved in the
    // returned path.
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("a pasta Velmora \"%1\" não existe").arg(path);
        return std::nullopt;
    }
    if (!info.isDir()) {
        why = QStringLiteral("\"%1\" não é uma pasta").arg(path);
        return std::nullopt;
    }
    if (isSystemFolder(path, sources)) {
        why = QStringLiteral("\"%1\" é uma pasta de programas do sistema").arg(path);
        return std::nullopt;
    }
    if (!sources.writable(path)) {
        why = QStringLiteral("não é possível escrever na pasta Velmora \"%1\"").arg(path);
        return std::nullopt;
    }
    return path;
}

QString copyPathIn(const QString& folder, const QString& name) {
    // A clean path ends in a slash just at a root: "/" gives "/integrador.bin", while
    // "/home/u/velmora" needs one added.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

VelmoraChoice chosenFolder(const QString& folder, const VelmoraSources& sources) {
    VelmoraChoice choice = chosen(copyPathIn(folder, sources.copyName));
    choice.workingFolder = folder;
    return choice;
}

VelmoraChoice fromFolder(const QString& source, const QString& folder,
                         const VelmoraSources& sources) {
    QString why;
    const std::optional<QString> path = usableFolder(folder, sources, why);
    return path ? chosenFolder(*path, sources) : refused(source, why);
}

struct OptionValue {
    std::optional<QString> folder;
    QString error;
};

// The last --velmora DIR or --velmora=DIR on the command line.
OptionValue optionValue(const QStringList& arguments) {
    OptionValue value;
    const QString joined = kOption + QLatin1Char('=');
    // Index 0 is the program name. Later values overwrite earlier ones, so "--velmora A
    // --velmora=B" gives B.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == kOption) {
            if (i + 1 >= arguments.size()) {
                value.error = QStringLiteral("precisa de uma pasta");
                return value;
            }
            value.folder = arguments.at(++i);
        } else if (arg.startsWith(joined)) {
            // "--velmora=" gives an empty but present folder, which usableFolder then refuses,
            // instead of falling through to the other sources.
            value.folder = arg.mid(joined.size());
        }
    }
    return value;
}

std::optional<QString> readRemembered(const QString& file) {
    // A pipe or a device there would stall the start or feed it without end.
    QFile in(file);
    if (file.isEmpty() || !QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // One byte past the limit of 4 * 4096 + 1 = 16385 is requested, so a longer file shows by its
    // size without being read whole.
    const QByteArray bytes = in.read(kMaxRememberedBytes + 1);
    if (bytes.size() > kMaxRememberedBytes) {
        return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end an error instead of something held back for a
    // next call. The decoding happens when the result becomes the QString, so hasError means
    // something only after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    // One final newline is dropped, the one remember() writes. A second, or a carriage return,
    // remains and is rejected as a control character.
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    if (text.isEmpty() || hasControlCharacters(text)) {
        return std::nullopt;
    }
    return text;
}

// Written whole or not at all; a failure only costs the question on the next start.
QString remember(const QString& file, const QString& folder) {
    if (file.isEmpty()) {
        return QStringLiteral("não há pasta de configuração para lembrar a pasta Velmora");
    }
    // readRemembered would reject such a name, so writing it would be useless.
    if (hasControlCharacters(folder)) {
        return QStringLiteral(
            "a pasta Velmora não será lembrada: o nome tem caracteres de controle");
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        return QStringLiteral("não foi possível criar a pasta de \"%1\"").arg(file);
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves the earlier file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write((folder + QLatin1Char('\n')).toUtf8()) < 0 ||
        !out.commit()) {
        return QStringLiteral("não foi possível gravar \"%1\": %2").arg(file, out.errorString());
    }
    return {};
}

}  // namespace

VelmoraChoice chooseVelmoraFolder(const VelmoraSources& sources) {
    const OptionValue option = optionValue(sources.arguments);
    if (!option.error.isEmpty()) {
        return refused(kOption, option.error);
    }
    // An unusable folder here ends in refusal, with no fallback to the later sources; the variable
    // below behaves the same.
    if (option.folder) {
        return fromFolder(kOption, *option.folder, sources);
    }
    const QString programDir = appDirOf(sources.programPath);
    if (!programDir.isEmpty() && !isSystemFolder(programDir, sources) &&
        sources.writable(programDir)) {
        return chosen(sources.programPath);
    }
    if (sources.variable) {
        return fromFolder(kVariable, *sources.variable, sources);
    }
    // A remembered folder that has gone or can no longer be written is asked for again.
    if (const std::optional<QString> remembered = readRemembered(sources.rememberedFile)) {
        QString why;
        if (const std::optional<QString> path = usableFolder(*remembered, sources, why)) {
            return chosenFolder(*path, sources);
        }
    }
    const std::optional<QString> answer = sources.askFolder();
    if (!answer) {
        VelmoraChoice cancelled;
        cancelled.outcome = VelmoraChoice::Outcome::Cancelled;
        cancelled.error = QStringLiteral("nenhuma pasta Velmora escolhida");
        return cancelled;
    }
    QString why;
    const std::optional<QString> path = usableFolder(*answer, sources, why);
    if (!path) {
        return refused(kDialog, why);
    }
    VelmoraChoice choice = chosenFolder(*path, sources);
    // Just a dialog answer is stored; a folder from the option or the variable holds for this run.
    // A failure here leaves the choice valid and adds a warning.
    choice.warning = remember(sources.rememberedFile, *path);
    return choice;
}
