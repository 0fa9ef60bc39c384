#include "service/FetchChecked.h"

#include <exception>

#include "core/FormPort.h"
#include "core/TextLines.h"
#include "service/Connectivity.h"
#include "service/HttpClient.h"

QString FetchChecked(HttpClient& http, FormPort& form, const QString& address) {
    form.setLamp(Lamp::Lime);
    form.processEvents();
    if (!IsConnected()) {
        return QStringLiteral("Sem conexão!!!");
    }
    QString result;
    try {
        result = replyText(http.get(address));
    } catch (const std::exception&) {  // Failure, or anything else the request threw
        result = QStringLiteral("Tente novamente!");
    }
    form.setLamp(Lamp::Maroon);
    return result;
}
