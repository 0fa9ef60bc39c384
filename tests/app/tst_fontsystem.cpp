// The font configuration loaded on a second thread from main's first lines, as the program
// does: the window's opening screen is the same, pixel for pixel, as when the toolkit loads
// the configuration itself, and the process ends cleanly. A process loads the configuration
// once, so each side paints in a process of its own: this test, started again.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "app/FontSystem.h"
#include "support/FormFixture.h"

namespace {

constexpr char kWithLoader[] = "--paint-with-font-loader";
constexpr char kWithout[] = "--paint-without-font-loader";

// The child: paints the window as the program opens it into the file named by argv[2].
int paintOpening(int argc, char** argv, bool withLoader) {
    std::optional<FontSystemStart> fonts;
    if (withLoader) {
        fonts.emplace();
    }
    QApplication app(argc, argv);
    const FormFixture fixture(QStringLiteral("integrador.bin"), false);
    const QImage shot = fixture.form->grab().toImage();
    return shot.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}

}  // namespace

class TestFontSystem : public QObject {
    Q_OBJECT
  private slots:
    void samePixels();
};

void TestFontSystem::samePixels() {
    QTemporaryDir dir;
    QList<QImage> shots;
    for (const char* mode : {kWithLoader, kWithout}) {
        const QString file = dir.filePath(QLatin1String(mode) + QStringLiteral(".png"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode), file});
        QVERIFY2(child.waitForFinished(60000), mode);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        shots << QImage(file);
        QCOMPARE(shots.back().size(), QSize(870, 520));
    }
    QCOMPARE(shots[0], shots[1]);
}

int main(int argc, char** argv) {
    if (argc == 3 && (qstrcmp(argv[1], kWithLoader) == 0 || qstrcmp(argv[1], kWithout) == 0)) {
        return paintOpening(argc, argv, qstrcmp(argv[1], kWithLoader) == 0);
    }
    QCoreApplication app(argc, argv);
    TestFontSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fontsystem.moc"
