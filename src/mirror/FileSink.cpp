/*
 * Writes received bytes to a file and turns a failed write into a Failure.
 */
#include "mirror/FileSink.h"

#include "core/Failure.h"

void FileSink::write(const char* data, std::size_t size) {
    if (!file_.write(data, qint64(size))) {
        throw Failure(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                          .arg(file_.path(), file_.errorString()));
    }
}
