// Failed logins in a sliding window, per login and per address, on a clock of our own.
#include "LoginThrottle.h"

#include <QTest>

class TestLoginThrottle : public QObject {
    Q_OBJECT

  private slots:
    void throttle_data() {
        // Each step: "SECOND fail LOGIN ADDRESS" (a check that failed), "SECOND ok LOGIN
        // ADDRESS" (a check that found the right password), "SECOND hold LOGIN ADDRESS" (a check
        // still running) or "SECOND ask LOGIN ADDRESS yes|no|wait" (may a check start; when it
        // does, it ends with neither outcome). Allowances: 2 per login, 3 per address, within 10
        // seconds.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("one mistake") << QStringList{"0 fail ana A", "1 ask ana A yes"};
        QTest::newRow("a login past its allowance, the guessing address")
            << QStringList{"0 fail ana A", "0 fail ana A", "1 ask ana A no"};
        QTest::newRow("a login past its allowance, any address")
            << QStringList{"0 fail ana A", "0 fail ana A", "1 ask ana B no", "1 ask bia A yes"};
        QTest::newRow("a login past its allowance from several addresses")
            << QStringList{"0 fail ana A", "0 fail ana B", "1 ask ana C no", "1 ask bia C yes"};
        QTest::newRow("checks running count against the login")
            << QStringList{"0 hold ana A", "0 hold ana B", "0 ask ana C wait", "0 ask bia C yes"};
        QTest::newRow("checks running count against the address") << QStringList{
            "0 hold x A", "0 hold y A", "0 hold z A", "0 ask w A wait", "0 ask w B yes"};
        QTest::newRow("failures and checks running together")
            << QStringList{"0 fail ana A", "0 hold ana B", "0 ask ana C wait", "0 ask bia C yes"};
        QTest::newRow("a success does not count") << QStringList{
            "0 ok ana A", "0 ok ana A", "0 ok ana A", "0 ask ana A yes", "0 ask ana B yes"};
        QTest::newRow("an address past its allowance") << QStringList{
            "0 fail x A", "0 fail y A", "0 fail z A", "1 ask w A no", "1 ask w B yes"};
        QTest::newRow("the window slides")
            << QStringList{"0 fail ana A", "5 fail ana B", "9 ask ana C no", "10 ask ana C yes",
                           "15 ask ana A yes"};
        QTest::newRow("refusals do not extend a login's window") << QStringList{
            "0 fail ana A", "0 fail ana A", "5 ask ana A no", "9 ask ana B no", "10 ask ana A yes"};
        QTest::newRow("an address's failures and refusals slide out one by one") << QStringList{
            "0 fail a A",     "1 fail b A",  "2 fail c A",  "3 ask d A no", "10 ask d A no",
            "13 ask d A yes", "13 fail e A", "13 fail g A", "13 ask h A no"};

        // The owner: an address that logged in to the login within the window.
        QTest::newRow("the owner's address keeps its allowance") << QStringList{
            "0 ok ana O", "1 fail ana A", "1 fail ana B", "2 ask ana O yes", "2 ask ana C no"};
        QTest::newRow("the owner's address while guesses go on")
            << QStringList{"0 ok ana O",     "1 fail ana A",    "1 fail ana B", "2 ask ana A no",
                           "3 ask ana B no", "4 ask ana O yes", "5 ok ana O",   "9 ask ana O yes"};
        QTest::newRow("the owner's own failures are bounded")
            << QStringList{"0 ok ana O", "1 fail ana O", "1 fail ana O", "2 ask ana O no"};
        QTest::newRow("the owner's failures count against the login")
            << QStringList{"0 ok ana O", "1 fail ana O", "1 fail ana O", "2 ask ana A no"};
        QTest::newRow("a login longer ago than the window is no pass")
            << QStringList{"0 ok ana O", "9 fail ana A", "9 fail ana B", "10 ask ana O no"};
        QTest::newRow("a login to another account is no pass")
            << QStringList{"0 ok bia O", "1 fail ana A", "1 fail ana B", "2 ask ana O no"};
        QTest::newRow("the owner's address past its own allowance") << QStringList{
            "0 ok ana O", "1 fail x O", "1 fail y O", "1 fail z O", "2 ask ana O no"};

        // Refused guesses cost the guesser.
        QTest::newRow("refusals count against the refused address")
            << QStringList{"0 fail ana A",   "0 fail ana B",   "1 ask ana C no", "1 ask ana C no",
                           "1 ask ana C no", "1 ask bia C no", "1 ask bia D yes"};
        QTest::newRow("refusals keep a guessing address shut") << QStringList{
            "0 fail x A",   "0 fail y A",    "0 fail z A",     "8 ask w A no",  "9 ask w A no",
            "9 ask w A no", "10 ask w A no", "10 ask w B yes", "20 ask w A yes"};
        // One new failure as each old one ages out would keep the login shut for good.
        QTest::newRow("one guess as each ages out does not keep a login shut")
            << QStringList{"0 fail ana A",  "1 fail ana A",    "9 ask ana A no",
                           "12 fail ana A", "13 ask ana A no", "13 ask ana B yes"};
        QTest::newRow("a shut login, one more check per address and window")
            << QStringList{"0 fail ana A",    "1 fail ana B",  "5 ask ana C no", "12 fail ana C",
                           "12 ask ana C no", "12 fail ana D", "12 ask ana E no"};
        QTest::newRow("a quiet window ends the watch")
            << QStringList{"0 fail ana A", "1 fail ana A", "12 fail ana A", "12 ask ana A yes"};
    }
    void throttle() {
        QFETCH(QStringList, steps);
        LoginThrottle throttle({2, 3, std::chrono::seconds(10)});
        const LoginThrottle::Clock::time_point start{};
        for (const QString& step : steps) {
            const QStringList part = step.split(' ');
            const auto now = start + std::chrono::seconds(part[0].toInt());
            const std::string login = part[2].toStdString();
            const std::string address = part[3].toStdString();
            if (part[1] == "fail" || part[1] == "ok" || part[1] == "hold") {
                QVERIFY2(throttle.begin(login, address, now) == LoginThrottle::Start::Check,
                         qPrintable(step));
                if (part[1] != "hold") {
                    throttle.end(login, address, now,
                                 part[1] == "fail" ? LoginThrottle::Outcome::Failed
                                                   : LoginThrottle::Outcome::Succeeded);
                }
            } else {
                const auto answer = throttle.begin(login, address, now);
                const auto expected = part[4] == "yes"    ? LoginThrottle::Start::Check
                                      : part[4] == "wait" ? LoginThrottle::Start::Wait
                                                          : LoginThrottle::Start::Refuse;
                QVERIFY2(answer == expected, qPrintable(step));
                if (answer == LoginThrottle::Start::Check) {
                    throttle.end(login, address, now, LoginThrottle::Outcome::Unknown);
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
