/*
 * Fetches an address as text and returns a Portuguese message in its place when there is no
 * connection or the request throws a standard exception.
 */
#include "service/FetchChecked.h"

#include <exception>

#include "core/Indicators.h"
#include "core/TextLines.h"
#include "service/Connectivity.h"
#include "service/HttpClient.h"

QString FetchChecked(HttpClient& http, Indicators& indicators, const QString& address) {
    indicators.setLamp(Lamp::Lime);
    // The request blocks this thread, so pending events are handled first.
    indicators.processPendingEvents();
    if (!IsConnected()) {
        return QStringLiteral("Sem conexão!!!");
    }
    QString result;
    try {
        result = replyText(http.get(address));
    } catch (const std::exception&) {  // Failure, or anything else the request threw
        result = QStringLiteral("Tente novamente!");
    }
    indicators.setLamp(Lamp::Maroon);
    return result;
}
