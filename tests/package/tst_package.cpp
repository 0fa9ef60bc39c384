#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The Debian packages as a user gets them: built with cpack, unpacked with dpkg -x into a
// root of their own, their files, dependencies and metadata checked, and the window program
// started from there on a Velmora folder of its own.
class TestPackage : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void fileList_data();
    void fileList();
    void iconsHaveTheirSizes();
    void dependencies_data();
    void dependencies();
    void desktopEntryValidates();
    void metadataValidates();
    void lintianAcceptsThem();
    void windowOpensOnTheVelmoraFolder();

  private:
    QString deb(const QString& package) const;
    QString root(const QString& package) const;

    QTemporaryDir work_;
};

namespace {

const QString kAppId = QStringLiteral("org.velmora.integrador");
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Run {
    int exitCode = -1;
    QString output;  // stdout and stderr together
};

// Runs a program to its end, or kills it after the time-out.
Run run(const QString& program, const QStringList& arguments, int timeoutMs = 120'000,
        const QString& workingDir = QString()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty()) {
        process.setWorkingDirectory(workingDir);
    }
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(30'000)) {
        result.output = program + QStringLiteral(": ") + process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(10'000);
        result.output = program + QStringLiteral(": timed out\n");
    }
    result.output += QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    return result;
}

// Every file and link under a folder, relative to it, sorted; with sizes when asked.
QStringList tree(const QString& folder, bool withSizes = false) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QString entry = QDir(folder).relativeFilePath(it.filePath());
        if (withSizes) {
            entry += QStringLiteral(" %1").arg(it.fileInfo().size());
        }
        files << entry;
    }
    files.sort();
    return files;
}

QStringList dependencyNames(const QString& depends) {
    QStringList names;
    for (const QString& item : depends.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        names << item.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return names;
}

// The display number Xvfb prints with -displayfd 1, or -1.
int displayOf(QProcess& xvfb) {
    QByteArray printed;
    const QDeadlineTimer deadline(30'000);
    while (!printed.contains('\n') && !deadline.hasExpired() && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        printed += xvfb.readAllStandardOutput();
    }
    bool ok = false;
    const int number = printed.trimmed().toInt(&ok);
    return ok ? number : -1;
}

}  // namespace

QString TestPackage::deb(const QString& package) const {
    const QDir out(work_.filePath(QStringLiteral("out")));
    const QStringList found = out.entryList({package + QStringLiteral("_*.deb")});
    return found.size() == 1 ? out.filePath(found.first()) : QString();
}

QString TestPackage::root(const QString& package) const {
    return work_.filePath(QStringLiteral("root-") + package);
}

void TestPackage::initTestCase() {
    QVERIFY(work_.isValid());
    const Run cpack = run(QStringLiteral(CPACK_COMMAND),
                          {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"),
                           work_.filePath(QStringLiteral("out"))},
                          600'000, QStringLiteral(BUILD_DIR));
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList debs =
        QDir(work_.filePath(QStringLiteral("out"))).entryList({QStringLiteral("*.deb")});
    QCOMPARE(debs.size(), 2);
    for (const QString& package :
         {QStringLiteral("integrador"), QStringLiteral("trevanda-server")}) {
        QVERIFY2(!deb(package).isEmpty(), qPrintable(debs.join(QLatin1Char(' '))));
        const Run unpack =
            run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb(package), root(package)});
        QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
    }
}

void TestPackage::fileList_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("files");

    QStringList app{QStringLiteral("usr/bin/integrador"),
                    QStringLiteral("usr/share/applications/%1.desktop").arg(kAppId),
                    QStringLiteral("usr/share/doc/integrador/changelog.Debian.gz"),
                    QStringLiteral("usr/share/doc/integrador/copyright"),
                    QStringLiteral("usr/share/man/man1/integrador.1.gz"),
                    QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(kAppId)};
    for (const int size : kIconSizes) {
        app << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
    }
    if (WITH_CLI) {
        app << QStringLiteral("usr/bin/integrador-cli");
    }
    if (WITH_CLI_MAN) {
        app << QStringLiteral("usr/share/man/man1/integrador-cli.1.gz");
    }
    app.sort();
    QTest::newRow("integrador") << "integrador" << app;

    QStringList server{QStringLiteral("usr/bin/trevanda-server"),
                       QStringLiteral("usr/lib/systemd/user/trevanda-server.service"),
                       QStringLiteral("usr/share/doc/trevanda-server/changelog.Debian.gz"),
                       QStringLiteral("usr/share/doc/trevanda-server/copyright"),
                       QStringLiteral("usr/share/man/man1/trevanda-server.1.gz")};
    server.sort();
    QTest::newRow("trevanda-server") << "trevanda-server" << server;
}

void TestPackage::fileList() {
    QFETCH(QString, package);
    QFETCH(QStringList, files);
    QCOMPARE(tree(root(package)), files);
    for (const QString& file : files) {
        if (file.startsWith(QLatin1String("usr/bin/"))) {
            QVERIFY2(QFileInfo(root(package) + QLatin1Char('/') + file).isExecutable(),
                     qPrintable(file));
        }
    }
}

void TestPackage::iconsHaveTheirSizes() {
    for (const int size : kIconSizes) {
        const QString file =
            root(QStringLiteral("integrador")) +
            QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
        const QImage icon(file);
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
    }
}

void TestPackage::dependencies_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("needed");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("integrador") << "integrador"
                                << QStringList{"libc6", "libqt6core6", "libqt6widgets6",
                                               "libsodium23", "libstdc++6"}
                                << QStringList{"libsqlite3-0", "trevanda-server"};
    QTest::newRow("trevanda-server")
        << "trevanda-server" << QStringList{"libc6", "libqt6core6", "libsodium23", "libsqlite3-0"}
        << QStringList{"libqt6gui6", "libqt6widgets6", "libqt6network6", "integrador"};
}

void TestPackage::dependencies() {
    QFETCH(QString, package);
    QFETCH(QStringList, needed);
    QFETCH(QStringList, absent);
    const Run field = run(QStringLiteral("dpkg-deb"),
                          {QStringLiteral("-f"), deb(package), QStringLiteral("Depends")});
    QCOMPARE(field.exitCode, 0);
    // Every dependency comes from dpkg-shlibdeps, so each carries a least version.
    const QRegularExpression shape(QStringLiteral(R"(^[a-z0-9.+-]+ \(>= [^)]+\)$)"));
    const QStringList items = field.output.trimmed().split(QStringLiteral(", "));
    for (const QString& item : items) {
        QVERIFY2(shape.match(item).hasMatch(), qPrintable(field.output));
    }
    const QStringList names = dependencyNames(field.output);
    for (const QString& name : needed) {
        QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" in ") + field.output));
    }
    for (const QString& name : absent) {
        QVERIFY2(!names.contains(name), qPrintable(name + QStringLiteral(" in ") + field.output));
    }
}

void TestPackage::desktopEntryValidates() {
    const Run check = run(QStringLiteral("desktop-file-validate"),
                          {root(QStringLiteral("integrador")) +
                           QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId)});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    QVERIFY2(check.output.trimmed().isEmpty(), qPrintable(check.output));
}

void TestPackage::metadataValidates() {
    // The whole tree: the metadata, and the desktop entry it names as its launchable.
    const Run check = run(QStringLiteral("appstreamcli"),
                          {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                           QStringLiteral("--pedantic"), root(QStringLiteral("integrador"))});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    QVERIFY2(!check.output.contains(QRegularExpression(QStringLiteral("^[EWIP]: "),
                                                       QRegularExpression::MultilineOption)),
             qPrintable(check.output));
}

void TestPackage::lintianAcceptsThem() {
    const Run check = run(
        QStringLiteral("lintian"),
        {QStringLiteral("--pedantic"), QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
         QStringLiteral("--suppress-tags-from-file"), QStringLiteral(LINTIAN_LEFT),
         deb(QStringLiteral("integrador")), deb(QStringLiteral("trevanda-server"))},
        600'000);
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

void TestPackage::windowOpensOnTheVelmoraFolder() {
    QTemporaryDir home;
    QTemporaryDir velmora;
    QVERIFY(home.isValid() && velmora.isValid());
    const QString packageRoot = root(QStringLiteral("integrador"));
    const QStringList before = tree(packageRoot, true);

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    QVERIFY2(xvfb.waitForStarted(30'000), qPrintable(xvfb.errorString()));
    const int display = displayOf(xvfb);
    QVERIFY2(display >= 0, xvfb.readAllStandardError().constData());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.remove(QStringLiteral("VELMORA_DIR"));
    env.remove(QStringLiteral("TREVANDA_SITE_ROOT"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setWorkingDirectory(home.path());
    program.start(packageRoot + QStringLiteral("/usr/bin/integrador"),
                  {QStringLiteral("--velmora"), velmora.path()});
    QVERIFY2(program.waitForStarted(30'000), qPrintable(program.errorString()));

    // The window is up: xdotool finds it by the program's process id.
    auto xdotool = [&](const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10'000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    };
    QString window;
    QTRY_VERIFY2_WITH_TIMEOUT(
        program.state() == QProcess::Running &&
            !(window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(program.processId())}))
                 .isEmpty(),
        qPrintable(QString::fromLocal8Bit(program.readAll())), 60'000);
    window = window.section(QLatin1Char('\n'), 0, 0);
    const QString settings = velmora.filePath(QStringLiteral("integrador.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settings), 30'000);

    // Closed with its own close button (30 x 22 at 832,6), so its end step runs too.
    const QString geometry =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    const QRegularExpressionMatch x =
        QRegularExpression(QStringLiteral("X=(-?\\d+)")).match(geometry);
    const QRegularExpressionMatch y =
        QRegularExpression(QStringLiteral("Y=(-?\\d+)")).match(geometry);
    QVERIFY2(x.hasMatch() && y.hasMatch(), qPrintable(geometry));
    xdotool({QStringLiteral("mousemove"), QString::number(x.captured(1).toInt() + 847),
             QString::number(y.captured(1).toInt() + 17), QStringLiteral("click"),
             QStringLiteral("1")});
    QVERIFY2(program.waitForFinished(60'000), "the close button did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // The settings file, ten empty lines, is the only thing in the Velmora folder; nothing was
    // written beside the program, and a folder given by --velmora is not remembered.
    QFile written(settings);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("\r\n").repeated(10));
    QCOMPARE(tree(velmora.path()), QStringList{QStringLiteral("integrador.ini")});
    QCOMPARE(tree(packageRoot, true), before);
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral(".config/integrador/velmora-folder"))));

    xvfb.terminate();
    QVERIFY(xvfb.waitForFinished(30'000));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
