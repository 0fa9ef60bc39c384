// The multipart/form-data body: boundary, field layout, exact size, files read from disk.
#include <QTemporaryDir>
#include <QtTest>

#include "core/Failure.h"
#include "net/MultipartBody.h"

namespace {

// Joins the pieces in the order writeTo() hands them over. Each is appended by its length, so NUL
// bytes inside a file are kept.
QByteArray writeAll(const MultipartBody& body) {
    QByteArray out;
    body.writeTo([&](const char* data, std::size_t size) { out.append(data, qsizetype(size)); });
    return out;
}

}  // namespace

class TestMultipart : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test function and each data row; when it fails, that test is not run.
    void init() { QVERIFY(dir_.isValid()); }
    void boundary_data();
    void boundary();
    void layout_data();
    void layout();
    void largeFileIsStreamedWhole();
    void missingFileFailsWhenAdded();
    void fileThatShrankFails();

  private:
    // Ends the whole program with qFatal() because QVERIFY returns without a value and cannot be
    // used in a function that returns a path. The file is closed when the function returns, so the
    // body reads it complete.
    QString makeFile(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write a test file");
        }
        return path;
    }

    // One folder serves all tests and goes with the test object. The layout rows reuse one file
    // name, which works because opening with WriteOnly empties the file first.
    QTemporaryDir dir_;
};

// Eight dashes, then month, day, two-digit year, hour, minute, second and three digits of
// milliseconds: 4 March 2026, 05:06:07.089 gives 03 04 26 05 06 07 089.
void TestMultipart::boundary_data() {
    QTest::addColumn<QDateTime>("madeAt");
    QTest::addColumn<QByteArray>("boundary");
    QTest::newRow("morning") << QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89))
                             << QByteArray("--------030426050607089");
    QTest::newRow("last millisecond of a year")
        << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))
        << QByteArray("--------123199235959999");
    QTest::newRow("afternoon, 24-hour clock") << QDateTime(QDate(2031, 7, 1), QTime(13, 0, 0, 0))
                                              << QByteArray("--------070131130000000");
}

void TestMultipart::boundary() {
    QFETCH(QDateTime, madeAt);
    QTEST(MultipartBody(madeAt).boundary(), "boundary");
}

void TestMultipart::layout_data() {
    QTest::addColumn<QByteArray>("fileContent");  // null: no file field
    QTest::addColumn<QByteArray>("text");         // null: no text field
    QTest::addColumn<QByteArray>("expectedFields");

    // A delimiter line is two dashes and the boundary, so its eight dashes become ten here. The
    // digits belong to the moment layout() gives the body; change both together.
    const QByteArray b = "----------030426050607089";
    QTest::newRow("text field") << QByteArray() << QByteArray("uma\r\nduas \xe7\r\n")
                                << b + "\r\nContent-Disposition: form-data; name=\"texto\"\r\n\r\n"
                                       "uma\r\nduas \xe7\r\n\r\n";
    // QByteArray("") is empty but not null, so layout() still adds the field and its empty value
    // leaves just the closing line break.
    QTest::newRow("empty text field")
        << QByteArray() << QByteArray("")
        << b + "\r\nContent-Disposition: form-data; name=\"texto\"\r\n\r\n\r\n";
    // The length is given because the content holds NUL bytes, at which a constructor without it
    // would stop. Twelve is the eleven bytes written plus the literal's own terminator.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\xff", 12);
    // @PATH@ stands in for the path, known only once layout() has made the file. The whole path is
    // expected as the file name, not its last part.
    QTest::newRow("file field") << binary << QByteArray()
                                << b +
                                       "\r\nContent-Disposition: form-data; name=\"Img\"; "
                                       "filename=\"@PATH@\"\r\n"
                                       "Content-Type: image/jpg\r\n"
                                       "Content-Transfer-Encoding: binary\r\n\r\n" +
                                       binary + "\r\n";
    QTest::newRow("empty file") << QByteArray("") << QByteArray()
                                << b + "\r\nContent-Disposition: form-data; name=\"Img\"; "
                                       "filename=\"@PATH@\"\r\n"
                                       "Content-Type: image/jpg\r\n"
                                       "Content-Transfer-Encoding: binary\r\n\r\n\r\n";
}

void TestMultipart::layout() {
    QFETCH(QByteArray, fileContent);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expectedFields);
    MultipartBody body(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
    if (!fileContent.isNull()) {
        const QString path = makeFile(QStringLiteral("imagem \u00e9.png"), fileContent);
        body.addFile("Img", path, "image/jpg");
        // The header carries the path in Latin-1, so the é of the name is one byte, not the two of
        // UTF-8.
        expectedFields.replace("@PATH@", path.toLatin1());
    }
    if (!text.isNull()) {
        body.addText("texto", text);
    }
    // The last delimiter has two more dashes after the boundary. It is added here once, since
    // every row ends with it.
    const QByteArray expected = expectedFields + "----------030426050607089--\r\n";
    QCOMPARE(writeAll(body), expected);
    QCOMPARE(body.size(), quint64(expected.size()));
    // A second send (a request made again) gives the same bytes.
    QCOMPARE(body.toBytes(), expected);
}

void TestMultipart::largeFileIsStreamedWhole() {
    // The five bytes over 3 MiB make the last piece a partial one, whatever power of two the
    // pieces have.
    QByteArray content(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i) {
        content[i] = char((i * 31) >> 3);
    }
    const QString path = makeFile(QStringLiteral("som.wav"), content);
    MultipartBody body;
    body.addText("a", "1");
    body.addFile("Img", path, "image/jpg");
    std::size_t largest = 0;
    QByteArray out;
    body.writeTo([&](const char* data, std::size_t size) {
        largest = std::max(largest, size);
        out.append(data, qsizetype(size));
    });
    QCOMPARE(quint64(out.size()), body.size());
    QVERIFY(out.contains(content));
    // A body that read the file in one go would hand over a piece of more than 3 MiB and fail
    // here.
    QVERIFY(largest <= 64 * 1024);
}

void TestMultipart::missingFileFailsWhenAdded() {
    MultipartBody body;
    const QString path = dir_.filePath(QStringLiteral("sumiu.jpg"));
    try {
        body.addFile("Img", path, "image/jpg");
        // QFAIL leaves by a plain return, so the handler below does not take it for the expected
        // failure.
        QFAIL("a missing file was added");
    } catch (const Failure& failure) {
        QVERIFY(failure.text().contains(QStringLiteral("sumiu.jpg")));
    }
}

void TestMultipart::fileThatShrankFails() {
    const QString path = makeFile(QStringLiteral("encolhe.gif"), QByteArray(1000, 'x'));
    MultipartBody body;
    body.addFile("Img", path, "image/jpg");
    // The size is settled when the file is added. Cut from 1000 bytes to 10, the file leaves the
    // body 990 bytes short of it, and writing must throw rather than end early.
    const quint64 announced = body.size();
    QVERIFY(QFile::resize(path, 10));
    QCOMPARE(body.size(), announced);
    QVERIFY_THROWS_EXCEPTION(Failure, writeAll(body));
}

QTEST_GUILESS_MAIN(TestMultipart)
#include "tst_multipart.moc"
