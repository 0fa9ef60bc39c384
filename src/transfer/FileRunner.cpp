#include "transfer/FileRunner.h"

#include "transfer/ProgressPace.h"
#include "transfer/StopRequest.h"

// `carry` runs on this thread too, so its bytes are told as they come.
void OneAtATime::run(qsizetype files, const MakeStep& step) {
    for (qsizetype i = 0; i < files; ++i) {
        if (stop_) {
            stop_->check();
        }
        const std::unique_ptr<FileStep> file = step(i);
        file->begin(http_);
        ProgressPace pace;
        FileStep* const carrying = file.get();
        file->setCarried([&pace, carrying](qint64 bytes) {
            if (pace.due(bytes)) {
                carrying->progressed(bytes);
            }
        });
        file->carry(http_);
        if (!file->end()) {
            return;
        }
    }
}
