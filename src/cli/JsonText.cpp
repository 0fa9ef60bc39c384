#include "cli/JsonText.h"

QString jsonText(const QJsonObject& object, QJsonDocument::JsonFormat format) {
    const QString raw = QString::fromUtf8(QJsonDocument(object).toJson(format));
    QString text;
    text.reserve(raw.size());
    // Outside strings the text is plain ASCII, so each such character is inside one.
    for (const QChar c : raw) {
        const char16_t code = c.unicode();
        if (code >= 0x7F && code <= 0x9F) {
            text += QStringLiteral("\\u%1").arg(unsigned(code), 4, 16, QLatin1Char('0'));
        } else {
            text += c;
        }
    }
    return text;
}
