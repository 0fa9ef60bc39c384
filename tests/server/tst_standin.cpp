// The stand-in service as the program meets it: the real binary, real sockets.
#include "RawHttp.h"

#include <QTest>

#include "support/StandIn.h"

namespace {

const QByteArray kRoot = "/velmora/zanpo/";

// Login ana, password with a blank and a c cedilla: both travel unencoded.
const QByteArray kLogin = "ana";
const QByteArray kPassword = "p w\xe7";
const QByteArray kPrefix = "cast";

QByteArray keys(const QByteArray& login = kLogin, const QByteArray& password = kPassword,
                const QByteArray& prefix = kPrefix) {
    return "?Login=" + login + "&Senha=" + password + "&Pfx=" + prefix;
}

QList<QByteArray> crlfLines(const QByteArray& body) {
    QList<QByteArray> lines = body.split('\n');
    for (auto& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Every byte but NUL, with CR LF line breaks among them: a binary-ish text.
QByteArray everyByte() {
    QByteArray bytes;
    for (int i = 1; i < 256; ++i) {
        bytes.append(char(i));
    }
    return bytes + "\r\nfim\r\n";
}

}  // namespace

class TestStandIn : public QObject {
    Q_OBJECT

    StandIn server_;

    RawReply get(const QByteArray& target) { return exchange(server_.port(), getRequest(target)); }
    RawReply post(const QByteArray& target, const QByteArray& body) {
        return exchange(server_.port(), postRequest(target, body, kBoundary));
    }
    QList<QByteArray> listing(const QByteArray& script, const QByteArray& prefix = kPrefix) {
        return crlfLines(get(kRoot + script + keys(kLogin, kPassword, prefix)).body);
    }
    void verifyStillServing() {
        const RawReply reply = get(kRoot + "velLog.php?Login=" + kLogin + "&Senha=" + kPassword);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.startsWith("Ok\r\n"));
    }

  private slots:
    void initTestCase() {
        QVERIFY(server_.start());

        // ana through the service, bia through the admin option
        const RawReply created =
            get(kRoot + "velNwUsr.php?Login=" + kLogin + "&Senha=" + kPassword +
                "&Email=ana@x.pt&Nome=Ana_Concei\xe7\xe3o");
        QCOMPARE(created.status, 200);
        QVERIFY(created.body.startsWith("Conta criada"));
        QCOMPARE(server_.admin({"--add-account", "bia", "--name", "Bia Lima", "--email", "bia@x"},
                               "outra"),
                 0);
        QCOMPARE(server_.admin(
                     {"--add-adventure", "bia1", "--adventure-name", "Da Bia", "--owner", "bia"}),
                 0);
    }

    void newAccountRefusals_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("startsWith");
        QTest::newRow("login taken") << QByteArray("Login=ana&Senha=x&Email=e&Nome=n")
                                     << QByteArray("Este login j\xe1 est\xe1 em uso");
        QTest::newRow("login of 17") << QByteArray("Login=abcdefghijklmnopq&Senha=x&Email=e&Nome=n")
                                     << QByteArray("Login e senha devem ter");
        QTest::newRow("password of 17")
            << QByteArray("Login=novo&Senha=abcdefghijklmnopq&Email=e&Nome=n")
            << QByteArray("Login e senha devem ter");
        QTest::newRow("no e-mail")
            << QByteArray("Login=novo&Senha=x&Email=&Nome=n") << QByteArray("Preencha");
        QTest::newRow("no name key")
            << QByteArray("Login=novo&Senha=x&Email=e") << QByteArray("Preencha");
        QTest::newRow("blank in login") << QByteArray("Login=no vo&Senha=x&Email=e&Nome=n")
                                        << QByteArray("O login n\xe3o pode");
        QTest::newRow("name of 256") << "Login=novo&Senha=x&Email=e&Nome=" + QByteArray(256, 'n')
                                     << QByteArray("Nome, e-mail e nome do adventure");
        QTest::newRow("e-mail of 256")
            << "Login=novo&Senha=x&Email=" + QByteArray(256, 'e') + "&Nome=n"
            << QByteArray("Nome, e-mail e nome do adventure");
    }
    void newAccountRefusals() {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, startsWith);
        const RawReply reply = get(kRoot + "velNwUsr.php?" + query);
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.body.startsWith(startsWith), reply.body.constData());
        // nothing was created: the refused login can't log in
        QVERIFY(!get(kRoot + "velLog.php?Login=novo&Senha=x").body.startsWith("Ok"));
    }

    void login() {
        const RawReply reply = get(kRoot + "velLog.php?Login=" + kLogin + "&Senha=" + kPassword);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value("content-type"),
                 QByteArray("text/plain; charset=windows-1252"));
        const QList<QByteArray> lines = reply.body.split('\n');
        QCOMPARE(lines.size(), 12);  // joined by CR LF, no break after the last
        QVERIFY(!reply.body.endsWith('\n'));
        const QList<QByteArray> clean = crlfLines(reply.body + "\r\n");
        QCOMPARE(clean[0], QByteArray("Ok"));
        QCOMPARE(clean[1], kLogin);
        QCOMPARE(clean[2], QByteArray("Ana_Concei\xe7\xe3o"));
        QCOMPARE(clean[3], QByteArray("ana@x.pt"));
        QVERIFY(clean[4].toInt() > 0);
        QVERIFY(clean[11] != "*");

        const RawReply admin = get(kRoot + "velLog.php?Login=bia&Senha=outra");
        QCOMPARE(crlfLines(admin.body).value(2), QByteArray("Bia_Lima"));
    }

    void wrongCredentials_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("login, wrong password") << kRoot + "velLog.php?Login=ana&Senha=p w";
        QTest::newRow("login, unknown account") << kRoot + "velLog.php?Login=zeca&Senha=x";
        QTest::newRow("list, password of another account")
            << kRoot + "velList.php?Login=ana&Senha=outra";
        QTest::newRow("script list, wrong password") << kRoot + "velLsScp.php" + keys("ana", "x");
        QTest::newRow("login, no query") << kRoot + "velLog.php";
        QTest::newRow("login, password key missing") << kRoot + "velLog.php?Login=ana";
    }
    void wrongCredentials() {
        QFETCH(QByteArray, target);
        const RawReply reply = get(target);
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.body.isEmpty());
        QVERIFY2(!reply.body.startsWith("Ok"), reply.body.constData());
        QVERIFY(!reply.body.contains('\n'));
        verifyStillServing();
    }

    void newAdventure_data() {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("idxOverride");
        QTest::addColumn<bool>("created");
        QTest::newRow("created") << kPrefix << QByteArray() << true;
        QTest::newRow("6 characters") << QByteArray("c_ast9") << QByteArray() << true;
        QTest::newRow("taken by the same account") << kPrefix << QByteArray() << false;
        QTest::newRow("taken by another account") << QByteArray("bia1") << QByteArray() << false;
        QTest::newRow("2 characters") << QByteArray("ca") << QByteArray() << false;
        QTest::newRow("7 characters") << QByteArray("castelo") << QByteArray() << false;
        QTest::newRow("hyphen") << QByteArray("ca-st") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray("ca st") << QByteArray() << false;
        QTest::newRow("Idx of another account")
            << QByteArray("outro") << QByteArray("999") << false;
    }
    void newAdventure() {
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, idxOverride);
        QFETCH(bool, created);
        const QByteArray idx =
            idxOverride.isEmpty()
                ? crlfLines(get(kRoot + "velLog.php?Login=ana&Senha=" + kPassword).body).value(4)
                : idxOverride;
        const int before = listing("velList.php").size();
        const RawReply reply = get(kRoot + "vebNwAdv.php?Login=ana&Senha=" + kPassword +
                                   "&Pfx=" + prefix + "&Idx=" + idx + "&Nom=O_Castelo");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body == "Ok", created);
        const QList<QByteArray> after = listing("velList.php");
        QCOMPARE(after.size(), before + (created ? 1 : 0));
        QCOMPARE(after.value(0), QByteArray("Ok"));
        if (created) {
            QVERIFY(after.contains("O_Castelo|" + prefix));
        }
    }

    void longNames_data() {
        QTest::addColumn<QByteArray>("put");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("stored");

        // Stored as NAME.scp or NAME.obj, or as cast-NAME: each must fit in 255 bytes, in
        // UTF-8 where accents take two.
        QTest::newRow("script of 251")
            << QByteArray("velPtScp.php") << QByteArray("Scp") << QByteArray(251, 's') << true;
        QTest::newRow("script of 252")
            << QByteArray("velPtScp.php") << QByteArray("Scp") << QByteArray(252, 's') << false;
        QTest::newRow("script of 60000")
            << QByteArray("velPtScp.php") << QByteArray("Scp") << QByteArray(60000, 's') << false;
        QTest::newRow("object of 125 accents")
            << QByteArray("velPtObj.php") << QByteArray("Obj") << QByteArray(125, '\xe7') << true;
        QTest::newRow("object of 126 accents")
            << QByteArray("velPtObj.php") << QByteArray("Obj") << QByteArray(126, '\xe7') << false;
        QTest::newRow("media of 250") << QByteArray("velPtImg.php") << QByteArray("Arq")
                                      << QByteArray(246, 'm') + ".png" << true;
        QTest::newRow("media of 251") << QByteArray("velPtImg.php") << QByteArray("Arq")
                                      << QByteArray(247, 'm') + ".png" << false;
    }
    void longNames() {
        QFETCH(QByteArray, put);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, name);
        QFETCH(bool, stored);
        const bool media = key == "Arq";
        const RawReply reply =
            post(kRoot + put + keys() + "&" + key + "=" + name,
                 media ? fileField("C:\\x\\" + name, "imagem") : textField("texto longo"));
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.body.startsWith(stored ? (media ? "Arquivo recebido" : "Ok")
                                              : "Nome longo demais"),
                 reply.body.left(200).constData());
        const QByteArray list = media          ? "velLsArq.php"
                                : key == "Scp" ? "velLsScp.php"
                                               : "velLsObj.php";
        QCOMPARE(listing(list).contains(name), stored);
        if (stored) {
            const RawReply back =
                media ? get(kRoot + kPrefix + "-" + name)
                      : get(kRoot + (key == "Scp" ? "velGtScp.php" : "velGtObj.php") + keys() +
                            "&" + key + "=" + name);
            QCOMPARE(back.body, media ? QByteArray("imagem") : QByteArray("Ok\r\ntexto longo"));
        }
    }

    void longAdventureName() {
        const QByteArray idx =
            crlfLines(get(kRoot + "velLog.php?Login=ana&Senha=" + kPassword).body).value(4);
        const QByteArray add = kRoot + "vebNwAdv.php?Login=ana&Senha=" + kPassword + "&Idx=" + idx;
        QVERIFY(
            get(add + "&Pfx=longo&Nom=" + QByteArray(256, 'n')).body.startsWith("Nome, e-mail"));
        QCOMPARE(get(add + "&Pfx=longo&Nom=" + QByteArray(255, 'n')).body, QByteArray("Ok"));
        QVERIFY(listing("velList.php").contains(QByteArray(255, 'n') + "|longo"));
    }

    void texts_data() {
        QTest::addColumn<QByteArray>("put");
        QTest::addColumn<QByteArray>("get");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("nameKey");  // empty for the definitions
        QTest::addColumn<QByteArray>("content");

        QTest::newRow("script, accented")
            << QByteArray("velPtScp.php") << QByteArray("velGtScp.php")
            << QByteArray("velLsScp.php") << QByteArray("&Scp=abertura")
            << QByteArray("LOCAL sal\xe3o\r\nDESCRI\xc7\xc3O Voc\xea est\xe1 aqui.\r\n");
        QTest::newRow("script named with blank and cedilla, every byte")
            << QByteArray("velPtScp.php") << QByteArray("velGtScp.php")
            << QByteArray("velLsScp.php")
            << QByteArray(
                   "&Scp=ca\xe7"
                   "a 2")
            << everyByte();
        QTest::newRow("object, bare LF and no final break")
            << QByteArray("velPtObj.php") << QByteArray("velGtObj.php")
            << QByteArray("velLsObj.php") << QByteArray("&Obj=lanterna")
            << QByteArray("NOME lanterna\nPESO 2");
        QTest::newRow("object, empty")
            << QByteArray("velPtObj.php") << QByteArray("velGtObj.php")
            << QByteArray("velLsObj.php") << QByteArray("&Obj=vazio") << QByteArray("");
        QTest::newRow("definitions")
            << QByteArray("velPtDef.php") << QByteArray("velGtDef.php") << QByteArray()
            << QByteArray() << QByteArray("[Adventure]\r\nNome=Castelo\r\n\x80\x9f\xff");
    }
    void texts() {
        QFETCH(QByteArray, put);
        QFETCH(QByteArray, get);
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, nameKey);
        QFETCH(QByteArray, content);

        const RawReply stored = post(kRoot + put + keys() + nameKey, textField(content));
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.body, QByteArray("Ok"));

        const RawReply fetched = this->get(kRoot + get + keys() + nameKey);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, "Ok\r\n" + content);

        if (!list.isEmpty()) {
            const RawReply listed = this->get(kRoot + list + keys());
            QVERIFY(listed.body.startsWith("Ok\r\n"));
            QVERIFY(listed.body.endsWith("\r\n"));
            const QList<QByteArray> names = crlfLines(listed.body).mid(1);
            QVERIFY(names.contains(nameKey.mid(nameKey.indexOf('=') + 1)));
            QList<QByteArray> sorted = names;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(names, sorted);
        }
    }

    void replaceText() {
        QCOMPARE(post(kRoot + "velPtScp.php" + keys() + "&Scp=troca", textField("um")).body,
                 QByteArray("Ok"));
        QCOMPARE(post(kRoot + "velPtScp.php" + keys() + "&Scp=troca", textField("dois")).body,
                 QByteArray("Ok"));
        QCOMPARE(get(kRoot + "velGtScp.php" + keys() + "&Scp=troca").body,
                 QByteArray("Ok\r\ndois"));
        QCOMPARE(listing("velLsScp.php").count("troca"), 1);
    }

    void missingItems_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("script") << kRoot + "velGtScp.php" + keys() + "&Scp=nada";
        QTest::newRow("object") << kRoot + "velGtObj.php" + keys() + "&Obj=nada";
        QTest::newRow("definitions of a fresh adventure")
            << kRoot + "velGtDef.php" + keys(kLogin, kPassword, "c_ast9");
        QTest::newRow("script key missing") << kRoot + "velGtScp.php" + keys();
    }
    void missingItems() {
        QFETCH(QByteArray, target);
        const RawReply reply = get(target);
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.body.isEmpty());
        QVERIFY(!reply.body.startsWith("Ok"));
        QVERIFY(!reply.body.contains('\n'));
    }

    void media_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("size");
        QTest::newRow("png") << QByteArray("mapa.png") << QByteArray("image/png") << 3000;
        QTest::newRow("GIF upper case") << QByteArray("Porta.GIF") << QByteArray("image/gif") << 10;
        QTest::newRow("jpg with blank and cedilla") << QByteArray(
                                                           "pra\xe7"
                                                           "a 1.jpg")
                                                    << QByteArray("image/jpeg") << 5000;
        QTest::newRow("wav") << QByteArray("trovao.wav") << QByteArray("audio/wav") << 70000;
        QTest::newRow("mp3") << QByteArray("tema.mp3") << QByteArray("audio/mpeg") << 1;
        QTest::newRow("ogg, empty") << QByteArray("nada.ogg") << QByteArray("audio/ogg") << 0;
        QTest::newRow("past the memory threshold")
            << QByteArray("grande.wav") << QByteArray("audio/wav") << 17 * 1024 * 1024;
    }
    void media() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, type);
        QFETCH(int, size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) {
            bytes[i] = char((quint32(i) * 7919u + quint32(size)) >>
                            3);  // every byte value, CR LF and NUL included
        }
        const RawReply stored = post(kRoot + "velPtImg.php" + keys() + "&Arq=" + name,
                                     fileField("C:\\Velmora\\Castelo\\" + name, bytes));
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.body,
                 "Arquivo recebido: " + name + " (" + QByteArray::number(size) + " bytes)");

        const RawReply fetched = get(kRoot + kPrefix + "-" + name);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.headers.value("content-type"), type);
        QCOMPARE(fetched.headers.value("content-length"), QByteArray::number(size));
        QVERIFY(fetched.body == bytes);
        QVERIFY(listing("velLsArq.php").contains(name));
    }

    void mediaRefusals_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("program") << QByteArray("Castelo.exe");
        QTest::newRow("no extension") << QByteArray("mapa");
        QTest::newRow("slash") << QByteArray("../x.png");
        QTest::newRow("backslash") << QByteArray("a\\b.png");
        QTest::newRow("colon") << QByteArray("c:x.png");
        QTest::newRow("dot dot") << QByteArray("a..png");
    }
    void mediaRefusals() {
        QFETCH(QByteArray, name);
        const QList<QByteArray> before = listing("velLsArq.php");
        const RawReply reply = post(kRoot + "velPtImg.php" + keys() + "&Arq=" + name,
                                    fileField("C:\\x\\" + name, "bytes"));
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.body.startsWith("Arquivo recebido"));
        QCOMPARE(listing("velLsArq.php"), before);
    }

    void mediaMissing_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("unknown file") << kRoot + kPrefix + "-nada.png";
        QTest::newRow("unknown prefix") << kRoot + "zzz-mapa.png";
        QTest::newRow("no hyphen") << kRoot + "mapa.png";
        QTest::newRow("other account's media path") << kRoot + "bia1-mapa.png";
        QTest::newRow("unknown script") << kRoot + "velXyz.php" + keys();
        QTest::newRow("outside the folders") << QByteArray("/etc/passwd");
    }
    void mediaMissing() {
        QFETCH(QByteArray, target);
        QCOMPARE(get(target).status, 404);
        verifyStillServing();
    }

    void refusedNames_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("nameKey");
        QTest::newRow("put script slash") << QByteArray("velPtScp.php") << QByteArray("&Scp=a/b");
        QTest::newRow("put script backslash")
            << QByteArray("velPtScp.php") << QByteArray("&Scp=a\\b");
        QTest::newRow("put script dot dot") << QByteArray("velPtScp.php") << QByteArray("&Scp=..");
        QTest::newRow("put object colon") << QByteArray("velPtObj.php") << QByteArray("&Obj=c:x");
        QTest::newRow("put object dot") << QByteArray("velPtObj.php") << QByteArray("&Obj=.");
        QTest::newRow("put script empty") << QByteArray("velPtScp.php") << QByteArray("&Scp=");
        QTest::newRow("get script dot dot")
            << QByteArray("velGtScp.php") << QByteArray("&Scp=../x");
        QTest::newRow("get object slash")
            << QByteArray("velGtObj.php") << QByteArray("&Obj=/etc/x");
    }
    void refusedNames() {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, nameKey);
        const QList<QByteArray> scripts = listing("velLsScp.php");
        const QList<QByteArray> objects = listing("velLsObj.php");
        const RawReply reply = script.contains("Pt")
                                   ? post(kRoot + script + keys() + nameKey, textField("x"))
                                   : get(kRoot + script + keys() + nameKey);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.startsWith("Nome inv\xe1lido"));
        QCOMPARE(listing("velLsScp.php"), scripts);
        QCOMPARE(listing("velLsObj.php"), objects);
    }

    void prefixRefusals_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("post");
        QTest::newRow("list another account's adventure")
            << kRoot + "velLsScp.php" + keys(kLogin, kPassword, "bia1") << false;
        QTest::newRow("put into another account's adventure")
            << kRoot + "velPtScp.php" + keys(kLogin, kPassword, "bia1") + "&Scp=intruso" << true;
        QTest::newRow("put into a prefix that doesn't exist")
            << kRoot + "velPtDef.php" + keys(kLogin, kPassword, "nada") << true;
        QTest::newRow("get from a prefix that doesn't exist")
            << kRoot + "velGtDef.php" + keys(kLogin, kPassword, "nada") << false;
        QTest::newRow("prefix key missing")
            << kRoot + "velLsArq.php?Login=ana&Senha=" + kPassword << false;
    }
    void prefixRefusals() {
        QFETCH(QByteArray, target);
        QFETCH(bool, post);
        const RawReply reply = post ? this->post(target, textField("x")) : get(target);
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.body.startsWith("Ok"));
        // bia's adventure stays empty
        QCOMPARE(crlfLines(get(kRoot + "velLsScp.php?Login=bia&Senha=outra&Pfx=bia1").body),
                 QList<QByteArray>{"Ok"});
    }

    void badBodies_data() {
        QTest::addColumn<QByteArray>("request");
        const QByteArray target = kRoot + "velPtScp.php" + keys() + "&Scp=ruim";
        const QByteArray whole = textField(
            "conte\xfa"
            "do");
        QTest::newRow("truncated multipart")
            << postRequest(target, whole.left(whole.size() - 12), kBoundary);
        QTest::newRow("boundary not in the body") << postRequest(target, whole, "outra");
        QTest::newRow("no boundary parameter")
            << QByteArray("POST " + target +
                          " HTTP/1.0\r\nContent-Type: multipart/form-data\r\n"
                          "Content-Length: " +
                          QByteArray::number(whole.size()) + "\r\n\r\n" + whole);
        QTest::newRow("field missing") << postRequest(target, textField("x", "outro"), kBoundary);
        QTest::newRow("file instead of text")
            << postRequest(target, fileField("a.txt", "x"), kBoundary);
    }
    void badBodies() {
        QFETCH(QByteArray, request);
        const RawReply reply = exchange(server_.port(), request);
        QCOMPARE(reply.status, 400);
        QVERIFY(!reply.body.isEmpty());
        QVERIFY(!listing("velLsScp.php").contains("ruim"));
        verifyStillServing();
    }

    void malformedRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("request line of one word") << QByteArray("HELLO\r\n\r\n");
        QTest::newRow("binary noise") << QByteArray("\x16\x03\x01\x02\x05\x01\r\n\r\n");
        QTest::newRow("head past the limit")
            << QByteArray("GET /" + QByteArray(70000, 'a') + " HTTP/1.1\r\n\r\n");
        QTest::newRow("bad header line") << QByteArray("GET / HTTP/1.1\r\nno colon here\r\n\r\n");
        QTest::newRow("bad content length")
            << QByteArray("POST /x HTTP/1.1\r\nContent-Length: -4\r\n\r\n");
    }
    void malformedRequests() {
        QFETCH(QByteArray, request);
        const RawReply reply = exchange(server_.port(), request);
        QCOMPARE(reply.status, 400);
        verifyStillServing();
    }

    void keepAlive_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QByteArray>("connectionHeader");
        QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << QByteArray();
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive\r\n")
            << QByteArray("keep-alive");
    }
    void keepAlive() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, extra);
        QFETCH(QByteArray, connectionHeader);
        RawConnection connection(server_.port());
        QVERIFY(connection.connected());
        const QByteArray target = kRoot + "velLog.php?Login=ana&Senha=" + kPassword;
        for (int i = 0; i < 2; ++i) {
            connection.send(getRequest(target, version, extra));
            const RawReply reply = connection.read();
            QCOMPARE(reply.status, 200);
            QVERIFY(reply.body.startsWith("Ok\r\n"));
            if (!connectionHeader.isEmpty()) {
                QCOMPARE(reply.headers.value("connection").toLower(), connectionHeader);
            }
        }
        // two requests in one write
        connection.send(
            getRequest(target, version, extra) +
            getRequest(kRoot + "velList.php?Login=ana&Senha=" + kPassword, version, extra));
        QVERIFY(connection.read().body.startsWith("Ok\r\nana"));
        QVERIFY(connection.read().body.startsWith("Ok\r\n"));
    }

    void severalConnectionsAtOnce() {
        // every connection is open before any is served to the end
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < 8; ++i) {
            connections.push_back(std::make_unique<RawConnection>(server_.port()));
            QVERIFY(connections.back()->connected());
        }
        for (auto it = connections.rbegin(); it != connections.rend(); ++it) {
            (*it)->send(getRequest(kRoot + "velLsScp.php" + keys()));
        }
        for (auto& connection : connections) {
            const RawReply reply = connection->read();
            QCOMPARE(reply.status, 200);
            QVERIFY(reply.body.startsWith("Ok\r\n"));
        }
    }

    void http10WithoutKeepAliveCloses() {
        RawConnection connection(server_.port());
        connection.send(getRequest(kRoot + "velLog.php?Login=ana&Senha=" + kPassword, "HTTP/1.0"));
        QCOMPARE(connection.read().status, 200);
        QVERIFY(connection.closedByPeer());
    }

    void pages() {
        const RawReply vip = get("/html/vastrema/pags/asvip.htm");
        QCOMPARE(vip.status, 200);
        QVERIFY(vip.headers.value("content-type").startsWith("text/html"));

        // a name that would be markup shows as text
        QCOMPARE(server_.admin(
                     {"--add-adventure", "tag", "--adventure-name", "<b>&x", "--owner", "ana"}),
                 0);
        const QByteArray idx =
            crlfLines(get(kRoot + "velLog.php?Login=ana&Senha=" + kPassword).body).value(4);
        QVERIFY(!get("/html/vastrema/velmora.php?Idx=" + idx + "&Pfx=tag").body.contains("<b>"));

        const RawReply page = get("/html/vastrema/velmora.php?Idx=" + idx + "&Pfx=cast");
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("O Castelo"));
        QVERIFY(page.body.contains("<img src=\"/velmora/zanpo/cast-mapa.png\""));
        // the browser's percent-encoded form of a media address reaches the same file
        QVERIFY(page.body.contains("/velmora/zanpo/cast-pra%E7a%201.jpg"));
        QCOMPARE(get(kRoot + "cast-pra%E7a%201.jpg").status, 200);
    }

    void adminIsIdempotent() {
        const QStringList add = {"--add-account", "bia", "--name", "X", "--email", "y"};
        QCOMPARE(server_.admin(add, "mudada"), 0);
        // the first password still holds
        QVERIFY(get(kRoot + "velLog.php?Login=bia&Senha=outra").body.startsWith("Ok"));
        QVERIFY(!get(kRoot + "velLog.php?Login=bia&Senha=mudada").body.startsWith("Ok"));
        QVERIFY(server_.admin({"--add-account", "semsenha", "--name", "X", "--email", "y"}) != 0);
        QVERIFY(server_.admin(
                    {"--add-adventure", "cast", "--adventure-name", "X", "--owner", "bia"}) != 0);
    }

    void blockedAccount() {
        QCOMPARE(server_.admin({"--block-account", "bia"}), 0);
        const QList<QByteArray> lines =
            crlfLines(get(kRoot + "velLog.php?Login=bia&Senha=outra").body + "\r\n");
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines[0], QByteArray("Ok"));
        QCOMPARE(lines[11], QByteArray("*"));
        QVERIFY(get(kRoot + "velList.php?Login=bia&Senha=outra").body.contains("bloqueado"));
        QCOMPARE(server_.admin({"--unblock-account", "bia"}), 0);
        QVERIFY(get(kRoot + "velList.php?Login=bia&Senha=outra").body.startsWith("Ok\r\n"));
        QVERIFY(server_.admin({"--block-account", "ningu\xe9m"}) != 0);
    }

    void survivesRestart() {
        QVERIFY(server_.stop());
        QVERIFY(server_.start());
        QCOMPARE(get(kRoot + "velGtScp.php" + keys() + "&Scp=abertura").body,
                 QByteArray("Ok\r\nLOCAL sal\xe3o\r\nDESCRI\xc7\xc3O Voc\xea est\xe1 aqui.\r\n"));
        const RawReply media = get(kRoot + kPrefix + "-trovao.wav");
        QCOMPARE(media.status, 200);
        QCOMPARE(media.body.size(), 70000);
        verifyStillServing();
    }
};

QTEST_GUILESS_MAIN(TestStandIn)
#include "tst_standin.moc"
