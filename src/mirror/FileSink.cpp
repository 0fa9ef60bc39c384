#include "mirror/FileSink.h"

#include "core/Failure.h"

FileSink::~FileSink() {
    if (!committed_) {
        file_.cancelWriting();
    }
}

bool FileSink::open() {
    return file_.open(QIODevice::WriteOnly);
}

void FileSink::write(const char* data, std::size_t size) {
    if (file_.write(data, qint64(size)) != qint64(size)) {
        throw Failure(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                          .arg(file_.fileName(), file_.errorString()));
    }
}

bool FileSink::commit() {
    committed_ = file_.commit();
    return committed_;
}
