// The script behind "./dev run", with a stand-in for the program that checks the service.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeExecutable(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return false;
    }
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestRunDemo : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString build_;
    QString script_;

    int runScript(quint16 port, QByteArray* errors = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.filePath("home"));
        env.insert("XDG_DATA_HOME", home_.filePath("home/data"));
        env.remove("VELMORA_HOME");
        env.insert("TREVANDA_PORT", QString::number(port));
        process.setProcessEnvironment(env);
        process.start(script_, {build_, "--extra", "two words"});
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            return -1;
        }
        if (errors != nullptr) {
            *errors = process.readAllStandardError();
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A port free a moment ago.
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

  private slots:
    void initTestCase() {
        script_ = QFINDTESTDATA("../../tools/run-demo");
        QVERIFY(!script_.isEmpty());
        QVERIFY2(QFileInfo(VELMORA_DEMO_BIN).isExecutable(), "build the velmora-demo target first");
        build_ = home_.filePath("build");
        QVERIFY(QDir().mkpath(build_ + "/server") && QDir().mkpath(build_ + "/tools") &&
                QDir().mkpath(build_ + "/src") && QDir().mkpath(home_.filePath("home")));
        QVERIFY(QFile::link(TREVANDA_SERVER_BIN, build_ + "/server/trevanda-server"));
        QVERIFY(QFile::link(VELMORA_DEMO_BIN, build_ + "/tools/velmora-demo"));
        // the program's stand-in records where and how it ran, and what the service answered
        const QString fake = QFINDTESTDATA("server/fake-integrador.sh");
        QVERIFY(!fake.isEmpty());
        QVERIFY(writeExecutable(build_ + "/src/integrador.bin", readAll(fake)));
    }

    void runsTheProgramAgainstTheService() {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        QCOMPARE(runScript(port), 0);

        const QString velmora = home_.filePath("home/Velmora");
        QVERIFY(QFileInfo(velmora + "/integrador.bin").isExecutable());
        QVERIFY(QFileInfo(velmora + "/Castelo/Castelo.ini").isFile());

        const QStringList args = QString::fromUtf8(readAll(home_.filePath("home/seen.args")))
                                     .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(args,
                 (QStringList{QFileInfo(velmora).canonicalFilePath(), "--site-root",
                              QString("http://127.0.0.1:%1/").arg(port), "--extra", "two words"}));
        // the demo account and adventure were there while the program ran
        const QByteArray reply = readAll(home_.filePath("home/seen.reply"));
        QVERIFY2(reply.endsWith("\r\n\r\nOk\r\nCastelo|cast\r\n"), reply.constData());

        const QString passwordFile = home_.filePath("home/data/trevanda-standin/demo-password");
        QCOMPARE(QFileInfo(passwordFile).permissions() & 0x0077, QFileDevice::Permissions());
        const QByteArray password = readAll(passwordFile);
        QCOMPARE(password.size(), 12);

        // the service ended with the program
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!probe.waitForConnected(2000));

        // a second run keeps the password and the adventure
        QCOMPARE(runScript(freePort()), 0);
        QCOMPARE(readAll(passwordFile), password);
        QVERIFY(readAll(home_.filePath("home/seen.reply")).endsWith("Ok\r\nCastelo|cast\r\n"));
    }

    void portTaken() {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        QFile::remove(home_.filePath("home/seen.args"));
        QByteArray errors;
        QVERIFY(runScript(squatter.serverPort(), &errors) != 0);
        QVERIFY2(errors.contains(QByteArray::number(squatter.serverPort())), errors.constData());
        QVERIFY(!QFile::exists(home_.filePath("home/seen.args")));
    }
};

QTEST_GUILESS_MAIN(TestRunDemo)
#include "tst_rundemo.moc"
