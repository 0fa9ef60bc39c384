#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class HttpClient;
class Indicators;

// A GET guarded by the connection check and the lamp. Never fails: returns the reply text,
// or "Sem conexão!!!" (no request made, lamp left lime) or "Tente novamente!". `get`, when
// given, makes the request instead of `http` (a reply that may have gone ahead).
QString FetchChecked(HttpClient& http, Indicators& indicators, const QString& address,
                     const std::function<QByteArray()>& get = {});
// Whether a text FetchChecked returned is one of its own two failure texts.
bool isFetchFailure(const QString& text);
