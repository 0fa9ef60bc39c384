#include "transfer/FileRunner.h"

#include "transfer/StopRequest.h"

void OneAtATime::run(qsizetype files, const MakeStep& step) {
    for (qsizetype i = 0; i < files; ++i) {
        if (stop_) {
            stop_->check();
        }
        const std::unique_ptr<FileStep> file = step(i);
        file->begin(http_);
        file->carry(http_);
        if (!file->end()) {
            return;
        }
    }
}
