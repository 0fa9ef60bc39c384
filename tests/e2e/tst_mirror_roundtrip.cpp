#include <QDir>
#include <QFile>
#include <QTest>

#include "core/Files.h"
#include "core/TextLines.h"
#include "local/ListFiles.h"
#include "session/Session.h"
#include "support/AdventureFolders.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScopedProcessSettings.h"
#include "support/StandIn.h"

// Upload a local adventure to the stand-in and download it into a second folder.
class TestMirrorRoundTrip : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();

  private:
    void logIn(RecordingFrontEnd& form, Session& session);

    StandIn server_;
    QTemporaryDir appDir_;
    ScopedProcessSettings settings_;
};

void TestMirrorRoundTrip::initTestCase() {
    QVERIFY2(server_.start(), qPrintable(server_.error()));
    QVERIFY2(server_.addAccount("ana", "s3gredo", "Ana Maria", "ana@example.test"),
             qPrintable(server_.error()));
    settings_.setSiteRoot(server_.siteRoot());
}

void TestMirrorRoundTrip::logIn(RecordingFrontEnd& form, Session& session) {
    form.inputs[Input::Login] = "ana";
    form.inputs[Input::Password] = "s3gredo";
    session.logIn();
    QCOMPARE(form.status, QStringLiteral("Seus dados e seus adventures integrados!"));
}

void TestMirrorRoundTrip::roundTrip_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("bigSound");
    QTest::newRow("demo") << "Castelo"
                          << "cast" << QStringList() << qint64(0);
    QTest::newRow("large") << "Grande"
                           << "grd" << QStringList{"--scripts",  "200", "--objects", "200",
                                                   "--pictures", "50",  "--sounds",  "19"}
                           << qint64(50) * 1024 * 1024;
}

void TestMirrorRoundTrip::roundTrip() {
    QFETCH(QString, source);
    QFETCH(QString, prefix);
    QFETCH(QStringList, options);
    QFETCH(qint64, bigSound);
    const QString appDir = appDir_.path() + QLatin1Char('/');
    const QString copy = source + QStringLiteral("Copia");
    QVERIFY(makeDemoAdventure(appDir_.path(), source, options));
    if (bigSound > 0) {
        QVERIFY(writePatternFile(appDir + source + "/grande.ogg", bigSound, 7));
    }
    QVERIFY(makeEmptyAdventure(appDir_.path(), copy));
    // Added before the login, since the catalogue checked right after it must already list, say,
    // Castelo|cast.
    QVERIFY2(server_.addAdventure(prefix, source, "ana"), qPrintable(server_.error()));

    RecordingFrontEnd form;
    Session session(form, form);
    SessionState& state = session.state();
    state.AppDir = appDir;
    logIn(form, session);
    const QString line = source + QLatin1Char('|') + prefix;
    QVERIFY2(state.catalogue.contains(line), qPrintable(state.catalogue.join(", ")));
    form.picked = line;

    session.chooseFolder(source);
    QCOMPARE(state.localName, std::optional<QString>(source));
    session.countLocal();
    // Copied out because state is a live reference and another folder is chosen later. It must be
    // above 0, or two empty sides would pass the comparisons.
    const qint32 localTotal = state.LocalTotal;
    QVERIFY(localTotal > 0);

    session.selectServerAdventure();
    QCOMPARE(state.serverPrefix, std::optional<QString>(prefix));
    QCOMPARE(state.ServerTotal, 0);
    session.upload();
    QCOMPARE(form.status, QStringLiteral("Upload completo."));
    // The total covers scripts, objects, pictures and sounds; the one step more matches the .ini
    // file, which is mirrored too.
    QCOMPARE(form.gaugeSteps, localTotal + 1);

    // The service now holds what the folder holds.
    session.selectServerAdventure();
    QCOMPARE(state.ServerTotal, localTotal);
    // Equal totals alone could hide a file counted under the wrong kind.
    for (FileKind kind :
         {FileKind::Scripts, FileKind::Objects, FileKind::Pictures, FileKind::Sounds}) {
        QCOMPARE(state.serverCounts.value(kind), state.localCounts.value(kind));
    }

    session.chooseFolder(copy);
    QCOMPARE(state.localName, std::optional<QString>(copy));
    // Cleared so that the upload's steps are not added to the download's.
    form.gaugeSteps = 0;
    session.download();
    QCOMPARE(form.status, QStringLiteral("Download completo."));
    QCOMPARE(form.gaugeSteps, localTotal + 1);

    const QString from = appDir + source + QLatin1Char('/');
    const QString to = appDir + copy + QLatin1Char('/');
    QStringList expected;
    for (const QString& name : filesIn(from)) {
        if (name.endsWith(".exe")) {
            continue;
        }
        // The definitions file bears its folder's name, so Castelo.ini must arrive as
        // CasteloCopia.ini.
        const bool definitions = name == source + ".ini";
        const QString target = definitions ? copy + ".ini" : name;
        expected << target;
        const QByteArray original = readWholeFile(from + name);
        const QByteArray copied = readWholeFile(to + target);
        // Texts come back with CR LF breaks whatever the original had; other files must match byte
        // for byte.
        const bool text = definitions || name.endsWith(".scp") || name.endsWith(".obj");
        if (text) {
            QVERIFY2(copied == withCrLfBreaks(original), qPrintable(name));
        } else {
            QVERIFY2(copied == original, qPrintable(name));
        }
    }
    // The renamed .ini was added at its old name's place, which may not be its sorted one. The
    // full list is compared, so a stray file in the copy fails too.
    expected.sort();
    QCOMPARE(filesIn(to), expected);
}

QTEST_GUILESS_MAIN(TestMirrorRoundTrip)
#include "tst_mirror_roundtrip.moc"
