/*
 * Turns a GET into text that can always be shown: the reply, or one of two fixed messages that
 * callers tell apart with isFetchFailure.
 */
#include "net/FetchChecked.h"

#include <exception>

#include "core/Indicators.h"
#include "core/TextLines.h"
#include "net/Connectivity.h"
#include "net/HttpClient.h"

namespace {

const QString kNoConnection = QStringLiteral("Sem conexão!!!");
const QString kTryAgain = QStringLiteral("Tente novamente!");

}  // namespace

bool isFetchFailure(const QString& text) {
    return text == kNoConnection || text == kTryAgain;
}

QString FetchChecked(HttpClient& http, Indicators& indicators, const QString& address,
                     const std::function<QByteArray()>& get) {
    indicators.setLamp(Lamp::Lime);
    indicators.processPendingEvents();
    if (!IsConnected()) {
        return kNoConnection;
    }
    QString result;
    try {
        // Inside the try because `get` may throw too, for instance when it hands over an earlier
        // request's failure.
        result = replyText(get ? get() : http.get(address));
    } catch (const std::exception&) {  // Failure, or anything else the request threw
        result = kTryAgain;
    }
    // Reached after a reply and after a failed request alike.
    indicators.setLamp(Lamp::Maroon);
    return result;
}
