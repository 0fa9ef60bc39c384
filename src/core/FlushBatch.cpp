/*
 * Gathers written paths under a mutex and flushes the files first, then their folders. Failures
 * met on the way are noted, and flush() throws after both passes; the destructor leaves them
 * unthrown.
 */
#include "core/FlushBatch.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/Failure.h"
#include "core/Files.h"

FlushBatch::~FlushBatch() {
    std::lock_guard lock(mutex_);
    flushFiles();
    flushFolders();
}

void FlushBatch::add(const QString& path) {
    std::lock_guard lock(mutex_);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    // Files of one folder share a single entry, so it is flushed once.
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
        folders_.push_back(folder);
    }
    files_.push_back(path);
}

void FlushBatch::flush() {
    std::lock_guard lock(mutex_);
    flushFiles();
    flushFolders();
    if (!failure_.isEmpty()) {
        const QString text = failure_;
        failure_.clear();
        throw Failure(text);
    }
}

// Called with mutex_ already held, so it must not lock it again.
void FlushBatch::noteFailure(const QString& path, const QString& reason) {
    if (failure_.isEmpty()) {
        failure_ = writeFailureText(path, QStringLiteral("erro de gravação: %1").arg(reason));
    }
}
