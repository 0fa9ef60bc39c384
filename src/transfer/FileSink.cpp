/*
 * Passes each piece on to the file after looking for a stop, and turns a failed write into a
 * Failure.
 */
#include "transfer/FileSink.h"

#include "core/Failure.h"
#include "core/Files.h"
#include "core/StopRequest.h"

void FileSink::write(const char* data, std::size_t size) {
    if (stop_) {
        stop_->check();
    }
    if (!file_.write(data, qint64(size))) {
        throw Failure(writeFailureText(file_.path(), file_.errorString()));
    }
}
