/*
 * Builds the packages once and then looks at them from several sides: their contents, their
 * control fields, outside validators and the program running. initTestCase() fills the work
 * folder, and the later tests reach it through deb() for the archives and root() for the unpacked
 * trees, so nothing runs without a good build. Outside tools mostly go through run(), which folds
 * each way of failing into one result. The window tests start a VirtualScreen, put its name into
 * programEnvironment() and pass that to startAndFindWindow(). The installing test records in
 * installed_ what cleanupTestCase() may still have to remove.
 */
#include <unistd.h>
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
// started from there on a Velmora folder of its own. Run as root on a machine where they are
// not installed, they are also installed for real with dpkg -i, the installed window is
// started as root, and they are removed again.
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
    void optionsAnswerWithoutAWindow_data();
    void optionsAnswerWithoutAWindow();
    void installedAsRootAsksAndLeavesNothing();
    void cleanupTestCase();

  private:
    QString deb(const QString& package) const;
    QString root(const QString& package) const;

    // Holds the built archives in out and one unpacked tree per package in root-<package>; all of
    // it is deleted with the test object.
    QTemporaryDir work_;
    bool installed_ = false;  // this test installed the packages and must remove them
};

namespace {

// The desktop entry, the metainfo file and the icons are all named after this id.
const QString kAppId = QStringLiteral("org.velmora.integrador");
const QString kDialogTitle = QStringLiteral("Escolha a pasta do Velmora (onde ficam as aventuras)");
// Used both for the expected file list and for the check of the images, so a size added to the
// package must be added here too.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The exit code stays -1 when the program did not start, crashed or was killed, so a caller that
// wants success needs to compare with 0 only.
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
    // A tool missing from the machine ends here, and its name goes into the output so that the
    // failed check shows what to install.
    if (!process.waitForStarted(30'000)) {
        result.output = program + QStringLiteral(": ") + process.errorString();
        return result;
    }
    // A killed process does not count as a normal exit, so the code stays -1 below. What it
    // printed before that is still added after the time-out note.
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
    // Folders are not listed, so an empty one goes unnoticed; entries() lists them. The System
    // flag brings in links whose target is missing.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QString entry = QDir(folder).relativeFilePath(it.filePath());
        // With sizes, comparing two lists shows files added, removed or changed in length, though
        // not a change that keeps the length.
        if (withSizes) {
            entry += QStringLiteral(" %1").arg(it.fileInfo().size());
        }
        files << entry;
    }
    // The iterator promises no order; sorting lets lists be compared item by item.
    files.sort();
    return files;
}

// Takes the first word of each item: "a (>= 1), b (= 2)" gives a and b.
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
    // Waits for the line break because the number may come in pieces: without it, display 12 could
    // be read as 1. It also stops when Xvfb ends early.
    while (!printed.contains('\n') && !deadline.hasExpired() && xvfb.state() == QProcess::Running) {
        // At least 1 ms, in case the deadline runs out between the loop's test and this call.
        xvfb.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        printed += xvfb.readAllStandardOutput();
    }
    bool ok = false;
    // Empty output is not a number either, so a server that printed nothing gives -1.
    const int number = printed.trimmed().toInt(&ok);
    return ok ? number : -1;
}

// Every file, link and folder under a folder, relative to it.
QStringList entries(const QString& folder) {
    // Unlike tree() this includes folders, since installing creates those too and removing must
    // take them away again.
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << QDir(folder).relativeFilePath(it.next());
    }
    return found;
}

// The path comes without a leading slash, as entries() gives it. exists() follows links, so a link
// with a missing target is seen only by isSymLink().
bool existsOnSystem(const QString& path) {
    const QFileInfo info(QLatin1Char('/') + path);
    return info.exists() || info.isSymLink();
}

// dpkg takes one lock for the whole system: another apt or dpkg run is waited for, a while.
Run dpkg(const QStringList& arguments) {
    const QDeadlineTimer deadline(300'000);
    Run result;
    // Only a failure that mentions a lock is tried again, every two seconds; success or another
    // failure returns at once. The deadline is looked at between runs, so the last run may go past
    // it, and its result is what the caller gets.
    do {
        result = run(QStringLiteral("dpkg"), arguments, 300'000);
        if (result.exitCode == 0 || !result.output.contains(QLatin1String("lock"))) {
            return result;
        }
        QTest::qWait(2000);
    } while (!deadline.hasExpired());
    return result;
}

bool isInstalled(const QString& package) {
    const Run query = run(QStringLiteral("dpkg-query"),
                          {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), package});
    // The status of an installed package reads "install ok installed". One removed with its
    // configuration kept reads "deinstall ok config-files" and does not count; for an unknown
    // package dpkg-query fails.
    return query.exitCode == 0 && query.output.contains(QLatin1String("ok installed"));
}

// A display of its own for the window: Xvfb, stopped when this goes.
struct VirtualScreen {
    QProcess xvfb;
    QString name;

    // With -displayfd Xvfb picks a free display number itself and prints it, so other servers on
    // the machine are not in the way. On failure the name is not usable, so check the result
    // first.
    bool start() {
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(30'000)) {
            return false;
        }
        const int display = displayOf(xvfb);
        name = QStringLiteral(":%1").arg(display);
        return display >= 0;
    }

    // Asks Xvfb to end and waits, so it can clean up after itself; the QProcess destructor would
    // kill it.
    ~VirtualScreen() {
        xvfb.terminate();
        xvfb.waitForFinished(30'000);
    }
};

// The program's environment: a home of its own on the display, no Velmora folder set.
QProcessEnvironment programEnvironment(const QString& display, const QString& home) {
    // Starts from the machine's environment to keep things such as PATH, then overrides what could
    // change the outcome.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    // Set besides HOME because an inherited XDG_CONFIG_HOME would take precedence and lead to the
    // real user's settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // A value left in the tester's shell must not choose the folder or the service address for the
    // program.
    env.remove(QStringLiteral("VELMORA_DIR"));
    env.remove(QStringLiteral("TREVANDA_SITE_ROOT"));
    return env;
}

// Returns what the tool printed and drops its exit code: a search that finds nothing and a tool
// that will not start both give an empty text.
QString xdotool(const QProcessEnvironment& env, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10'000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Starts the program from `home` and waits for its first visible window: its id, or empty when
// none showed within a minute or the program ended first.
QString startAndFindWindow(QProcess& program, const QProcessEnvironment& env, const QString& home,
                           const QString& path, const QStringList& arguments) {
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setWorkingDirectory(home);
    program.start(path, arguments);
    if (!program.waitForStarted(30'000)) {
        return {};
    }
    const QDeadlineTimer deadline(60'000);
    // A window takes a while to show, so the search is repeated every 200 ms; a program that has
    // ended stops it early.
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        const QString found =
            xdotool(env, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(program.processId())});
        if (!found.isEmpty()) {
            // xdotool prints one id per line when several windows match; the first is taken.
            return found.section(QLatin1Char('\n'), 0, 0);
        }
        QTest::qWait(200);
    }
    return {};
}

}  // namespace

// The underscore ends the package name in a Debian file name, so the pattern for integrador does
// not match integrador-cli_*.deb. None or more than one match gives an empty path, which
// initTestCase() reports.
QString TestPackage::deb(const QString& package) const {
    const QDir out(work_.filePath(QStringLiteral("out")));
    const QStringList found = out.entryList({package + QStringLiteral("_*.deb")});
    return found.size() == 1 ? out.filePath(found.first()) : QString();
}

QString TestPackage::root(const QString& package) const {
    return work_.filePath(QStringLiteral("root-") + package);
}

// When a check fails here, Qt Test runs none of the test functions, so they can rely on every
// archive and tree being there.
void TestPackage::initTestCase() {
    QVERIFY(work_.isValid());
    // Runs in the build folder, where cpack looks for its configuration by default; -B sends the
    // results to the work folder.
    const Run cpack = run(QStringLiteral(CPACK_COMMAND),
                          {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"),
                           work_.filePath(QStringLiteral("out"))},
                          600'000, QStringLiteral(BUILD_DIR));
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList debs =
        QDir(work_.filePath(QStringLiteral("out"))).entryList({QStringLiteral("*.deb")});
    QStringList packages{QStringLiteral("integrador"), QStringLiteral("trevanda-server")};
    if (WITH_CLI) {
        packages << QStringLiteral("integrador-cli");
    }
    // The count catches a package too many, the loop below one that is missing or has another
    // name.
    QCOMPARE(debs.size(), packages.size());
    for (const QString& package : packages) {
        QVERIFY2(!deb(package).isEmpty(), qPrintable(debs.join(QLatin1Char(' '))));
        // dpkg -x only unpacks: no maintainer script runs, the package database is untouched and
        // root is not needed.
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
        // One argument fills both %1, so 48 gives usr/share/icons/hicolor/48x48/apps/ followed by
        // the id and .png.
        app << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
    }
    // Sorted the same way as the result of tree(), against which fileList() compares it.
    app.sort();
    QTest::newRow("integrador") << "integrador" << app;

    if (WITH_CLI) {
        QStringList cli{QStringLiteral("usr/bin/integrador-cli"),
                        QStringLiteral("usr/share/doc/integrador-cli/changelog.Debian.gz"),
                        QStringLiteral("usr/share/doc/integrador-cli/copyright")};
        if (WITH_CLI_MAN) {
            cli << QStringLiteral("usr/share/man/man1/integrador-cli.1.gz");
        }
        cli.sort();
        QTest::newRow("integrador-cli") << "integrador-cli" << cli;
    }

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
    // The lists must be equal, so a file that slipped into a package fails as much as one left
    // out. A newly packaged file needs its line in the data above.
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
        // An icon that cannot be read gives a null image of size 0 x 0 and fails here as well.
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
    }
}

// Names in "needed" must be among the dependencies and names in "absent" must not; others may
// appear. "recommends" is the whole field, and empty means there is none.
void TestPackage::dependencies_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("needed");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("recommends");
    QStringList app{"libc6",      "libqt6core6", "libqt6widgets6",       "libsodium23",
                    "libstdc++6", "libqt6gui6",  "qt6-translations-l10n"};
    if (WITH_CLI) {
        app << QStringLiteral("integrador-cli");
    }
    QTest::newRow("integrador") << "integrador" << app
                                << QStringList{"libsqlite3-0", "trevanda-server"} << "xdg-utils";
    if (WITH_CLI) {
        // Qt Core and what the core library links; never the window's toolkit or fonts.
        QTest::newRow("integrador-cli")
            << "integrador-cli" << QStringList{"libc6", "libqt6core6", "libsodium23", "libstdc++6"}
            << QStringList{"libqt6gui6",     "libqt6widgets6",        "libfontconfig1",
                           "libsqlite3-0",   "qt6-translations-l10n", "integrador",
                           "trevanda-server"}
            << "";
    }
    QTest::newRow("trevanda-server")
        << "trevanda-server" << QStringList{"libc6", "libqt6core6", "libsodium23", "libsqlite3-0"}
        << QStringList{"libqt6gui6", "libqt6widgets6", "libqt6network6", "integrador"} << "";
}

void TestPackage::dependencies() {
    QFETCH(QString, package);
    QFETCH(QStringList, needed);
    QFETCH(QStringList, absent);
    QFETCH(QString, recommends);
    const Run field = run(QStringLiteral("dpkg-deb"),
                          {QStringLiteral("-f"), deb(package), QStringLiteral("Depends")});
    QCOMPARE(field.exitCode, 0);
    // Every dependency carries a version: dpkg-shlibdeps gives least ones, the packages of this
    // build need each other's exact one.
    const QRegularExpression shape(QStringLiteral(R"(^[a-z0-9.+-]+ \((>=|=) [^)]+\)$)"));
    const QStringList items = field.output.trimmed().split(QStringLiteral(", "));
    for (const QString& item : items) {
        // "a (>= 1)" passes, while a bare "a" fails, and so does a choice such as "a | b (>= 1)",
        // because the name part allows no space.
        QVERIFY2(shape.match(item).hasMatch(), qPrintable(field.output));
    }
    const QStringList names = dependencyNames(field.output);
    for (const QString& name : needed) {
        QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" in ") + field.output));
    }
    for (const QString& name : absent) {
        QVERIFY2(!names.contains(name), qPrintable(name + QStringLiteral(" in ") + field.output));
    }
    // Holds for whichever package depends on the command-line one. The -1 is the Debian revision
    // after the project version: version 2.0 must be asked for as "(= 2.0-1)".
    if (names.contains(QStringLiteral("integrador-cli"))) {
        QVERIFY2(
            field.output.contains(
                QStringLiteral("integrador-cli (= %1-1)").arg(QStringLiteral(PROJECT_VERSION))),
            qPrintable(field.output));
    }
    const Run recommended = run(QStringLiteral("dpkg-deb"),
                                {QStringLiteral("-f"), deb(package), QStringLiteral("Recommends")});
    QCOMPARE(recommended.output.trimmed(), recommends);
}

void TestPackage::desktopEntryValidates() {
    const Run check = run(QStringLiteral("desktop-file-validate"),
                          {root(QStringLiteral("integrador")) +
                           QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId)});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    // The validator can print warnings or hints and still exit with 0, so its silence is asked for
    // too.
    QVERIFY2(check.output.trimmed().isEmpty(), qPrintable(check.output));
}

void TestPackage::metadataValidates() {
    // The whole tree: the metadata, and the desktop entry it names as its launchable.
    const Run check = run(QStringLiteral("appstreamcli"),
                          {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                           QStringLiteral("--pedantic"), root(QStringLiteral("integrador"))});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    // Looks for lines that begin with a severity letter and a colon, which can come with exit code
    // 0. The multiline option makes ^ match at every line, not just at the start of the output.
    QVERIFY2(!check.output.contains(QRegularExpression(QStringLiteral("^[EWIP]: "),
                                                       QRegularExpression::MultilineOption)),
             qPrintable(check.output));
}

void TestPackage::lintianAcceptsThem() {
    // Pedantic remarks are shown, but only errors and warnings fail the check; tags listed in the
    // LINTIAN_LEFT file are left out altogether.
    QStringList arguments{
        QStringLiteral("--pedantic"),          QStringLiteral("--fail-on"),
        QStringLiteral("error,warning"),       QStringLiteral("--suppress-tags-from-file"),
        QStringLiteral(LINTIAN_LEFT),          deb(QStringLiteral("integrador")),
        deb(QStringLiteral("trevanda-server"))};
    if (WITH_CLI) {
        arguments << deb(QStringLiteral("integrador-cli"));
    }
    const Run check = run(QStringLiteral("lintian"), arguments, 600'000);
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

void TestPackage::windowOpensOnTheVelmoraFolder() {
    // Home and Velmora folder are kept apart so that the end of the test can tell which of them
    // was written to.
    QTemporaryDir home;
    QTemporaryDir velmora;
    QVERIFY(home.isValid() && velmora.isValid());
    const QString packageRoot = root(QStringLiteral("integrador"));
    // Taken before the program starts, sizes included, to show at the end that it left its own
    // tree alone.
    const QStringList before = tree(packageRoot, true);

    VirtualScreen display;
    QVERIFY2(display.start(), display.xvfb.readAllStandardError().constData());
    const QProcessEnvironment env = programEnvironment(display.name, home.path());

    // Declared after the display so that it is destroyed first: if a check fails, the program is
    // gone before its X server is.
    QProcess program;
    // The window is up: xdotool finds it by the program's process id.
    const QString window = startAndFindWindow(program, env, home.path(),
                                              packageRoot + QStringLiteral("/usr/bin/integrador"),
                                              {QStringLiteral("--velmora"), velmora.path()});
    QVERIFY2(!window.isEmpty(), qPrintable(program.errorString() + QLatin1Char('\n') +
                                           QString::fromLocal8Bit(program.readAll())));
    const QString settings = velmora.filePath(QStringLiteral("integrador.ini"));
    // The window can be up before the file is written, so this polls. Once the file exists the
    // start is far enough along to read the working folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settings), 30'000);
    // Started from the home folder, it works in the Velmora folder: the folder list starts there.
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(program.processId())).symLinkTarget(),
             QFileInfo(velmora.path()).canonicalFilePath());

    // Closed with its own close button (30 x 22 at 832,6), so its end step runs too.
    const QString geometry =
        xdotool(env, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    // The minus sign is allowed because a window can lie partly off the screen to the left or the
    // top.
    const QRegularExpressionMatch x =
        QRegularExpression(QStringLiteral("X=(-?\\d+)")).match(geometry);
    const QRegularExpressionMatch y =
        QRegularExpression(QStringLiteral("Y=(-?\\d+)")).match(geometry);
    QVERIFY2(x.hasMatch() && y.hasMatch(), qPrintable(geometry));
    // Aims at the middle of the button: 832 + 30 / 2 = 847 and 6 + 22 / 2 = 17 from the window's
    // corner. With the window at 100,50 the click lands at 947,67.
    xdotool(env, {QStringLiteral("mousemove"), QString::number(x.captured(1).toInt() + 847),
                  QString::number(y.captured(1).toInt() + 17), QStringLiteral("click"),
                  QStringLiteral("1")});
    QVERIFY2(program.waitForFinished(60'000), "the close button did not end the program");
    // Asked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // The settings file, ten empty lines, is the only thing in the Velmora folder; nothing was
    // written beside the program, and a folder given by --velmora is not remembered.
    QFile written(settings);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("\r\n").repeated(10));
    QCOMPARE(tree(velmora.path()), QStringList{QStringLiteral("integrador.ini")});
    // Fails if the program created, removed or resized a file in its own tree.
    QCOMPARE(tree(packageRoot, true), before);
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral(".config/integrador/velmora-folder"))));
}

// Rows with exit code 0 describe standard output, rows with 2 standard error. An empty text in
// either column asks nothing of that stream.
void TestPackage::optionsAnswerWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // what standard output starts with
    QTest::addColumn<QString>("err");  // a part of standard error

    const QString version = QStringLiteral("integrador %1\n").arg(QStringLiteral(PROJECT_VERSION));
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Uso: integrador [opções]"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Uso: integrador [opções]"
                        << "";
    // Help is answered although the folder before it does not exist, so the folder must not be
    // checked first.
    QTest::newRow("--help after a folder")
        << QStringList{"--velmora", "/nowhere", "--help"} << 0 << "Uso: integrador"
        << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "integrador: opção desconhecida: bogus";
    // The options before it are valid, so the whole line has to be read before anything starts.
    // The message names the option without its dash.
    QTest::newRow("unknown after a good one")
        << QStringList{"--site-root", "http://127.0.0.1:1/", "-x"} << 2 << ""
        << "opção desconhecida: x";
    QTest::newRow("--velmora without a folder") << QStringList{"--velmora"} << 2 << ""
                                                << "falta o valor depois de --velmora";
    QTest::newRow("an argument") << QStringList{"pasta"} << 2 << ""
                                 << "argumento inesperado: pasta";
}

// No display is set and the platform is X11: had the program tried to open anything, it
// would have failed instead.
void TestPackage::optionsAnswerWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = programEnvironment(QString(), home.path());
    // programEnvironment() has set DISPLAY to an empty text; it is removed so that the variable is
    // really absent.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(root(QStringLiteral("integrador")) + QStringLiteral("/usr/bin/integrador"),
                  arguments);
    // Also covers the start: a program that cannot be started makes this return false.
    QVERIFY(program.waitForFinished(30'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
    // Both streams go into the message, since a wrong exit code is seldom clear without them.
    QVERIFY2(program.exitCode() == exitCode, qPrintable(stdOut + stdErr));
    QVERIFY2(stdOut.left(out.size()) == out, qPrintable(stdOut));
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    // An empty "out" matches any output above, so this is what makes sure that an error leaves
    // standard output clean for scripts.
    if (exitCode != 0) {
        QCOMPARE(stdOut, QString());
    }
    // Answering an option must not leave a settings file in the home folder.
    QCOMPARE(tree(home.path()), QStringList());
}

void TestPackage::installedAsRootAsksAndLeavesNothing() {
    if (::geteuid() != 0) {
        QSKIP("installing the packages for real needs root");
    }
    QStringList packages{QStringLiteral("integrador"), QStringLiteral("trevanda-server")};
    if (WITH_CLI) {
        packages.prepend(QStringLiteral("integrador-cli"));
    }
    // Someone's real installation is never replaced nor removed by a test.
    QStringList ours;
    for (const QString& package : packages) {
        if (isInstalled(package)) {
            QSKIP(qPrintable(package + QStringLiteral(" is installed on this machine")));
        }
        // Entries already on the system, such as usr/bin, belong to others and are left out. This
        // must run before the install, after which every entry would exist and the list would be
        // empty.
        for (const QString& entry : entries(root(package))) {
            if (!existsOnSystem(entry)) {
                ours << entry;
            }
        }
    }
    // Guards the loops below: with an empty list they would pass without checking anything.
    QVERIFY(ours.contains(QStringLiteral("usr/bin/integrador")));

    QStringList debs;
    for (const QString& package : packages) {
        debs << deb(package);
    }
    // Set before dpkg runs, because an install that fails halfway can leave packages behind, and
    // cleanupTestCase() must then remove them.
    installed_ = true;
    // All archives go into one call, so that the packages can satisfy each other's dependencies.
    const Run install = dpkg(QStringList{QStringLiteral("-i")} + debs);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    for (const QString& entry : ours) {
        QVERIFY2(existsOnSystem(entry), qPrintable(entry));
    }

    // As root, /usr/bin is writable; with no Velmora folder set the program still asks for one.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Remembered so that a file the program drops beside itself shows up after it has ended.
    const QStringList usrBinBefore = QDir(QStringLiteral("/usr/bin")).entryList(QDir::AllEntries);
    VirtualScreen display;
    QVERIFY2(display.start(), display.xvfb.readAllStandardError().constData());
    const QProcessEnvironment env = programEnvironment(display.name, home.path());
    QProcess program;
    const QString dialog = startAndFindWindow(program, env, home.path(),
                                              QStringLiteral("/usr/bin/integrador"), QStringList());
    QVERIFY2(!dialog.isEmpty(), qPrintable(program.errorString() + QLatin1Char('\n') +
                                           QString::fromLocal8Bit(program.readAll())));
    // The folder dialog, titled in Portuguese, and no other window.
    QCOMPARE(xdotool(env, {QStringLiteral("getwindowname"), dialog}), kDialogTitle);
    // Cancelled: the program ends without a window and says why.
    xdotool(env,
            {QStringLiteral("key"), QStringLiteral("--window"), dialog, QStringLiteral("Escape")});
    QVERIFY2(program.waitForFinished(60'000), "the program did not end when the dialog closed");
    // 1 sets a cancelled dialog apart from a normal end, 0, and from a wrong command line, 2.
    QCOMPARE(program.exitCode(), 1);
    // The channels are merged in startAndFindWindow(), so this finds the message on either stream.
    QVERIFY(QString::fromLocal8Bit(program.readAll()).contains(QLatin1String("nenhuma pasta")));
    QCOMPARE(QDir(QStringLiteral("/usr/bin")).entryList(QDir::AllEntries), usrBinBefore);
    for (const QString& name : {QStringLiteral("integrador.ini"), QStringLiteral("integr.ini")}) {
        QVERIFY(!QFile::exists(QStringLiteral("/usr/bin/") + name));
    }

    // Removed as apt remove does: nothing of the program is left outside the user's folders.
    const Run remove = dpkg(QStringList{QStringLiteral("-r")} + packages);
    QVERIFY2(remove.exitCode == 0, qPrintable(remove.output));
    // Cleared only once dpkg has succeeded; if the removal fails, cleanupTestCase() tries again.
    installed_ = false;
    // Includes the folders the install created, not just the files.
    for (const QString& entry : ours) {
        QVERIFY2(!existsOnSystem(entry), qPrintable(entry));
    }
    for (const QString& package : packages) {
        QVERIFY(!isInstalled(package));
    }
}

// Qt Test calls this after the last test even when one failed, which is what takes the packages
// off again if installedAsRootAsksAndLeavesNothing() stopped midway.
void TestPackage::cleanupTestCase() {
    if (installed_) {
        QStringList packages{QStringLiteral("integrador"), QStringLiteral("trevanda-server")};
        if (WITH_CLI) {
            packages << QStringLiteral("integrador-cli");
        }
        dpkg(QStringList{QStringLiteral("-r")} + packages);
    }
}

// The test itself needs no display: QImage reads the icons without a GUI application, and the
// windows belong to the programs it starts.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
