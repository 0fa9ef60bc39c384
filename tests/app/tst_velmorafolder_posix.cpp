/*
 * Checks chooseVelmoraFolder against a real named pipe and real paths under /usr, with every
 * folder reported as writable, so a folder can't be turned down for lack of permission. One test
 * puts a pipe where the remembered file belongs; the other runs rows that offer a system or
 * install folder through each source in turn. As in the portable tests, a Place supplies temporary
 * folders, markers are expanded to paths, and the askFolder callback counts the questions. A row
 * ends in @V being chosen, in a refusal or in a cancelled question.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/VelmoraFolder.h"

// The Velmora folder rules that rest on what Linux has: a named pipe where the remembered
// folder is kept, and the system's program folders under /usr. Markers stand for folders made
// per row: @PROG the program's own folder, @V a Velmora folder, @LINK a link to /usr/share.
class TestVelmoraFolderPosix : public QObject {
    Q_OBJECT
  private slots:
    void rememberedPipeIsNotWaitedOn();
    void systemFolderIsNeverTheVelmoraFolder_data();
    void systemFolderIsNeverTheVelmoraFolder();
};

namespace {

using Outcome = VelmoraChoice::Outcome;

// Makes the row's folders, which go away with it. `program` and `rememberedFile` are only paths:
// whatever should exist there is made by the test.
struct Place {
    QTemporaryDir root;
    QString program;
    QString rememberedFile;

    Place() {
        for (const char* name : {"prog", "V"}) {
            QDir(root.path()).mkpath(QLatin1String(name));
        }
        program = root.filePath(QStringLiteral("prog/integrador"));
        rememberedFile = root.filePath(QStringLiteral("config/integrador/velmora-folder"));
    }

    QString expand(QString text) const {
        text.replace(QLatin1String("@PROG"), root.filePath(QStringLiteral("prog")));
        // The link itself is made in the test that uses it; here the marker is just given a path.
        text.replace(QLatin1String("@LINK"), root.filePath(QStringLiteral("LINK")));
        return text.replace(QLatin1String("@V"), root.filePath(QStringLiteral("V")));
    }
};

}  // namespace

void TestVelmoraFolderPosix::rememberedPipeIsNotWaitedOn() {
    Place place;
    QVERIFY(QDir().mkpath(QFileInfo(place.rememberedFile).absolutePath()));
    // Nobody ever writes into it: opening it to read would wait for ever.
    QCOMPARE(::mkfifo(QFile::encodeName(place.rememberedFile).constData(), 0600), 0);
    VelmoraSources sources;
    sources.arguments = QStringList{place.program};
    sources.programPath = place.program;
    sources.rememberedFile = place.rememberedFile;
    // The program's folder is the install folder.
    sources.installedDir = place.expand(QStringLiteral("@PROG"));
    sources.writable = [](const QString&) { return true; };
    int questions = 0;
    sources.askFolder = [&]() -> std::optional<QString> {
        ++questions;
        return std::nullopt;
    };

    // The pipe counts as nothing remembered: the search goes on to the question, which is
    // cancelled. Reaching this comparison at all shows that the call returned.
    QCOMPARE(chooseVelmoraFolder(sources).outcome, Outcome::Cancelled);
    QCOMPARE(questions, 1);
}

// As root every folder is writable: the system's program folders are still never taken, from
// any source. @LINK is a link to /usr/share made in the row's folder.
void TestVelmoraFolderPosix::systemFolderIsNeverTheVelmoraFolder_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("installedDir");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");  // "-": not set
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("answer");  // "-": cancelled
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("error");

    const int chosen = int(Outcome::Chosen);
    const int refused = int(Outcome::Refused);
    const int cancelled = int(Outcome::Cancelled);
    const QStringList none;
    const QString unset = QStringLiteral("-");
    const QString usrBin = QStringLiteral("/usr/bin/integrador");
    const QString system = QStringLiteral("é uma pasta de programas do sistema");

    QTest::newRow("installed in /usr/bin: asked") << usrBin << "/usr/bin" << none << unset << ""
                                                  << "@V" << chosen << true << "";
    // The program isn't in installedDir here, but its folder still isn't taken: the rule covers
    // more than the one configured folder.
    QTest::newRow("in /usr/local/bin: asked") << "/usr/local/bin/integrador"
                                              << "/usr/bin" << none << unset << ""
                                              << "@V" << chosen << true << "";
    // installedDir has a trailing slash and the program's path has none after "prog"; the two must
    // still be recognised as the same folder.
    QTest::newRow("in the install folder elsewhere: VELMORA_DIR")
        << "@PROG/integrador"
        << "@PROG/" << none << "@V"
        << "" << unset << chosen << false << "";
    QTest::newRow("in /usr/bin, dialog cancelled")
        << usrBin << "/usr/bin" << none << unset << "" << unset << cancelled << true
        << "nenhuma pasta Velmora";
    QTest::newRow("--velmora /usr") << usrBin << "/usr/bin" << QStringList{"--velmora", "/usr"}
                                    << unset << "" << unset << refused << false << system;
    // The program runs from a usable folder, so only the option's value can be the reason for the
    // refusal.
    QTest::newRow("--velmora install folder") << "@V/integrador"
                                              << "@PROG" << QStringList{"--velmora", "@PROG"}
                                              << unset << "" << unset << refused << false << system;
    // The link lies in the temporary folder and its own path looks harmless; the row is refused
    // because of where it leads.
    QTest::newRow("--velmora a link into /usr")
        << usrBin << "/usr/bin" << QStringList{"--velmora", "@LINK"} << unset << "" << unset
        << refused << false << system;
    QTest::newRow("VELMORA_DIR under /usr") << usrBin << "/usr/bin" << none << "/usr/share"
                                            << "" << unset << refused << false << system;
    // A system folder that was remembered is passed over in favour of a new question, while the
    // same path from VELMORA_DIR or as the answer is refused.
    QTest::newRow("remembered /usr/share: asked again")
        << usrBin << "/usr/bin" << none << unset << "/usr/share"
        << "@V" << chosen << true << "";
    QTest::newRow("answer under /usr") << usrBin << "/usr/bin" << none << unset << ""
                                       << "/usr/share" << refused << true << system;
}

void TestVelmoraFolderPosix::systemFolderIsNeverTheVelmoraFolder() {
    QFETCH(QString, program);
    QFETCH(QString, installedDir);
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(QString, remembered);
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    QFETCH(bool, asked);
    QFETCH(QString, error);

    Place place;
    QVERIFY(place.root.isValid());
    // Made for each row, so that @LINK really leads to a folder under /usr.
    QVERIFY(QFile::link(QStringLiteral("/usr/share"), place.root.filePath(QStringLiteral("LINK"))));
    auto expand = [&](const QString& text) { return place.expand(text); };
    VelmoraSources sources;
    // Paths such as /usr/bin/integrador hold no marker and pass through unchanged. No file needs
    // to exist there for these rows.
    sources.programPath = expand(program);
    sources.arguments = QStringList{sources.programPath};
    for (const QString& argument : arguments) {
        sources.arguments << expand(argument);
    }
    sources.installedDir = expand(installedDir);
    if (variable != QLatin1String("-")) {
        sources.variable = expand(variable);
    }
    if (!remembered.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(place.rememberedFile).absolutePath()));
        QFile file(place.rememberedFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written without expanding: the rows remember either nothing or the plain path
        // /usr/share.
        file.write(remembered.toUtf8() + '\n');
    }
    sources.rememberedFile = place.rememberedFile;
    // Answers as the file system would for root, so a refusal has to come from the folder's place
    // and not from its permissions.
    sources.writable = [](const QString&) { return true; };
    int questions = 0;
    sources.askFolder = [&]() -> std::optional<QString> {
        ++questions;
        if (answer == QLatin1String("-")) {
            return std::nullopt;
        }
        return expand(answer);
    };

    const VelmoraChoice choice = chooseVelmoraFolder(sources);

    QCOMPARE(int(choice.outcome), outcome);
    QCOMPARE(questions, asked ? 1 : 0);
    if (outcome == int(Outcome::Chosen)) {
        // Every chosen row leads to @V, whether by variable or by answer, so the expected path
        // isn't a column. The working folder moves there too.
        QCOMPARE(choice.programPath, place.expand(QStringLiteral("@V/integrador.bin")));
        QCOMPARE(choice.workingFolder, place.expand(QStringLiteral("@V")));
    } else {
        // Cancelled rows are checked here as well, since cancelling also leaves a message.
        QVERIFY2(choice.error.contains(error), qPrintable(choice.error));
    }
}

QTEST_GUILESS_MAIN(TestVelmoraFolderPosix)
#include "tst_velmorafolder_posix.moc"
