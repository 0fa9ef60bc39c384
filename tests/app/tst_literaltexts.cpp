// Texts from the service in the real window: the error box, the status line and the account
// labels show them as they came, never as markup: no picture is loaded, no link is made, and
// a click where a link would be opens nothing.
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/ImageButton.h"
#include "app/TForm1.h"
#include "support/ScopedProcessSettings.h"
#include "support/ScriptedServer.h"

using Reply = ScriptedServer::Reply;

namespace {

// Markup a label would render: bold, a local picture, a link to a local file.
const QStringList kMarkup = {
    QStringLiteral("<b>x</b>"),
    QStringLiteral("<img src=/usr/share/icons/hicolor/48x48/apps/integrador.png width=300>"),
    QStringLiteral("<a href=file:///etc/passwd>abrir abrir abrir abrir abrir abrir</a>"),
};

}  // namespace

// Records every address the desktop was asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestLiteralTexts : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void errorBox_data();
    void errorBox();
    void statusLine_data();
    void statusLine();
    void accountLabels();

  private:
    // Clicks every few pixels along the middle of `label`, where a link would be.
    static void clickAlong(QLabel* label);
    void logIn(const QByteArray& reply);
    QLabel* label(const char* name) const;

    std::unique_ptr<ScopedProcessSettings> settings_;
    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TForm1> form_;
    OpenedUrls urls_;
};

void TestLiteralTexts::init() {
    for (const char* scheme : {"file", "http", "https"}) {
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls_, "open");
    }
    urls_.opened.clear();
    settings_ = std::make_unique<ScopedProcessSettings>();
    server_ = std::make_unique<ScriptedServer>();
    settings_->setSiteRoot(server_->root());
    settings_->setConnected(true);
    dir_ = std::make_unique<QTemporaryDir>();
    TForm1Options options;
    options.keyPath = dir_->filePath(QStringLiteral("password.key"));
    // No showError: failures go to the window's own error box.
    form_ = std::make_unique<TForm1>(dir_->filePath(QStringLiteral("integrador.bin")), options);
    form_->buildPages();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestLiteralTexts::cleanup() {
    form_.reset();
    dir_.reset();
    server_.reset();
    settings_.reset();
    for (const char* scheme : {"file", "http", "https"}) {
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
}

void TestLiteralTexts::clickAlong(QLabel* label) {
    for (int x = 2; x < label->width(); x += 4) {
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, label->height() / 2));
    }
}

QLabel* TestLiteralTexts::label(const char* name) const {
    auto* found = form_->findChild<QLabel*>(QLatin1String(name));
    if (found == nullptr) {
        qFatal("no label %s", name);
    }
    return found;
}

void TestLiteralTexts::logIn(const QByteArray& reply) {
    server_->enqueue(Reply::ok(reply));
    server_->enqueue(Reply::ok("Ok"));
    form_->findChild<QLineEdit*>(QStringLiteral("XLog"))->setText(QStringLiteral("ana"));
    form_->findChild<QLineEdit*>(QStringLiteral("XSen"))->setText(QStringLiteral("pw"));
    QTest::mouseClick(form_->findChild<ImageButton*>(QStringLiteral("btLog")), Qt::LeftButton, {},
                      QPoint(10, 10));
}

void TestLiteralTexts::errorBox_data() {
    QTest::addColumn<QString>("markup");
    for (const QString& markup : kMarkup) {
        QTest::newRow(qPrintable(markup.left(12))) << markup;
    }
}

void TestLiteralTexts::errorBox() {
    QFETCH(QString, markup);
    // An error status's line is the failure's text: the new-account request has no guard, so
    // it reaches the error box.
    const QString statusLine = QStringLiteral("HTTP/1.1 500 ") + markup;
    server_->enqueue(Reply::raw(statusLine.toLatin1() + "\r\nContent-Length: 0\r\n\r\n"));
    const struct {
        const char* name;
        const char* text;
    } fields[] = {{"Edit14", "lu"}, {"Edit15", "pw"}, {"Edit16", "lu@x"}, {"Edit17", "Lu"}};
    for (const auto& field : fields) {
        form_->findChild<QLineEdit*>(QLatin1String(field.name))->setText(QLatin1String(field.text));
    }

    bool seen = false;
    Qt::TextFormat boxFormat = Qt::AutoText;
    QString boxText;
    QList<Qt::TextFormat> labelFormats;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || seen) {
                continue;
            }
            seen = true;
            boxFormat = box->textFormat();
            boxText = box->text();
            for (QLabel* shown : box->findChildren<QLabel*>()) {
                if (shown->text() == statusLine) {
                    labelFormats << shown->textFormat();
                    clickAlong(shown);
                }
            }
            box->done(QMessageBox::Ok);
        }
    });
    watch.start(20);
    QTest::mouseClick(form_->findChild<ImageButton*>(QStringLiteral("btCrc")), Qt::LeftButton, {},
                      QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(seen, 10000);
    watch.stop();
    QCOMPARE(boxText, statusLine);
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(labelFormats, QList<Qt::TextFormat>{Qt::PlainText});
    QCOMPARE(urls_.opened, QList<QUrl>());
}

void TestLiteralTexts::statusLine_data() {
    errorBox_data();
}

void TestLiteralTexts::statusLine() {
    QFETCH(QString, markup);
    // A refused login shows the reply's first line in the status line.
    logIn(markup.toLatin1() + "\r\nmais");
    QLabel* msg = label("Msg");
    QTRY_COMPARE_WITH_TIMEOUT(msg->text(), markup, 10000);
    QCOMPARE(msg->textFormat(), Qt::PlainText);
    QVERIFY(!msg->openExternalLinks());
    clickAlong(msg);
    QCOMPARE(urls_.opened, QList<QUrl>());
}

void TestLiteralTexts::accountLabels() {
    // Line 3, the name, has no "_" to turn into blanks; line 12 is no block mark.
    const QByteArray reply = "Ok\r\nana" + kMarkup.at(0).toLatin1() + "\r\n" +
                             kMarkup.at(1).toLatin1() + "\r\n" + kMarkup.at(2).toLatin1() +
                             "\r\n<i>42</i>\r\n<u>vip</u>\r\n7\r\n<s>8</s>\r\n<h1>9</h1>\r\n10\r\n"
                             "<font color=red>2027</font>\r\n-";
    logIn(reply);
    QTRY_COMPARE_WITH_TIMEOUT(form_->currentPage(), Page::Trevanda, 10000);
    const struct {
        const char* name;
        QString text;
    } rows[] = {{"lbLog", "ana" + kMarkup.at(0)},
                {"lbNome", kMarkup.at(1)},
                {"lbEmail", kMarkup.at(2)},
                {"lbIdx", QStringLiteral("<i>42</i>")},
                {"lbVip", QStringLiteral("<u>vip</u>")},
                {"lbTotCri", QStringLiteral("<s>8</s>")},
                {"lbCda", QStringLiteral("<h1>9</h1>")},
                {"lbValid", QStringLiteral("<font color=red>2027</font>")}};
    for (const auto& row : rows) {
        QLabel* shown = label(row.name);
        QCOMPARE(shown->text(), row.text);
        QVERIFY2(shown->textFormat() == Qt::PlainText, row.name);
        QVERIFY2(!shown->openExternalLinks(), row.name);
        clickAlong(shown);
    }
    QCOMPARE(urls_.opened, QList<QUrl>());
}

QTEST_MAIN(TestLiteralTexts)
#include "tst_literaltexts.moc"
