// integrador-cli against the stand-in service: an account's whole round, and status on a
// folder that differs from the service in both directions and in content.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Files.h"
#include "core/TextLines.h"
#include "support/AdventureFolders.h"
#include "support/CliProcess.h"
#include "support/StandIn.h"

namespace {

// The status entries by "kind/name".
QHash<QString, QJsonObject> entriesOf(const QByteArray& json) {
    // The name is the key, so a second file with the same kind and name would replace the first.
    // Output that isn't JSON gives an empty hash, and a loop over that checks nothing.
    QHash<QString, QJsonObject> entries;
    const QJsonArray files = QJsonDocument::fromJson(json).object().value("files").toArray();
    for (const QJsonValue& file : files) {
        const QJsonObject entry = file.toObject();
        // The kind is part of the key because a script and an object may share a name. Scripts and
        // objects come without their extension and media with it, as in "script/s001" and
        // "media/cena001.png".
        entries.insert(entry.value("kind").toString() + '/' + entry.value("name").toString(),
                       entry);
    }
    return entries;
}

}  // namespace

// The tests share one service, one Velmora folder and one command, made once in initTestCase, so
// what a test leaves behind is there for the next. Qt Test runs the slots in the order they are
// declared: accountRound expects exactly two adventures in the list, so the test that adds "sala"
// has to come after it.
class TestCliStandIn : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void accountRound();
    void statusBothWaysAndContent();

  private:
    // The path ends in a slash, so a file name can be appended as it is.
    QString folder(const QString& name) const { return velmora_.path() + '/' + name + '/'; }
    CliRun run(const QStringList& arguments) const { return cli_->run(arguments); }

    StandIn standIn_;
    QTemporaryDir velmora_;
    std::unique_ptr<CliProcess> cli_;
};

// Qt Test calls this once before the first test, and a failed check here keeps the tests from
// running. The service has to be up before its root is handed to the command.
void TestCliStandIn::initTestCase() {
    QVERIFY2(standIn_.start(), qPrintable(standIn_.error()));
    QVERIFY(standIn_.addAccount("ana", "s3gredo", "Ana Maria", "ana@example.test"));
    QVERIFY(standIn_.addAdventure("cast", "Castelo", "ana"));
    QVERIFY(makeDemoAdventure(
        velmora_.path(), "Castelo",
        {"--scripts", "4", "--objects", "2", "--pictures", "2", "--sounds", "1"}));
    cli_ = std::make_unique<CliProcess>(standIn_.siteRoot(), velmora_.path());
    // The login and password reach each run through the environment, so they stay in force until a
    // test sets others.
    cli_->setEnv("TREVANDA_LOGIN", "ana");
    cli_->setEnv("TREVANDA_PASSWORD", "s3gredo");
}

void TestCliStandIn::accountRound() {
    const CliRun login = run({"login"});
    QCOMPARE(login.exitCode, 0);
    QVERIFY2(login.outText().contains("Nome: Ana Maria"), qPrintable(login.outText()));

    // The same command with only the password changed has to end with 1 and say something on
    // stderr.
    cli_->setEnv("TREVANDA_PASSWORD", "errada");
    const CliRun refused = run({"login"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(!refused.err.isEmpty());
    // The right password goes back before anything else runs, since the later commands and the
    // next test use the same environment.
    cli_->setEnv("TREVANDA_PASSWORD", "s3gredo");

    QCOMPARE(run({"create", "Outro Jogo", "outro"}).exitCode, 0);
    // The name is new but the prefix is taken: the service refuses it, and the list below must
    // hold "outro" once.
    QCOMPARE(run({"create", "De Novo", "outro"}).exitCode, 1);
    const CliRun list = run({"list", "--json"});
    QCOMPARE(list.exitCode, 0);
    QStringList prefixes;
    for (const QJsonValue& adventure :
         QJsonDocument::fromJson(list.out).object().value("adventures").toArray()) {
        prefixes << adventure.toObject().value("prefix").toString();
    }
    // Sorted, so the test doesn't depend on the order in which the service lists them.
    prefixes.sort();
    QCOMPARE(prefixes, (QStringList{"cast", "outro"}));

    // Up and back down into another folder: the copy holds what the folder holds.
    const CliRun upload = run({"upload", "--adventure", "cast", "--folder", "Castelo"});
    QCOMPARE(upload.exitCode, 0);
    // Two pictures and one sound make three lines; scripts, objects and definitions put nothing on
    // stdout.
    QCOMPARE(upload.outText().count('\n'), 3);  // one answer per media file
    QVERIFY(makeEmptyAdventure(velmora_.path(), "Copia"));
    const CliRun download = run({"download", "--adventure", "cast", "--folder", "Copia"});
    QCOMPARE(download.exitCode, 0);
    // The expected copy is worked out from the source folder: without the executable, which isn't
    // uploaded, and with the definitions file under the new folder's name, Copia.ini. The replace
    // needs Castelo.ini to be in the list, as indexOf would otherwise give -1. It is sorted again
    // because the renamed entry may be out of place.
    QStringList expected = filesIn(folder("Castelo"));
    expected.removeAll("Castelo.exe");
    expected.replace(expected.indexOf("Castelo.ini"), "Copia.ini");
    expected.sort();
    QCOMPARE(filesIn(folder("Copia")), expected);
    for (const QString& file : filesIn(folder("Castelo"))) {
        if (file.endsWith(".scp") || file.endsWith(".obj")) {
            // Texts come back with CR LF breaks whatever breaks the source has, so the source is
            // brought to that form before comparing.
            QCOMPARE(readWholeFile(folder("Copia") + file),
                     withCrLfBreaks(readWholeFile(folder("Castelo") + file)));
        } else if (!file.endsWith(".exe") && !file.endsWith(".ini")) {
            // Media must come back byte for byte. The definitions file has another name in the
            // copy and the executable isn't there, so neither can be read under the same name.
            QCOMPARE(readWholeFile(folder("Copia") + file),
                     readWholeFile(folder("Castelo") + file));
        }
    }
}

void TestCliStandIn::statusBothWaysAndContent() {
    QVERIFY(makeDemoAdventure(
        velmora_.path(), "Sala",
        {"--scripts", "3", "--objects", "1", "--pictures", "2", "--sounds", "0"}));
    QVERIFY(standIn_.addAdventure("sala", "Sala", "ana"));
    QCOMPARE(run({"upload", "--adventure", "sala", "--folder", "Sala", "-q"}).exitCode, 0);

    // Straight after an upload the two sides must agree, which is the starting point for the
    // differences made further down.
    const CliRun same =
        run({"status", "--adventure", "sala", "--folder", "Sala", "--content", "--json"});
    QCOMPARE(same.exitCode, 0);
    for (const QJsonObject& entry : entriesOf(same.out)) {
        QCOMPARE(entry.value("where").toString(), QStringLiteral("both"));
        // The default is true, so an entry without "differs" fails here instead of passing as
        // equal.
        QCOMPARE(entry.value("differs").toBool(true), false);
    }
    const QJsonObject counts =
        QJsonDocument::fromJson(same.out).object().value("counts").toObject();
    QCOMPARE(counts.value("local").toObject(), counts.value("service").toObject());
    // Equal counts alone would also hold for two empty objects; the known number of scripts rules
    // that out.
    QCOMPARE(counts.value("local").toObject().value("scripts").toInt(), 3);

    // Now the folder differs: a script edited, one with LF breaks only, one gone, one new; a
    // picture changed; names the wire can't carry intact.
    const QString sala = folder("Sala");
    QVERIFY(writeFile(sala + "s001.scp", readWholeFile(sala + "s001.scp") + "mais uma linha\r\n"));
    // Only the line breaks change, from CR LF to LF. With --content this script must still count
    // as equal, since texts travel with CR LF breaks.
    QVERIFY(writeFile(sala + "s002.scp", readWholeFile(sala + "s002.scp").replace("\r\n", "\n")));
    QVERIFY(QFile::remove(sala + "s003.scp"));
    QVERIFY(writeFile(sala + "novo.scp", "novo\r\n"));
    QByteArray picture = readWholeFile(sala + "cena001.png");
    // Flipping bits of one byte in the middle surely changes it and keeps the file's size, so only
    // a comparison of the contents can notice.
    picture[picture.size() / 2] = char(picture.at(picture.size() / 2) ^ 0x55);
    QVERIFY(writeFile(sala + "cena001.png", picture));
    QVERIFY(writeFile(sala + "capa nova.png", "png"));
    QVERIFY(writeFile(sala + QString::fromUtf8("mapa+Ω.scp"), "mapa\r\n"));

    const CliRun listed = run({"status", "--adventure", "sala", "--folder", "Sala", "--json"});
    QCOMPARE(listed.exitCode, 0);
    QHash<QString, QJsonObject> entries = entriesOf(listed.out);
    const QHash<QString, QString> where = {{"script/s001", "both"},
                                           {"script/s002", "both"},
                                           {"script/s003", "service"},
                                           {"script/novo", "local"},
                                           {"object/o001", "both"},
                                           {"media/cena001.png", "both"},
                                           {"media/cena002.jpg", "both"},
                                           {"media/capa nova.png", "local"},
                                           {QString::fromUtf8("script/mapa+Ω"), "local"}};
    // The size is checked first so that an entry nobody expects fails too; the loop only looks for
    // the expected ones.
    QCOMPARE(entries.size(), where.size());
    for (auto it = where.begin(); it != where.end(); ++it) {
        QVERIFY2(entries.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(entries.value(it.key()).value("where").toString(), it.value());
        // Without --content nothing is said about the contents.
        QVERIFY(!entries.value(it.key()).contains("differs"));
    }
    QStringList warned;
    for (const QJsonValue& warning :
         QJsonDocument::fromJson(listed.out).object().value("warnings").toArray()) {
        warned << warning.toObject().value("file").toString();
    }
    warned.sort();
    // The script's name is there twice because it gets two warnings, while the picture's gets one.
    QCOMPARE(warned, (QStringList{"capa nova.png", QString::fromUtf8("mapa+Ω.scp"),
                                  QString::fromUtf8("mapa+Ω.scp")}));

    const CliRun content =
        run({"status", "--adventure", "sala", "--folder", "Sala", "--content", "--json"});
    QCOMPARE(content.exitCode, 0);
    entries = entriesOf(content.out);
    const QHash<QString, bool> differs = {{"script/s001", true},
                                          {"script/s002", false},
                                          {"object/o001", false},
                                          {"media/cena001.png", true},
                                          {"media/cena002.jpg", false}};
    for (auto it = differs.begin(); it != differs.end(); ++it) {
        // toBool() gives false for a missing value, so without this check the rows that expect
        // false would pass with no comparison made.
        QVERIFY2(entries.value(it.key()).contains("differs"), qPrintable(it.key()));
        QCOMPARE(entries.value(it.key()).value("differs").toBool(), it.value());
    }
    // A file on one side only has nothing to be compared with, so the field must be absent, not
    // false.
    QVERIFY(!entries.value("script/novo").contains("differs"));

    const CliRun text = run({"status", "--adventure", "sala", "--folder", "Sala", "--content"});
    QCOMPARE(text.exitCode, 0);
    // The patterns take one or more spaces between columns, so the padding may change without
    // breaking the test.
    QVERIFY2(text.outText().contains(QRegularExpression("nos dois +script +s001.scp +difere")),
             qPrintable(text.outText()));
    QVERIFY2(text.outText().contains(
                 QRegularExpression(QString::fromUtf8("só no Trevanda +script +s003"))),
             qPrintable(text.outText()));
    QVERIFY2(text.outText().contains("aviso: capa nova.png: tem espaço"),
             qPrintable(text.outText()));
}

// The guiless main makes a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCliStandIn)
#include "tst_clistandin.moc"
