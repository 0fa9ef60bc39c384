#include "transfer/FileRunner.h"

void OneAtATime::run(qsizetype files, const MakeStep& step) {
    for (qsizetype i = 0; i < files; ++i) {
        const std::unique_ptr<FileStep> file = step(i);
        file->begin(http_);
        file->carry(http_);
        if (!file->end()) {
            return;
        }
    }
}
