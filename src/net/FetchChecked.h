#pragma once

#include <QString>

class HttpClient;
class Indicators;

// A GET guarded by the connection check and the lamp. Never fails: returns the reply text,
// or "Sem conexão!!!" (no request made, lamp left lime) or "Tente novamente!".
QString FetchChecked(HttpClient& http, Indicators& indicators, const QString& address);
// Whether a text FetchChecked returned is one of its own two failure texts.
bool isFetchFailure(const QString& text);
