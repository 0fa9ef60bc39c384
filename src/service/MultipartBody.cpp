// Placeholder until its issue builds it.
#include "service/MultipartBody.h"
#include "core/Failure.h"

// Construction and destruction do nothing, and each other member throws a Failure reading "não
// implementado", so a caller that adds a part, asks for the size or writes the body gets an
// exception, not an empty result.
MultipartBody::MultipartBody(const QDateTime&) {}
MultipartBody::~MultipartBody() {}
void MultipartBody::addText(const QByteArray&, const QByteArray&) { throw Failure(QStringLiteral("não implementado")); }
void MultipartBody::addFile(const QByteArray&, const QString&, const QByteArray&) { throw Failure(QStringLiteral("não implementado")); }
quint64 MultipartBody::size() const { throw Failure(QStringLiteral("não implementado")); }
void MultipartBody::writeTo(const std::function<void(const char*, std::size_t)>&) const { throw Failure(QStringLiteral("não implementado")); }
QByteArray MultipartBody::toBytes() const { throw Failure(QStringLiteral("não implementado")); }
