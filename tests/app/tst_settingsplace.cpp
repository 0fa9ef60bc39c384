#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/AppPaths.h"
#include "app/ProgramFile.h"
#include "app/TForm1.h"
#include "app/VelmoraFolder.h"

// Where the window keeps its settings file, with the platform's program name and install
// mark as the program takes them: beside a copy of the program in a Velmora folder, and in the
// Velmora folder when the program was installed, with nothing written where it is installed.
// Every folder is writable here, as Program Files can seem to be under Wine.
class TestSettingsPlace : public QObject {
    Q_OBJECT
  private slots:
    void settingsFileGoesWhereTheProgramTakesItsFolder_data();
    void settingsFileGoesWhereTheProgramTakesItsFolder();
};

void TestSettingsPlace::settingsFileGoesWhereTheProgramTakesItsFolder_data() {
    QTest::addColumn<bool>("marked");  // the installer's mark beside the program
    QTest::addColumn<bool>("inVelmora");

    // Only where the installer leaves a mark does it tell an installed program.
    const bool markCounts = !installMarkName().isEmpty();
    QTest::newRow("copy in a Velmora folder") << false << false;
    QTest::newRow("installed") << true << markCounts;
}

void TestSettingsPlace::settingsFileGoesWhereTheProgramTakesItsFolder() {
    QFETCH(bool, marked);
    QFETCH(bool, inVelmora);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkpath(QStringLiteral("prog")));
    QVERIFY(dir.mkpath(QStringLiteral("V")));
    const QString mark = QStringLiteral("installed.mark");
    if (marked) {
        QFile file(dir.filePath(QStringLiteral("prog/") + mark));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    VelmoraSources sources;
    sources.programPath = dir.filePath(QStringLiteral("prog/") + programFileName());
    sources.arguments = QStringList{sources.programPath};
    sources.installMark = installMarkName();
    sources.copyName = programFileName();
    sources.variable = dir.filePath(QStringLiteral("V"));
    sources.rememberedFile = dir.filePath(QStringLiteral("config/velmora-folder"));
    sources.writable = [](const QString&) { return true; };
    sources.askFolder = []() -> std::optional<QString> { return std::nullopt; };
    const VelmoraChoice choice = chooseVelmoraFolder(sources);
    QCOMPARE(choice.outcome, VelmoraChoice::Outcome::Chosen);

    QStringList errors;
    {
        TForm1Options options;
        options.keyPath = dir.filePath(QStringLiteral("config/password.key"));
        options.showError = [&errors](const QString& text) { errors << text; };
        options.quit = [] {};
        TForm1 form(choice.programPath, options);
    }
    QCOMPARE(errors, QStringList());

    const QString settingsName = appNameOf(programFileName()) + QStringLiteral(".ini");
    const QString folder = dir.filePath(inVelmora ? QStringLiteral("V") : QStringLiteral("prog"));
    QFile settings(folder + QLatin1Char('/') + settingsName);
    QVERIFY2(settings.open(QIODevice::ReadOnly), qPrintable(settings.fileName()));
    QCOMPARE(settings.readAll(), QByteArray("\r\n").repeated(10));
    // The exact name, as the directory lists it: a Windows file system finds it in any case.
    QVERIFY(QDir(folder).entryList(QDir::Files).contains(settingsName));

    QStringList inProgram = QDir(dir.filePath(QStringLiteral("prog")))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    inProgram.removeOne(mark);
    QCOMPARE(inProgram, inVelmora ? QStringList() : QStringList{settingsName});
}

QTEST_MAIN(TestSettingsPlace)
#include "tst_settingsplace.moc"
