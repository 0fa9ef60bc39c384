/*
 * Runs each file's begin, carry and end in turn, stopping when end returns false.
 */
#include "mirror/FileRunner.h"

void OneAtATime::run(qsizetype files, const std::function<FileStep(qsizetype)>& step) {
    for (qsizetype i = 0; i < files; ++i) {
        const FileStep file = step(i);
        file.begin(http_);
        file.carry(http_);
        if (!file.end()) {
            return;
        }
    }
}
