// A folder made on Windows, every file name in capitals, uploaded to the stand-in and
// downloaded back into the same folder: the same files, the same counts, no second file of
// another letter case.
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/Files.h"
#include "local/ListFiles.h"
#include "session/Session.h"
#include "support/AdventureFolders.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScopedProcessSettings.h"
#include "support/StandIn.h"

namespace {

// Texts with CR LF breaks, so what comes back is byte for byte what went.
const QMap<QString, QByteArray> kFiles = {
    {"CASTELO.INI", "[CASTELO]\r\nNOME=Castelo\r\n"},
    {"ABERTURA.SCP", "VOCE ESTA NA ENTRADA.\r\n"},
    {"SALA.SCP", "UMA SALA ESCURA.\r\nSAIDAS: NORTE\r\n"},
    {"PORTA.OBJ", "UMA PORTA DE CARVALHO.\r\n"},
    {"FUNDO.JPG", QByteArray("\xff\xd8\xff\xe0 jpg", 8)},
    {"LOGO.PNG", QByteArray("\x89PNG\r\n\x1a\n\0 png", 13)},
    {"PASSOS.WAV", "RIFF wav"},
    {"CASTELO.EXE", "MZ programa"},
};

}  // namespace

class TestUpperCaseRoundTrip : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void sameFolderBack();

  private:
    StandIn server_;
    QTemporaryDir appDir_;
    ScopedProcessSettings settings_;
};

void TestUpperCaseRoundTrip::initTestCase() {
    QVERIFY2(server_.start(), qPrintable(server_.error()));
    QVERIFY2(server_.addAccount("ana", "s3gredo", "Ana Maria", "ana@example.test"),
             qPrintable(server_.error()));
    QVERIFY2(server_.addAdventure("cast", "CASTELO", "ana"), qPrintable(server_.error()));
    settings_.setSiteRoot(server_.siteRoot());
}

void TestUpperCaseRoundTrip::sameFolderBack() {
    const QString folder = appDir_.path() + QStringLiteral("/CASTELO/");
    QVERIFY(QDir().mkpath(folder));
    for (auto it = kFiles.begin(); it != kFiles.end(); ++it) {
        QFile file(folder + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(it.value()), it.value().size());
    }

    RecordingFrontEnd form;
    Session session(form, form);
    SessionState& state = session.state();
    state.AppDir = appDir_.path() + QLatin1Char('/');
    form.inputs[Input::Login] = "ana";
    form.inputs[Input::Password] = "s3gredo";
    session.logIn();
    QCOMPARE(form.status, QStringLiteral("Seus dados e seus adventures integrados!"));
    QVERIFY2(state.catalogue.contains(QStringLiteral("CASTELO|cast")),
             qPrintable(state.catalogue.join(", ")));
    form.picked = QStringLiteral("CASTELO|cast");

    session.chooseFolder(QStringLiteral("CASTELO"));
    QCOMPARE(state.localName, std::optional<QString>(QStringLiteral("CASTELO")));
    session.countLocal();
    const QHash<FileKind, int> counts = state.localCounts;
    QCOMPARE(counts[FileKind::Scripts], 2);
    QCOMPARE(counts[FileKind::Objects], 1);
    QCOMPARE(counts[FileKind::Pictures], 2);
    QCOMPARE(counts[FileKind::Sounds], 1);

    session.selectServerAdventure();
    session.upload();
    QCOMPARE(form.status, QStringLiteral("Upload completo."));
    // Media marks count only in lower case, so the service side counts the texts alone.
    session.selectServerAdventure();
    QCOMPARE(state.ServerTotal, 3);

    form.gaugeSteps = 0;
    session.download();
    QCOMPARE(form.status, QStringLiteral("Download completo."));
    QCOMPARE(form.gaugeSteps, state.LocalTotal + 1);

    // The very same names, each whole, and nothing beside them.
    QCOMPARE(filesIn(folder), QStringList(kFiles.keys()));
    for (auto it = kFiles.begin(); it != kFiles.end(); ++it) {
        QCOMPARE(readWholeFile(folder + it.key()), it.value());
    }
    session.countLocal();
    QCOMPARE(state.localCounts, counts);
}

QTEST_GUILESS_MAIN(TestUpperCaseRoundTrip)
#include "tst_uppercase_roundtrip.moc"
