// Placeholder until its issue builds it.
#include "service/HttpClient.h"
#include "core/Failure.h"

struct HttpClient::Impl {};
HttpClient::HttpClient() {}
HttpClient::~HttpClient() {}
QByteArray HttpClient::get(const QString&) { throw Failure(QStringLiteral("não implementado")); }
QByteArray HttpClient::post(const QString&, const MultipartBody&) { throw Failure(QStringLiteral("não implementado")); }
void HttpClient::getInto(const QString&, ByteSink&) { throw Failure(QStringLiteral("não implementado")); }
void HttpClient::clearCredentials() { throw Failure(QStringLiteral("não implementado")); }
void HttpClient::setReadTimeout(int) { throw Failure(QStringLiteral("não implementado")); }
void HttpClient::setConnectTimeout(int) { throw Failure(QStringLiteral("não implementado")); }
int HttpClient::readTimeout() const { throw Failure(QStringLiteral("não implementado")); }
int HttpClient::connectTimeout() const { throw Failure(QStringLiteral("não implementado")); }
int HttpClient::cookieCount() const { throw Failure(QStringLiteral("não implementado")); }
