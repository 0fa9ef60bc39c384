#include "cli/RequestLog.h"

#include <QByteArray>
#include <QString>
#include <atomic>

#include "cli/Console.h"
#include "common/Win1252.h"
#include "net/HttpClient.h"

namespace {

std::atomic<bool> logging = false;

}  // namespace

void logRequests(bool on) {
    logging = on;
}

void followRequests(HttpClient& http) {
    if (!logging) {
        return;
    }
    const bool terminal = isTerminal(stderr);
    http.setRequestLog([terminal](const char* method, const QByteArray& target) {
        // On a terminal the progress line is cleared first, and redrawn by the next event.
        writeRaw(stderr, QStringLiteral("%1%2 %3\n")
                             .arg(terminal ? QStringLiteral("\r\033[K") : QString(),
                                  QLatin1String(method), shown(fromWin1252(target), 8192)));
    });
}
