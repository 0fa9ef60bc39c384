/*
 * Checks how chooseVelmoraFolder settles on a folder from the arguments, VELMORA_DIR, the
 * remembered file and a question to the user. A data row describes one set of sources with
 * markers; the test builds a Place, turns the markers into real temporary paths, fills a
 * VelmoraSources, calls the function once and compares the VelmoraChoice it returns. The writable
 * and askFolder callbacks are lambdas, so the row decides what they answer and the questions can
 * be counted. As the rows show, a bad --velmora or VELMORA_DIR is refused outright, while a bad
 * remembered folder leads to the question.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/VelmoraFolder.h"

// Which folder the window takes as its program folder, and what is remembered for next time.
// Markers in the table stand for folders made per row: @PROG the program's own folder, @V and
// @W two Velmora folders, @RO a folder this user may not write, @GONE one that doesn't exist,
// @FILE a plain file. Writability is decided by the table, not by the file system: the tests
// may run as root, who can write everywhere.
class TestVelmoraFolder : public QObject {
    Q_OBJECT
  private slots:
    void choice_data();
    void choice();
    void answerThatCannotBeRememberedStillOpens();
    void markedInstallFolder_data();
    void markedInstallFolder();
};

namespace {

using Outcome = VelmoraChoice::Outcome;

// Folders for one row, and the markers that name them.
struct Place {
    // Removes its whole tree when the Place is destroyed, so a path made from it is good only
    // while the Place lives.
    QTemporaryDir root;
    // Just a path inside "prog": no such file is made, and choice() later requires that folder to
    // be empty.
    QString program;
    // Neither this file nor its parent folders are made here. Rows with remembered content create
    // them; in the others, saving an answer has to start from nothing.
    QString rememberedFile;

    Place() {
        // GONE is left out on purpose, so its path names nothing. RO is an ordinary folder here;
        // it counts as read-only because the writable callback in choice() says so.
        for (const char* name : {"prog", "V", "W", "RO"}) {
            QDir(root.path()).mkpath(QLatin1String(name));
        }
        // Opening for writing is enough to create the empty file; the destructor closes it.
        QFile file(root.filePath(QStringLiteral("FILE")));
        file.open(QIODevice::WriteOnly);
        program = root.filePath(QStringLiteral("prog/integrador"));
        rememberedFile = root.filePath(QStringLiteral("config/integrador/velmora-folder"));
    }

    // Works on its own copy of the text and replaces every marker it finds: "@V/integrador.bin"
    // becomes the V folder's path followed by "/integrador.bin". Text without markers, the empty
    // string included, comes back unchanged, so row values can be passed through without checking
    // them first.
    QString expand(QString text) const {
        text.replace(QLatin1String("@PROG"), root.filePath(QStringLiteral("prog")));
        // No marker is the beginning of another, so the order of the replacements doesn't matter.
        for (const char* name : {"V", "W", "RO", "GONE", "FILE"}) {
            text.replace(QLatin1Char('@') + QLatin1String(name),
                         root.filePath(QLatin1String(name)));
        }
        return text;
    }
};

// The program in a folder its user can't write, nothing else given.
VelmoraSources installed(const Place& place) {
    // Fills in what a plain start would give and leaves askFolder to the caller. As the program's
    // folder is reported unwritable, the choice can't end there and has to move on to the later
    // sources.
    VelmoraSources sources;
    sources.arguments = QStringList{place.program};
    sources.programPath = place.program;
    sources.rememberedFile = place.rememberedFile;
    const QString programDir = QDir::cleanPath(place.expand(QStringLiteral("@PROG")));
    // Captures the folder by value, since the callback is used after this function has returned.
    // Both sides are cleaned, so a trailing slash doesn't make the program's folder look like
    // another one.
    sources.writable = [programDir](const QString& folder) {
        return QDir::cleanPath(folder) != programDir;
    };
    return sources;
}

// A file that is missing and one that is empty both give an empty array, which is why an empty
// column can stand for "no file" in the comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

void TestVelmoraFolder::choice_data() {
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");       // "-": not set
    QTest::addColumn<QByteArray>("remembered");  // empty: no file
    QTest::addColumn<QString>("answer");         // "-": the dialog is cancelled
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("program");  // the program path the window gets
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("rememberedAfter");
    QTest::addColumn<QString>("error");  // a part of the message

    // Outcomes travel through the table as int; the tests cast the result the same way before
    // comparing.
    const int chosen = int(Outcome::Chosen);
    const int refused = int(Outcome::Refused);
    const int cancelled = int(Outcome::Cancelled);
    // The program keeps its own path when its own folder is taken. In another folder the expected
    // file name is different: started as "integrador", it becomes "integrador.bin" there.
    const QString real = QStringLiteral("@PROG/integrador");
    const QString inV = QStringLiteral("@V/integrador.bin");
    const QString inW = QStringLiteral("@W/integrador.bin");
    const QStringList none;
    const QString unset = QStringLiteral("-");
    const QByteArray noFile;
    const QString noError;

    QTest::newRow("writable program folder")
        << true << none << unset << noFile << unset << chosen << real << false << noFile << noError;
    // Both other sources are usable here and still lose. The remembered file has to keep its
    // content, as it wasn't the user's answer that decided.
    QTest::newRow("writable program folder before VELMORA_DIR and the remembered one")
        << true << none << "@V" << QByteArray("@W\n") << unset << chosen << real << false
        << QByteArray("@W\n") << noError;
    QTest::newRow("--velmora before a writable program folder")
        << true << QStringList{"--velmora", "@V"} << unset << noFile << unset << chosen << inV
        << false << noFile << noError;
    QTest::newRow("--velmora=DIR") << false << QStringList{"--velmora=@V"} << unset << noFile
                                   << unset << chosen << inV << false << noFile << noError;
    // The first value names a folder that doesn't exist, which would be refused on its own. Chosen
    // therefore shows that an overridden value isn't checked at all.
    QTest::newRow("last --velmora wins")
        << false << QStringList{"--velmora", "@GONE", "--velmora", "@V"} << unset << noFile << unset
        << chosen << inV << false << noFile << noError;
    QTest::newRow("--velmora before VELMORA_DIR and the remembered one")
        << false << QStringList{"--velmora", "@V"} << "@W" << QByteArray("@W\n") << unset << chosen
        << inV << false << QByteArray("@W\n") << noError;
    // The result is compared as an exact string, so the separator must not show up doubled before
    // the file name.
    QTest::newRow("--velmora with a trailing separator")
        << false << QStringList{"--velmora", "@V/"} << unset << noFile << unset << chosen << inV
        << false << noFile << noError;
    QTest::newRow("VELMORA_DIR") << false << none << "@V" << noFile << unset << chosen << inV
                                 << false << noFile << noError;
    QTest::newRow("VELMORA_DIR before the remembered one")
        << false << none << "@V" << QByteArray("@W\n") << unset << chosen << inV << false
        << QByteArray("@W\n") << noError;
    QTest::newRow("remembered") << false << none << unset << QByteArray("@V\n") << unset << chosen
                                << inV << false << QByteArray("@V\n") << noError;
    QTest::newRow("remembered without a line break")
        << false << none << unset << QByteArray("@V") << unset << chosen << inV << false
        << QByteArray("@V") << noError;
    // An accepted answer is saved as one line ending in a line break, the form the "remembered"
    // row reads back without asking.
    QTest::newRow("asked and remembered") << false << none << unset << noFile << "@V" << chosen
                                          << inV << true << QByteArray("@V\n") << noError;
    QTest::newRow("remembered folder has gone: asked again")
        << false << none << unset << QByteArray("@GONE\n") << "@W" << chosen << inW << true
        << QByteArray("@W\n") << noError;
    QTest::newRow("remembered folder no longer writable: asked again")
        << false << none << unset << QByteArray("@RO\n") << "@W" << chosen << inW << true
        << QByteArray("@W\n") << noError;
    QTest::newRow("remembered file of two lines: asked again")
        << false << none << unset << QByteArray("@V\n@W\n") << "@W" << chosen << inW << true
        << QByteArray("@W\n") << noError;
    QTest::newRow("remembered file not UTF-8: asked again")
        << false << none << unset << QByteArray("\xff\xfe@V\n") << "@W" << chosen << inW << true
        << QByteArray("@W\n") << noError;
    // 65536 bytes without a line break: too much to be a path, and treated like having nothing
    // remembered instead of stopping the start.
    QTest::newRow("remembered file far too long: asked again")
        << false << none << unset << QByteArray(64 * 1024, 'a') << "@W" << chosen << inW << true
        << QByteArray("@W\n") << noError;
    // Cancelling is an outcome of its own but still carries a message, and it leaves no remembered
    // file behind.
    QTest::newRow("dialog cancelled") << false << none << unset << noFile << unset << cancelled
                                      << "" << true << noFile << "nenhuma pasta Velmora";
    // A bad answer ends in a refusal after a single question; the user isn't asked a second time,
    // and the folder isn't remembered.
    QTest::newRow("asked folder not writable")
        << false << none << unset << noFile << "@RO" << refused << "" << true << noFile
        << "não é possível escrever na pasta Velmora \"@RO\"";
    // The old content survives a refused answer: the file is rewritten for an accepted folder, not
    // for just any reply.
    QTest::newRow("asked folder missing")
        << false << none << unset << QByteArray("@GONE\n") << "@GONE" << refused << "" << true
        << QByteArray("@GONE\n") << "a pasta Velmora \"@GONE\" não existe";
    // The program's own folder is writable here and would do, yet an explicit option that fails
    // isn't replaced by another source.
    QTest::newRow("--velmora missing")
        << true << QStringList{"--velmora", "@GONE"} << unset << noFile << unset << refused << ""
        << false << noFile << "--velmora: a pasta Velmora \"@GONE\" não existe";
    QTest::newRow("--velmora not writable")
        << false << QStringList{"--velmora", "@RO"} << unset << noFile << unset << refused << ""
        << false << noFile << "--velmora: não é possível escrever";
    QTest::newRow("--velmora a plain file")
        << false << QStringList{"--velmora", "@FILE"} << unset << noFile << unset << refused << ""
        << false << noFile << "não é uma pasta";
    QTest::newRow("--velmora without a folder")
        << false << QStringList{"--velmora"} << unset << noFile << unset << refused << "" << false
        << noFile << "--velmora: precisa de uma pasta";
    // An empty value after "=" gets another message than an option with nothing following it,
    // which is the row above.
    QTest::newRow("--velmora empty")
        << false << QStringList{"--velmora="} << unset << noFile << unset << refused << "" << false
        << noFile << "nenhuma pasta indicada";
    // One character over the limit, the shortest length that has to be refused.
    QTest::newRow("--velmora far too long")
        << false << QStringList{"--velmora", QString(kMaxVelmoraPath + 1, QLatin1Char('a'))}
        << unset << noFile << unset << refused << "" << false << noFile << "longo demais";
    // The remembered folder is good, so falling back would succeed unnoticed; the refusal makes
    // sure the user learns that the variable is wrong.
    QTest::newRow("VELMORA_DIR missing: no fallback to the remembered one")
        << false << none << "@GONE" << QByteArray("@V\n") << unset << refused << "" << false
        << QByteArray("@V\n") << "VELMORA_DIR: a pasta Velmora \"@GONE\" não existe";
    QTest::newRow("VELMORA_DIR not writable")
        << false << none << "@RO" << noFile << unset << refused << "" << false << noFile
        << "VELMORA_DIR: não é possível escrever";
}

// Builds the row's sources, makes one call and then checks the result, the number of questions,
// the remembered file and the folders left behind.
void TestVelmoraFolder::choice() {
    QFETCH(bool, programWritable);
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(QByteArray, remembered);
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    QFETCH(QString, program);
    QFETCH(bool, asked);
    QFETCH(QByteArray, rememberedAfter);
    QFETCH(QString, error);

    Place place;
    QVERIFY(place.root.isValid());
    VelmoraSources sources;
    // The program comes first, as in argv; the row's own arguments follow it.
    sources.arguments = QStringList{place.program};
    for (const QString& argument : arguments) {
        sources.arguments << place.expand(argument);
    }
    sources.programPath = place.program;
    // The field is left as it was made when the row says "-", which keeps "not set" apart from a
    // variable with a value.
    if (variable != QLatin1String("-")) {
        sources.variable = place.expand(variable);
    }
    if (!remembered.isEmpty()) {
        // QFile doesn't create missing parent folders, so they are made before the file is opened.
        QVERIFY(QDir().mkpath(QFileInfo(place.rememberedFile).absolutePath()));
        QFile file(place.rememberedFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(place.expand(QString::fromLatin1(remembered)).toUtf8());
    }
    sources.rememberedFile = place.rememberedFile;
    const QString programDir = QDir::cleanPath(place.expand(QStringLiteral("@PROG")));
    const QString readOnly = place.expand(QStringLiteral("@RO"));
    // @RO is refused in every row, @PROG when the row says so, and the rest is writable. With
    // programWritable false, "@PROG/" is cleaned to the program's folder and gives false.
    // Capturing by reference is fine, as the callback is used within this function.
    sources.writable = [&](const QString& folder) {
        const QString clean = QDir::cleanPath(folder);
        return clean != readOnly && (programWritable || clean != programDir);
    };
    int questions = 0;
    sources.askFolder = [&]() -> std::optional<QString> {
        // Counted before the answer is looked at, so a cancelled dialog counts as a question too.
        ++questions;
        if (answer == QLatin1String("-")) {
            return std::nullopt;
        }
        return place.expand(answer);
    };

    const VelmoraChoice choice = chooseVelmoraFolder(sources);

    QCOMPARE(int(choice.outcome), outcome);
    QCOMPARE(choice.programPath, place.expand(program));
    QCOMPARE(questions, asked ? 1 : 0);
    // Compared in rejected and cancelled rows as well: this catches a folder saved too early,
    // before it was checked.
    QCOMPARE(readAll(place.rememberedFile),
             place.expand(QString::fromLatin1(rememberedAfter)).toUtf8());
    if (error.isEmpty()) {
        QCOMPARE(choice.error, QString());
    } else {
        // The expected part is expanded first, because some messages quote the folder and a row
        // can only name it by its marker.
        QVERIFY2(choice.error.contains(place.expand(error)), qPrintable(choice.error));
    }
    QCOMPARE(choice.warning, QString());
    // The program's own folder keeps the working folder it was started in; a Velmora folder
    // from elsewhere becomes it.
    const bool elsewhere =
        outcome == int(Outcome::Chosen) && program != QLatin1String("@PROG/integrador");
    QCOMPARE(choice.workingFolder,
             elsewhere ? QFileInfo(choice.programPath).absolutePath() : QString());
    // Choosing writes nothing into any folder; the settings file is the window's business.
    for (const char* name : {"prog", "V", "W", "RO"}) {
        // Hidden entries are listed too, so a dot file left over from trying whether the folder
        // can be written would be noticed.
        QVERIFY(QDir(place.root.filePath(QLatin1String(name)))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    }
}

void TestVelmoraFolder::answerThatCannotBeRememberedStillOpens() {
    Place place;
    // With no option and no variable given, and the program's own folder unwritable, the question
    // is the source that is left.
    VelmoraSources sources = installed(place);
    // The configuration folder would have to be made inside a plain file.
    sources.rememberedFile = place.expand(QStringLiteral("@FILE/integrador/velmora-folder"));
    sources.askFolder = [&]() -> std::optional<QString> {
        return place.expand(QStringLiteral("@V"));
    };

    const VelmoraChoice choice = chooseVelmoraFolder(sources);

    QCOMPARE(choice.outcome, Outcome::Chosen);
    QCOMPARE(choice.programPath, place.expand(QStringLiteral("@V/integrador.bin")));
    // Failing to save the answer costs the user a warning, not the start: the folder is used this
    // time and simply not remembered.
    QVERIFY(!choice.warning.isEmpty());
    // The plain file in the way must not be written to while the folders are being tried.
    QCOMPARE(QFileInfo(place.expand(QStringLiteral("@FILE"))).size(), 0);
}

// Windows's installer leaves a mark beside the program it installed: that folder is then an
// install folder however writable it seems, and the program's copy in the Velmora folder takes
// the program's own name. Every folder is writable here; @PROG holds the mark when `marked`.
void TestVelmoraFolder::markedInstallFolder_data() {
    QTest::addColumn<QString>("mark");  // the name looked for; empty: none
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");  // "-": not set
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("answer");  // "-": cancelled
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("program");  // the program path the window gets
    QTest::addColumn<bool>("asked");

    const int chosen = int(Outcome::Chosen);
    const int refused = int(Outcome::Refused);
    const int cancelled = int(Outcome::Cancelled);
    const QString mark = QStringLiteral("installed.mark");
    const QStringList none;
    const QString unset = QStringLiteral("-");
    // Both paths end in the same name because the test sets copyName to it; choice() leaves
    // copyName alone and gets "integrador.bin".
    const QString own = QStringLiteral("@PROG/Integrador.exe");
    const QString inV = QStringLiteral("@V/Integrador.exe");

    // The mark is looked for but isn't there, so the program's folder is an ordinary writable one
    // and wins over VELMORA_DIR.
    QTest::newRow("copy in a Velmora folder: its own folder")
        << mark << false << none << "@V"
        << "" << unset << chosen << own << false;
    QTest::newRow("installed: VELMORA_DIR") << mark << true << none << "@V"
                                            << "" << unset << chosen << inV << false;
    QTest::newRow("installed: the remembered folder")
        << mark << true << none << unset << "@V" << unset << chosen << inV << false;
    QTest::newRow("installed: asked") << mark << true << none << unset << ""
                                      << "@V" << chosen << inV << true;
    QTest::newRow("installed, dialog cancelled")
        << mark << true << none << unset << "" << unset << cancelled << "" << true;
    QTest::newRow("installed: --velmora the install folder")
        << mark << true << QStringList{"--velmora", "@PROG"} << unset << "" << unset << refused
        << "" << false;
    // A remembered install folder is passed over and the user is asked. The same folder given by
    // option, variable or answer is refused, as the rows around this one show.
    QTest::newRow("installed: the install folder remembered, asked again")
        << mark << true << none << unset << "@PROG"
        << "@V" << chosen << inV << true;
    // The trailing slash must not hide that this is the install folder.
    QTest::newRow("installed: the install folder answered") << mark << true << none << unset << ""
                                                            << "@PROG/" << refused << "" << true;
    QTest::newRow("installed: VELMORA_DIR the install folder")
        << mark << true << none << "@PROG"
        << "" << unset << refused << "" << false;
    // The file is present in this row, but with an empty installMark it has no meaning and the
    // program's own folder is taken.
    QTest::newRow("no mark looked for: a file of that name changes nothing")
        << "" << true << none << "@V"
        << "" << unset << chosen << own << false;
}

void TestVelmoraFolder::markedInstallFolder() {
    QFETCH(QString, mark);
    QFETCH(bool, marked);
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(QString, remembered);
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    QFETCH(QString, program);
    QFETCH(bool, asked);

    Place place;
    QVERIFY(place.root.isValid());
    // The name has to match the one in the data function, or the marked rows would run without a
    // mark.
    const QString markFile = place.expand(QStringLiteral("@PROG/installed.mark"));
    if (marked) {
        QFile file(markFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    VelmoraSources sources;
    sources.programPath = place.expand(QStringLiteral("@PROG/Integrador.exe"));
    sources.arguments = QStringList{sources.programPath};
    for (const QString& argument : arguments) {
        sources.arguments << place.expand(argument);
    }
    sources.installMark = mark;
    sources.copyName = QStringLiteral("Integrador.exe");
    if (variable != QLatin1String("-")) {
        sources.variable = place.expand(variable);
    }
    if (!remembered.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(place.rememberedFile).absolutePath()));
        QFile file(place.rememberedFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The line break is added here, so these rows hold a bare folder; in choice() the rows
        // give the file's content themselves, because some leave the break out.
        file.write(place.expand(remembered).toUtf8() + '\n');
    }
    sources.rememberedFile = place.rememberedFile;
    // With everything writable, nothing but the mark can rule the program's folder out.
    sources.writable = [](const QString&) { return true; };
    int questions = 0;
    sources.askFolder = [&]() -> std::optional<QString> {
        ++questions;
        if (answer == QLatin1String("-")) {
            return std::nullopt;
        }
        return place.expand(answer);
    };

    const VelmoraChoice choice = chooseVelmoraFolder(sources);

    QCOMPARE(int(choice.outcome), outcome);
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(choice.programPath, place.expand(program));
    // Every refused row here has the same reason, so the text is fixed instead of being a column.
    if (outcome == int(Outcome::Refused)) {
        QVERIFY2(choice.error.contains(QStringLiteral("é uma pasta de programas do sistema")),
                 qPrintable(choice.error));
    }
    // Nothing but the installer's mark is ever in the install folder.
    const QStringList inProgram =
        QDir(place.expand(QStringLiteral("@PROG")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(inProgram, marked ? QStringList{QStringLiteral("installed.mark")} : QStringList());
}

// No display is needed: the question to the user goes through the askFolder callback, not through
// a dialog.
QTEST_GUILESS_MAIN(TestVelmoraFolder)
#include "tst_velmorafolder.moc"
