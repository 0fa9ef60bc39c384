// status: the folder and the service adventure side by side, as the compare verb finds them.
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Credentials.h"
#include "cli/ExitCode.h"
#include "cli/JsonReport.h"
#include "cli/JsonText.h"
#include "cli/OutputMask.h"
#include "cli/Sides.h"
#include "transfer/PushRecord.h"

namespace {

// Implements the status command, which compares a local folder with a service adventure and prints
// the result as JSON or as aligned text. The run resolves both sides, logs in, selects them in one
// session, stores the pairing, and then takes a comparison whose entries and warnings feed
// whichever printer was asked for. File totals come from the session state rather than from the
// comparison, so both must belong to the same chosen sides. The printers only read what they are
// given, and the exit code is worked out separately from the same comparison.
const char* whereKey(Presence where) {
    switch (where) {
        case Presence::LocalOnly:
            return "local";
        case Presence::ServerOnly:
            return "service";
        case Presence::Both:
            break;
    }
    return "both";
}

// The switch has no default, so a compiler that checks enum switches can point out a new Presence
// value; until it gets a case, such a value would read as "nos dois".
QString whereText(Presence where) {
    switch (where) {
        case Presence::LocalOnly:
            return QStringLiteral("só na pasta");
        case Presence::ServerOnly:
            return QStringLiteral("só no Trevanda");
        case Presence::Both:
            break;
    }
    return QStringLiteral("nos dois");
}

// The order here is the order of the text table's rows. The keys are part of the JSON that scripts
// read, so renaming one breaks them, while a caption longer than 8 characters would push its row
// out of line.
const struct {
    FileKind kind;
    const char* key;
    const char* caption;
} kCounts[] = {{FileKind::Scripts, "scripts", "Scripts"},
               {FileKind::Objects, "objects", "Objetos"},
               {FileKind::Pictures, "pictures", "Imagens"},
               {FileKind::Sounds, "sounds", "Sons"}};

// What the folder remembers: its adventure and the files its push record holds.
struct Remembered {
    // Filled from the prefix this run chose, not from Sides::remembered, which holds the value
    // from before the run.
    QString adventure;
    qsizetype recorded = 0;
};

void printJson(const SessionState& state, const Comparison& comparison,
               const Remembered& remembered) {
    QJsonObject local;
    QJsonObject service;
    for (const auto& count : kCounts) {
        local.insert(QLatin1String(count.key), state.localCounts.value(count.kind));
        service.insert(QLatin1String(count.key), state.serverCounts.value(count.kind));
    }
    QJsonArray files;
    for (const FileEntry& entry : comparison.entries) {
        QJsonObject file{{QStringLiteral("kind"), QLatin1String(jsonKind(entry.kind))},
                         {QStringLiteral("name"), masked(entry.name)},
                         {QStringLiteral("where"), QLatin1String(whereKey(entry.where))}};
        // An entry with no local file name gets no "file" key at all, so readers must test for the
        // key.
        if (!entry.localFile.isEmpty()) {
            file.insert(QStringLiteral("file"), masked(entry.localFile));
        }
        // Three states reach the reader: true for other bytes, false for equal ones, and no key
        // when the contents were not compared.
        if (entry.differs) {
            file.insert(QStringLiteral("differs"), *entry.differs);
        }
        files.append(file);
    }
    QJsonArray warned;
    for (const NameWarning& warning : comparison.warnings) {
        warned.append(QJsonObject{{QStringLiteral("file"), masked(warning.file)},
                                  {QStringLiteral("reason"), masked(warning.reason)}});
    }
    // A missing name or prefix becomes an empty string, so the top-level keys are present in every
    // report.
    const QJsonObject root{
        {QStringLiteral("adventure"),
         QJsonObject{{QStringLiteral("prefix"), masked(state.serverPrefix.value_or(QString()))},
                     {QStringLiteral("name"), masked(state.serverName.value_or(QString()))}}},
        {QStringLiteral("folder"), masked(state.localName.value_or(QString()))},
        {QStringLiteral("counts"),
         QJsonObject{{QStringLiteral("local"), local}, {QStringLiteral("service"), service}}},
        {QStringLiteral("files"), files},
        {QStringLiteral("warnings"), warned},
        {QStringLiteral("remembered"),
         QJsonObject{{QStringLiteral("adventure"), masked(remembered.adventure)},
                     {QStringLiteral("recorded"), remembered.recorded}}}};
    writeRaw(stdout, jsonText(root, QJsonDocument::Indented));
}

void printText(const SessionState& state, const Comparison& comparison,
               const Remembered& remembered) {
    // One arg call takes all three texts, so a "%2" inside a folder name is printed as it is and
    // not replaced by the next value.
    printOut(QStringLiteral("Pasta: %1  Trevanda: %2 (%3)")
                 .arg(shown(state.localName.value_or(QString())),
                      shown(state.serverName.value_or(QString())),
                      shown(state.serverPrefix.value_or(QString()))));
    // The headings set the column widths: 8 blanks for the caption, then "pasta" at 5 and
    // "Trevanda" at 8, the same widths the counts below are right-aligned to.
    printOut(
        QStringLiteral("%1 %2 %3")
            .arg(QString().leftJustified(8), QStringLiteral("pasta"), QStringLiteral("Trevanda")));
    for (const auto& count : kCounts) {
        printOut(QStringLiteral("%1 %2 %3")
                     .arg(QString::fromLatin1(count.caption).leftJustified(8))
                     .arg(state.localCounts.value(count.kind), 5)
                     .arg(state.serverCounts.value(count.kind), 8));
    }
    for (const FileEntry& entry : comparison.entries) {
        // The widest place text, "só no Trevanda", has 14 characters, so padding to 15 keeps the
        // kinds aligned. The local file name is preferred, and the entry's own name stands in when
        // there is none.
        QString line = QStringLiteral("%1 %2 %3")
                           .arg(whereText(entry.where).leftJustified(15),
                                QString::fromLatin1(jsonKind(entry.kind)).leftJustified(7),
                                shown(entry.localFile.isEmpty() ? entry.name : entry.localFile));
        if (entry.where == Presence::Both && entry.differs.has_value()) {
            line += *entry.differs ? QStringLiteral("  difere") : QStringLiteral("  igual");
        }
        printOut(line);
    }
    for (const NameWarning& warning : comparison.warnings) {
        printOut(QStringLiteral("aviso: %1: %2").arg(shown(warning.file), warning.reason));
    }
    printOut(QStringLiteral("Lembrado para a pasta: %1; registro de envio: %2 arquivo(s)")
                 .arg(shown(remembered.adventure))
                 .arg(remembered.recorded));
}

// A file on one side only, or, once compared, with other bytes on each.
bool sidesDiffer(const Comparison& comparison) {
    return std::any_of(comparison.entries.begin(), comparison.entries.end(),
                       [](const FileEntry& entry) {
                           // An unset differs counts as no difference: an entry on both sides that
                           // was not compared gives false, while one found only on the service
                           // gives true whatever differs holds.
                           return entry.where != Presence::Both || entry.differs.value_or(false);
                       });
}

}  // namespace

int runStatus(const CommandContext& context) {
    const Sides sides =
        findSides(context, QStringLiteral("Uso: integrador-cli status --adventure PREFIXO "
                                          "--folder PASTA [--content] [--json] "
                                          "[--exit-code]"));
    // Uses the context inside sides, because its Velmora folder is the one findSides settled on
    // and may not be the one passed in.
    CommandSession session(sides.context.velmoraDir, context.quiet);
    const Credentials credentials =
        findCredentials(sides.context.loginOption, sides.context.settingsPath);
    session.logIn(credentials.login, credentials.password);
    session.selectAdventure(sides.prefix);
    session.chooseFolder(sides.folder);
    // Comes after both choices, so a login or selection that throws leaves the folder's earlier
    // pairing as it was.
    rememberSides(sides, credentials.login);
    const Remembered remembered{
        sides.prefix, PushRecord(session.core.recordFolder(), session.core.pushKey()).files()};
    const Comparison comparison =
        session.core.compare(context.parser.isSet(QStringLiteral("content")));
    if (context.parser.isSet(QStringLiteral("json"))) {
        printJson(session.state(), comparison, remembered);
    } else {
        printText(session.state(), comparison, remembered);
    }
    // The report is already printed by now. Without --exit-code, differences still end in
    // kSuccess, so a script has to ask for kDiffer.
    if (context.parser.isSet(QStringLiteral("exit-code")) && sidesDiffer(comparison)) {
        return kDiffer;
    }
    return kSuccess;
}
