/*
 * Builds the failure that names a file, and puts error statuses into words for the user.
 */
#include "transfer/FileFailure.h"

#include "net/HttpFailures.h"

// Without a `?` indexOf gives -1, and left(-1) keeps the whole address.
FileFailure::FileFailure(const Failure& failure, QString file, const QString& address, Way way)
    : Failure(failure.text(), failure.reason()),
      file_(std::move(file)),
      where_(address.left(address.indexOf(QLatin1Char('?')))),
      way_(way) {}

QString refusalText(int status) {
    const auto named = [status](const char* what) {
        return QStringLiteral("%1 (HTTP %2)").arg(QString::fromUtf8(what)).arg(status);
    };
    switch (status) {
        case 403:
            return named("acesso negado");
        case 404:
            return named("endereço não encontrado");
        case 413:
            return named("grande demais");
        default:
            return QStringLiteral("resposta HTTP %1").arg(status);
    }
}

// Empty means the failure must end the transfer; refusalText never returns an empty text, so the
// two can't be confused.
QString refusalOf(const HttpFailure& failure, const FileFailures& rules) {
    if (!rules.refusalsGoOn || failure.kind() != HttpFailure::Kind::Status) {
        return {};
    }
    return refusalText(failure.status());
}
