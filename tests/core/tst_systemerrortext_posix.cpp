// The reasons the user reads when the system refuses a file: Portuguese, exactly.
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "core/SystemErrorText.h"

// Compares the text for each known errno value with its exact wording, one table row per value,
// then checks the general form used for a value without wording of its own. The constants are used
// by name because their numbers differ between posix systems.
class TestSystemErrorText : public QObject {
    Q_OBJECT
  private slots:
    void text_data();
    void text();
    void otherErrorsByNumber();
};

void TestSystemErrorText::text_data() {
    QTest::addColumn<int>("errnum");
    QTest::addColumn<QString>("text");
    // EACCES and EPERM share one text, as do EMFILE and ENFILE further down: different codes, but
    // the same reason for the user.
    QTest::newRow("EACCES") << EACCES << QStringLiteral("permissão negada");
    QTest::newRow("EPERM") << EPERM << QStringLiteral("permissão negada");
    QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("disco cheio");
    QTest::newRow("EDQUOT") << EDQUOT << QStringLiteral("cota de disco esgotada");
    QTest::newRow("EROFS") << EROFS << QStringLiteral("disco somente para leitura");
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("nome longo demais");
    QTest::newRow("EISDIR") << EISDIR << QStringLiteral("há uma pasta com esse nome");
    QTest::newRow("ENOTDIR") << ENOTDIR
                             << QStringLiteral("o caminho passa por um arquivo que não é pasta");
    // When a file is being created, ENOENT means that a folder on its path is missing, so the text
    // speaks of the folder.
    QTest::newRow("ENOENT") << ENOENT << QStringLiteral("a pasta não existe");
    QTest::newRow("EIO") << EIO << QStringLiteral("erro de entrada e saída no disco");
    QTest::newRow("EMFILE") << EMFILE << QStringLiteral("arquivos abertos demais");
    QTest::newRow("ENFILE") << ENFILE << QStringLiteral("arquivos abertos demais");
    QTest::newRow("EFBIG") << EFBIG << QStringLiteral("arquivo grande demais");
    QTest::newRow("ELOOP") << ELOOP << QStringLiteral("links simbólicos demais no caminho");
}

void TestSystemErrorText::text() {
    QFETCH(int, errnum);
    QFETCH(QString, text);
    QCOMPARE(systemErrorText(errnum), text);
}

void TestSystemErrorText::otherErrorsByNumber() {
    // The expected text is built from EXDEV and strerror, not spelled out, since the number
    // depends on the system and the description may depend on its language. On Linux it starts
    // with "erro 18 do sistema (".
    QCOMPARE(systemErrorText(EXDEV), QStringLiteral("erro %1 do sistema (%2)")
                                         .arg(EXDEV)
                                         .arg(QString::fromLocal8Bit(std::strerror(EXDEV))));
}

QTEST_GUILESS_MAIN(TestSystemErrorText)
#include "tst_systemerrortext_posix.moc"
