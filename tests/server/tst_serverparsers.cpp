// The stand-in service's parsers: request targets, request lines, multipart bodies, names.
#include "AddressKey.h"
#include "Multipart.h"
#include "Names.h"
#include "QueryKeys.h"
#include "RequestHead.h"
#include "ServerOptions.h"
#include "TransferCoding.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using KeyMap = QMap<QByteArray, QByteArray>;
Q_DECLARE_METATYPE(KeyMap)

namespace {
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}
QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}
}  // namespace

class TestServerParsers : public QObject {
    Q_OBJECT

  private slots:
    void target_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("hasQuery");
        QTest::addColumn<KeyMap>("keys");

        QTest::newRow("no query") << QByteArray("/velmora/zanpo/velLog.php")
                                  << QByteArray("/velmora/zanpo/velLog.php") << false << KeyMap{};
        QTest::newRow("two keys") << QByteArray("/a?Login=ana&Senha=x") << QByteArray("/a") << true
                                  << KeyMap{{"Login", "ana"}, {"Senha", "x"}};
        QTest::newRow("value with = and blanks")
            << QByteArray("/a?Senha=a=b c&Nom=O Castelo") << QByteArray("/a") << true
            << KeyMap{{"Senha", "a=b c"}, {"Nom", "O Castelo"}};
        QTest::newRow("raw cp1252 byte, no decoding")
            << QByteArray("/a?Login=jo\xe3o&Senha=%41+") << QByteArray("/a") << true
            << KeyMap{{"Login", "jo\xe3o"}, {"Senha", "%41+"}};
        QTest::newRow("empty value and bare key") << QByteArray("/a?Login=&Pfx") << QByteArray("/a")
                                                  << true << KeyMap{{"Login", ""}, {"Pfx", ""}};
        QTest::newRow("first of a repeated key, case kept")
            << QByteArray("/a?Pfx=one&Pfx=two&pfx=low") << QByteArray("/a") << true
            << KeyMap{{"Pfx", "one"}, {"pfx", "low"}};
        QTest::newRow("second ? belongs to the value")
            << QByteArray("/a?Scp=x?y&&Obj=z") << QByteArray("/a") << true
            << KeyMap{{"Scp", "x?y"}, {"Obj", "z"}};
    }
    void target() {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, path);
        QFETCH(bool, hasQuery);
        QFETCH(KeyMap, keys);
        const RequestTarget parsed = parseTarget(view(raw));
        QCOMPARE(bytes(parsed.path), path);
        QCOMPARE(parsed.hasQuery, hasQuery);
        KeyMap got;
        for (const auto& [k, v] : parsed.keys) {
            got.insert(bytes(k), bytes(v));
        }
        QCOMPARE(got, keys);
    }

    void requestHead_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("rawTarget");
        QTest::addColumn<QByteArray>("parserLine");

        QTest::newRow("plain") << QByteArray("GET /a?b=c HTTP/1.1\r\nHost: h\r\n\r\n") << true
                               << QByteArray("/a?b=c") << QByteArray("GET /a?b=c HTTP/1.1");
        QTest::newRow("blanks and c cedilla in the target")
            << QByteArray("GET /a?Senha=a b\xe7&Nom=x y HTTP/1.1\r\n\r\n") << true
            << QByteArray("/a?Senha=a b\xe7&Nom=x y")
            << QByteArray("GET /a?Senha=a%20b%E7&Nom=x%20y HTTP/1.1");
        QTest::newRow("leading empty line") << QByteArray("\r\nPOST /p HTTP/1.0\r\n\r\n") << true
                                            << QByteArray("/p") << QByteArray("POST /p HTTP/1.0");
        QTest::newRow("one blank only")
            << QByteArray("GET /a\r\n\r\n") << false << QByteArray() << QByteArray();
        QTest::newRow("no target")
            << QByteArray("GET  HTTP/1.1\r\n\r\n") << false << QByteArray() << QByteArray();
        QTest::newRow("target not absolute path")
            << QByteArray("GET a HTTP/1.1\r\n\r\n") << false << QByteArray() << QByteArray();
        QTest::newRow("control byte in target")
            << QByteArray("GET /a\tb HTTP/1.1\r\n\r\n") << false << QByteArray() << QByteArray();
        QTest::newRow("bad version")
            << QByteArray("GET /a HTTP/x\r\n\r\n") << false << QByteArray() << QByteArray();
        QTest::newRow("lower-case method")
            << QByteArray("get /a HTTP/1.1\r\n\r\n") << false << QByteArray() << QByteArray();
        QTest::newRow("binary noise")
            << QByteArray("\x01\x02\xff \xfe \r\n\r\n") << false << QByteArray() << QByteArray();
    }
    void requestHead() {
        QFETCH(QByteArray, head);
        QFETCH(bool, valid);
        QFETCH(QByteArray, rawTarget);
        QFETCH(QByteArray, parserLine);
        const auto result = rewriteRequestHead(view(head));
        QCOMPARE(result.has_value(), valid);
        if (valid) {
            QCOMPARE(bytes(result->rawTarget), rawTarget);
            const QByteArray forParser = bytes(result->forParser);
            QCOMPARE(forParser.left(forParser.indexOf("\r\n")), parserLine);
            QVERIFY(forParser.endsWith("\r\n\r\n"));
        }
    }

    void boundary_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("boundary");  // null when none

        QTest::newRow("client form") << QByteArray("multipart/form-data; boundary=--------1215")
                                     << QByteArray("--------1215");
        QTest::newRow("quoted, other case")
            << QByteArray("Multipart/Form-Data; BOUNDARY=\"a b\"") << QByteArray("a b");
        QTest::newRow("other parameter first")
            << QByteArray("multipart/form-data; charset=x; boundary=zz") << QByteArray("zz");
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
        QTest::newRow("empty boundary")
            << QByteArray("multipart/form-data; boundary=") << QByteArray();
        QTest::newRow("other type") << QByteArray("text/plain; boundary=x") << QByteArray();
    }
    void boundary() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, boundary);
        const auto found = multipartBoundary(view(contentType));
        QCOMPARE(found.has_value(), !boundary.isNull());
        if (found) {
            QCOMPARE(bytes(*found), boundary);
        }
    }

    void multipart_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<QByteArray>("filename");
        QTest::addColumn<QByteArray>("data");

        const QByteArray b = "--B";
        QTest::newRow("text field")
            << QByteArray(b +
                          "\r\nContent-Disposition: form-data; name=\"texto\"\r\n\r\nOl\xe1\r\n"
                          "mundo\r\n" +
                          b + "--\r\n")
            << true << QByteArray("texto") << false << QByteArray()
            << QByteArray("Ol\xe1\r\nmundo");
        QTest::newRow("file field with a Windows path")
            << QByteArray(b +
                          "\r\nContent-Disposition: form-data; name=\"Img\"; "
                          "filename=\"C:\\Velmora\\Cast\\a \"b\".png\"\r\nContent-Type: "
                          "image/jpg\r\n\r\n" +
                          QByteArray("\x00\x01\r\n\xff", 5) + "\r\n" + b + "--")
            << true << QByteArray("Img") << true << QByteArray("C:\\Velmora\\Cast\\a \"b\".png")
            << QByteArray("\x00\x01\r\n\xff", 5);
        QTest::newRow("empty value, preamble")
            << QByteArray("ignored\r\n" + b +
                          "\r\nContent-Disposition: form-data; name=\"texto\"\r\n\r\n\r\n" + b +
                          "--\r\n")
            << true << QByteArray("texto") << false << QByteArray() << QByteArray("");
        QTest::newRow("value holding the boundary text mid-line")
            << QByteArray(b +
                          "\r\nContent-Disposition: form-data; name=\"texto\"\r\n\r\nx--B y\r\n" +
                          b + "--\r\n")
            << true << QByteArray("texto") << false << QByteArray() << QByteArray("x--B y");
        QTest::newRow("truncated: no closing delimiter")
            << QByteArray(b + "\r\nContent-Disposition: form-data; name=\"texto\"\r\n\r\nabc")
            << false << QByteArray() << false << QByteArray() << QByteArray();
        QTest::newRow("truncated inside the headers")
            << QByteArray(b + "\r\nContent-Disposition: form-da") << false << QByteArray() << false
            << QByteArray() << QByteArray();
        QTest::newRow("no delimiter at all") << QByteArray("just text") << false << QByteArray()
                                             << false << QByteArray() << QByteArray();
        QTest::newRow("part without disposition")
            << QByteArray(b + "\r\nContent-Type: text/plain\r\n\r\nabc\r\n" + b + "--") << false
            << QByteArray() << false << QByteArray() << QByteArray();
        QTest::newRow("empty body")
            << QByteArray() << false << QByteArray() << false << QByteArray() << QByteArray();
    }
    void multipart() {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(QByteArray, name);
        QFETCH(bool, isFile);
        QFETCH(QByteArray, filename);
        QFETCH(QByteArray, data);
        const auto fields = parseMultipart(view(body), "B");
        if (!valid) {
            QVERIFY(!fields.has_value());
            return;
        }
        QVERIFY(fields.has_value());
        QCOMPARE(fields->size(), size_t(1));
        QCOMPARE(bytes(fields->front().name), name);
        QCOMPARE(fields->front().isFile, isFile);
        QCOMPARE(bytes(fields->front().filename), filename);
        QCOMPARE(bytes(fields->front().data), data);
    }

    void formField_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("data");

        const QByteArray empty = "--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n";
        const QByteArray texto =
            "--B\r\nContent-Disposition: form-data; name=\"texto\"\r\n\r\nol\xe1\r\n";
        QTest::newRow("first part") << texto + "--B--" << true << QByteArray("ol\xe1");
        QTest::newRow("after other parts")
            << empty + empty + texto + "--B--" << true << QByteArray("ol\xe1");
        QTest::newRow("the rest not read")
            << texto + "--B\r\ngarbage" << true << QByteArray("ol\xe1");
        QTest::newRow("last of the parts read")
            << empty.repeated(int(kMaxFormParts) - 1) + texto + "--B--" << true
            << QByteArray("ol\xe1");
        QTest::newRow("past the parts read")
            << empty.repeated(int(kMaxFormParts)) + texto + "--B--" << false << QByteArray();
        QTest::newRow("malformed before it")
            << "--B\r\nno disposition\r\n\r\n\r\n" + texto + "--B--" << false << QByteArray();
        QTest::newRow("absent") << empty + "--B--" << false << QByteArray();
    }
    void formField() {
        QFETCH(QByteArray, body);
        QFETCH(bool, found);
        QFETCH(QByteArray, data);
        const auto field = findFormField(view(body), "B", "texto");
        QCOMPARE(field.has_value(), found);
        if (found) {
            QCOMPARE(bytes(field->data), data);
        }
    }

    void tooManyParts() {
        const QByteArray part = "--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n";
        QVERIFY(parseMultipart(view(part.repeated(int(kMaxFormParts)) + "--B--"), "B"));
        QVERIFY(!parseMultipart(view(part.repeated(int(kMaxFormParts) + 1) + "--B--"), "B"));
    }

    void transferCodings_data() {
        QTest::addColumn<QByteArrayList>("fields");
        QTest::addColumn<int>("coding");
        QTest::newRow("none") << QByteArrayList{} << int(TransferCoding::None);
        QTest::newRow("chunked") << QByteArrayList{"chunked"} << int(TransferCoding::Chunked);
        QTest::newRow("any case, blanks")
            << QByteArrayList{" ChUnKeD "} << int(TransferCoding::Chunked);
        QTest::newRow("gzip, chunked")
            << QByteArrayList{"gzip, chunked"} << int(TransferCoding::Unsupported);
        QTest::newRow("over two fields")
            << QByteArrayList{"gzip", "chunked"} << int(TransferCoding::Unsupported);
        QTest::newRow("gzip alone") << QByteArrayList{"gzip"} << int(TransferCoding::Malformed);
        QTest::newRow("chunked not last")
            << QByteArrayList{"chunked, gzip"} << int(TransferCoding::Malformed);
        QTest::newRow("chunked twice")
            << QByteArrayList{"chunked", "chunked"} << int(TransferCoding::Malformed);
        QTest::newRow("empty value") << QByteArrayList{""} << int(TransferCoding::Malformed);
        QTest::newRow("commas only") << QByteArrayList{" , ,"} << int(TransferCoding::Malformed);
        QTest::newRow("chunked with a parameter")
            << QByteArrayList{"chunked;q=1"} << int(TransferCoding::Chunked);
        QTest::newRow("chunked as part of a word")
            << QByteArrayList{"xchunked"} << int(TransferCoding::Malformed);
    }
    void transferCodings() {
        QFETCH(QByteArrayList, fields);
        QFETCH(int, coding);
        std::vector<std::string_view> values;
        for (const QByteArray& field : fields) {
            values.push_back(view(field));
        }
        QCOMPARE(int(transferCoding(values)), coding);
    }

    void fileNameLength_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("fits");
        QTest::newRow("251 plain and .scp") << QByteArray(251, 'a') << 4 << true;
        QTest::newRow("252 plain and .scp") << QByteArray(252, 'a') << 4 << false;
        QTest::newRow("250 and a prefix of 4 with -") << QByteArray(250, 'a') << 5 << true;
        QTest::newRow("251 and a prefix of 4 with -") << QByteArray(251, 'a') << 5 << false;
        QTest::newRow("accented, two bytes each in UTF-8") << QByteArray(127, '\xe7') << 0 << true;
        QTest::newRow("accented, past it in UTF-8") << QByteArray(128, '\xe7') << 0 << false;
        QTest::newRow("euro sign, three bytes in UTF-8") << QByteArray(85, '\x80') << 0 << true;
        QTest::newRow("euro sign, past it") << QByteArray(86, '\x80') << 0 << false;
        QTest::newRow("60000 characters") << QByteArray(60000, 'a') << 0 << false;
    }
    void fileNameLength() {
        QFETCH(QByteArray, name);
        QFETCH(int, extra);
        QFETCH(bool, fits);
        QCOMPARE(names::fitsFileName(view(name), std::size_t(extra)), fits);
    }

    void options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<qulonglong>("maxBody");

        const qulonglong defaultBody = qulonglong(256) << 20;
        QTest::newRow("defaults") << QStringList{} << true << "127.0.0.1" << 8080 << defaultBody;
        QTest::newRow("any free port")
            << QStringList{"--listen", "127.0.0.1:0"} << true << "127.0.0.1" << 0 << defaultBody;
        QTest::newRow("IPv6") << QStringList{"--listen", "[::1]:9000"} << true << "::1" << 9000
                              << defaultBody;
        QTest::newRow("small body limit")
            << QStringList{"--max-body", "1000"} << true << "127.0.0.1" << 8080 << qulonglong(1000);
        QTest::newRow("port too large")
            << QStringList{"--listen", "h:65536"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("no port") << QStringList{"--listen", "h"} << false << "" << 0
                                 << qulonglong(0);
        QTest::newRow("port not a number")
            << QStringList{"--listen", "h:8o"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("zero body limit")
            << QStringList{"--max-body", "0"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("value missing")
            << QStringList{"--data"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("unknown option")
            << QStringList{"--port", "1"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("account without e-mail") << QStringList{"--add-account", "a", "--name", "A"}
                                                << false << "" << 0 << qulonglong(0);
        QTest::newRow("adventure without owner")
            << QStringList{"--add-adventure", "abc", "--adventure-name", "A"} << false << "" << 0
            << qulonglong(0);
        QTest::newRow("limit not a number")
            << QStringList{"--head-timeout", "5s"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("limit of zero")
            << QStringList{"--max-per-address", "0"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("limit past its most")
            << QStringList{"--failure-window", "86401"} << false << "" << 0 << qulonglong(0);
        QTest::newRow("limits") << QStringList{"--max-connections",  "9",
                                               "--max-per-address",  "2",
                                               "--head-timeout",     "1",
                                               "--idle-timeout",     "2",
                                               "--login-failures",   "1",
                                               "--address-failures", "1",
                                               "--failure-window",   "86400"}
                                << true << "127.0.0.1" << 8080 << qulonglong(256) * 1024 * 1024;
        QTest::newRow("two admin actions")
            << QStringList{"--block-account",  "a", "--add-adventure", "abc",
                           "--adventure-name", "A", "--owner",         "a"}
            << false << "" << 0 << qulonglong(0);
    }
    void options() {
        QFETCH(QStringList, args);
        QFETCH(bool, valid);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(qulonglong, maxBody);
        std::vector<QByteArray> storage{"trevanda-server"};
        for (const QString& arg : args) {
            storage.push_back(arg.toUtf8());
        }
        std::vector<const char*> argv;
        for (const auto& arg : storage) {
            argv.push_back(arg.constData());
        }
        std::string error;
        const auto options = parseServerOptions(int(argv.size()), argv.data(), error);
        QCOMPARE(options.has_value(), valid);
        QCOMPARE(error.empty(), valid);
        if (valid) {
            QCOMPARE(QString::fromStdString(options->host), host);
            QCOMPARE(int(options->port), port);
            QCOMPARE(qulonglong(options->maxBody), maxBody);
            QVERIFY(!options->data.empty());
        }
    }

    void loopbackClients_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("each");
        QTest::newRow("default") << QStringList{} << true << false;
        QTest::newRow("one") << QStringList{"--loopback-clients", "one"} << true << false;
        QTest::newRow("each") << QStringList{"--loopback-clients", "each"} << true << true;
        QTest::newRow("anything else")
            << QStringList{"--loopback-clients", "all"} << false << false;
        QTest::newRow("no value") << QStringList{"--loopback-clients"} << false << false;
    }
    void loopbackClients() {
        QFETCH(QStringList, args);
        QFETCH(bool, valid);
        QFETCH(bool, each);
        std::vector<QByteArray> storage{"trevanda-server"};
        for (const QString& arg : args) {
            storage.push_back(arg.toUtf8());
        }
        std::vector<const char*> argv;
        for (const auto& arg : storage) {
            argv.push_back(arg.constData());
        }
        std::string error;
        const auto options = parseServerOptions(int(argv.size()), argv.data(), error);
        QCOMPARE(options.has_value(), valid);
        if (valid) {
            QCOMPARE(options->eachLoopback, each);
        } else {
            QVERIFY(!error.empty());
        }
    }

    // What the per-address limits count by.
    void addressKeys_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("each");  // --loopback-clients each
        QTest::addColumn<QString>("key");
        QTest::newRow("IPv4 whole") << "192.0.2.7" << false << "192.0.2.7";
        QTest::newRow("IPv4 neighbour apart") << "192.0.2.8" << false << "192.0.2.8";
        QTest::newRow("IPv4-mapped") << "::ffff:192.0.2.7" << false << "192.0.2.7";
        QTest::newRow("IPv6 by its /64") << "2001:db8:1:2:aaaa::1" << false << "2001:db8:1:2::/64";
        QTest::newRow("IPv6 same /64") << "2001:db8:1:2:ffff:1:2:3" << false << "2001:db8:1:2::/64";
        QTest::newRow("loopback") << "127.0.0.1" << false << "loopback";
        QTest::newRow("another loopback address") << "127.5.6.7" << false << "loopback";
        QTest::newRow("last loopback address") << "127.255.255.254" << false << "loopback";
        QTest::newRow("IPv6 loopback") << "::1" << false << "loopback";
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.2" << false << "loopback";
        QTest::newRow("just past loopback") << "128.0.0.1" << false << "128.0.0.1";
        QTest::newRow("just before loopback") << "126.255.255.255" << false << "126.255.255.255";
        QTest::newRow("loopback apart") << "127.0.0.2" << true << "127.0.0.2";
        QTest::newRow("IPv6 loopback apart") << "::1" << true << "::/64";
        QTest::newRow("others as ever when apart") << "192.0.2.7" << true << "192.0.2.7";
    }
    void addressKeys() {
        QFETCH(QString, address);
        QFETCH(bool, each);
        QFETCH(QString, key);
        const auto parsed = boost::asio::ip::make_address(address.toStdString());
        QCOMPARE(QString::fromStdString(addressKey(parsed, each ? Loopback::Each : Loopback::One)),
                 key);
    }

    void limitOptions() {
        const char* argv[] = {"trevanda-server",
                              "--max-connections",
                              "9",
                              "--max-per-address",
                              "2",
                              "--head-timeout",
                              "3",
                              "--idle-timeout",
                              "4",
                              "--login-failures",
                              "5",
                              "--address-failures",
                              "6",
                              "--failure-window",
                              "7"};
        std::string error;
        const auto options = parseServerOptions(int(std::size(argv)), argv, error);
        QVERIFY2(options, error.c_str());
        QCOMPARE(options->maxConnections, 9u);
        QCOMPARE(options->maxPerAddress, 2u);
        QCOMPARE(options->headTimeout, 3u);
        QCOMPARE(options->idleTimeout, 4u);
        QCOMPARE(options->loginFailures, 5u);
        QCOMPARE(options->addressFailures, 6u);
        QCOMPARE(options->failureWindow, 7u);
    }

    // The manual, the README and --help give every limit option with its real default.
    void limitsDocumented() {
        QFile manFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../packaging/man/trevanda-server.1"));
        QVERIFY(manFile.open(QIODevice::ReadOnly));
        const QString man = QString::fromUtf8(manFile.readAll())
                                .replace(QStringLiteral("\\-"), QStringLiteral("-"));
        QFile readmeFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../README.md"));
        QVERIFY(readmeFile.open(QIODevice::ReadOnly));
        const QString readme = QString::fromUtf8(readmeFile.readAll());
        const QString help = QString::fromStdString(serverUsage());
        const ServerOptions defaults;
        QStringList documented;
        for (const LimitOption& limit : ::limitOptions()) {
            const QString option = QString::fromLatin1(limit.option.data(), limit.option.size());
            const QString value = QString::fromLatin1(limit.value.data(), limit.value.size());
            const QString fallback = QString::number(defaults.*(limit.field));
            documented << option;
            // ".BI --max-body " BYTES"", then its text up to the next entry
            const QRegularExpression entry(
                QStringLiteral("\\.BI %1 \" %2\"\n((?:(?!\\.TP\\n).*\n)*)")
                    .arg(QRegularExpression::escape(option), value));
            const auto found = entry.match(man);
            QVERIFY2(found.hasMatch(), qPrintable(option + QStringLiteral(" not in the manual")));
            QVERIFY2(
                found.captured(1).contains(QStringLiteral("Default: ") + fallback + "."),
                qPrintable(option + QStringLiteral(": the manual's default is not ") + fallback));
            QVERIFY2(
                readme.contains(QStringLiteral("| `%1 %2` | %3").arg(option, value, fallback)),
                qPrintable(option + QStringLiteral(": the README's default is not ") + fallback));
            QVERIFY2(help.contains(QRegularExpression(
                         QStringLiteral("\n  %1 %2 [^\n]*(\n {20,}[^\n]*)*\\(default\\s+%3\\)")
                             .arg(QRegularExpression::escape(option), value, fallback))),
                     qPrintable(option + QStringLiteral(" not in --help with its default")));
        }
        // Nor does the manual describe an option the service doesn't have.
        const QStringList others = {"--listen",          "--data",
                                    "--add-account",     "--name",
                                    "--email",           "--add-adventure",
                                    "--adventure-name",  "--owner",
                                    "--block-account",   "--unblock-account",
                                    "--loopback-clients"};
        const QRegularExpression described(QStringLiteral("^\\.BI? (--[a-z-]+)"),
                                           QRegularExpression::MultilineOption);
        for (auto it = described.globalMatch(man); it.hasNext();) {
            const QString option = it.next().captured(1);
            QVERIFY2(documented.contains(option) || others.contains(option),
                     qPrintable(option + QStringLiteral(" is in the manual only")));
        }
    }

    void names_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("media");

        QTest::newRow("script") << QByteArray("abertura") << true << false;
        QTest::newRow("blank and cedilla") << QByteArray(
                                                  "ca\xe7"
                                                  "a 1")
                                           << true << false;
        QTest::newRow("picture upper case") << QByteArray("Mapa.PNG") << true << true;
        QTest::newRow("sound") << QByteArray("trovao.ogg") << true << true;
        QTest::newRow("program") << QByteArray("Castelo.exe") << true << false;
        QTest::newRow("extension only") << QByteArray(".png") << true << false;
        QTest::newRow("slash") << QByteArray("a/b.png") << false << true;
        QTest::newRow("backslash") << QByteArray("a\\b.png") << false << true;
        QTest::newRow("colon") << QByteArray("c:b.png") << false << true;
        QTest::newRow("dot dot inside") << QByteArray("a..b.png") << false << true;
        QTest::newRow("dot dot") << QByteArray("..") << false << false;
        QTest::newRow("dot") << QByteArray(".") << false << false;
        QTest::newRow("empty") << QByteArray("") << false << false;
        QTest::newRow("control") << QByteArray("a\x01.png") << false << true;
    }
    void names() {
        QFETCH(QByteArray, name);
        QFETCH(bool, plain);
        QFETCH(bool, media);
        QCOMPARE(names::plainFileName(view(name)), plain);
        QCOMPARE(names::mediaName(view(name)), media);
    }

    void prefixes_data() {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("length");
        QTest::addColumn<bool>("chars");

        QTest::newRow("3") << QByteArray("abc") << true << true;
        QTest::newRow("6 with digit and _") << QByteArray("ab_9Z") << true << true;
        QTest::newRow("2") << QByteArray("ab") << false << true;
        QTest::newRow("7") << QByteArray("abcdefg") << false << true;
        QTest::newRow("hyphen") << QByteArray("ab-c") << true << false;
        QTest::newRow("blank") << QByteArray("ab c") << true << false;
        QTest::newRow("cedilla") << QByteArray("ab\xe7") << true << false;
    }
    void prefixes() {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, length);
        QFETCH(bool, chars);
        QCOMPARE(names::prefixLengthOk(view(prefix)), length);
        QCOMPARE(names::prefixCharsOk(view(prefix)), chars);
    }
};

QTEST_APPLESS_MAIN(TestServerParsers)
#include "tst_serverparsers.moc"
