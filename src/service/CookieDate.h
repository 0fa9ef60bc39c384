#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

// The moment a cookie's Expires attribute names, read with the cookie-date algorithm of
// RFC 6265 (5.1.1), which accepts the date formats servers really send: seconds since the
// epoch, UTC. None when the text is no such date (a field missing or out of range, a day the
// month doesn't have).
std::optional<qint64> parseCookieDate(QByteArrayView text);
