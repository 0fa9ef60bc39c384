#pragma once

#include <QString>
#include <QtGlobal>

#include "session/FrontEnd.h"

// What a command prints as a transfer goes: the terminal's progress (TransferReport) or the
// lines for scripts (JsonReport). The front end hands it the session's events.
class TransferOutput {
  public:
    virtual ~TransferOutput() = default;

    // Totals of the transfer that starts; `bytes` negative when unknown.
    virtual void begin(int files, qint64 bytes) = 0;
    // A stage's status line.
    virtual void stage(const QString& text) = 0;
    virtual void fileStarted(const FileEvent& file) = 0;
    virtual void fileProgress(const FileEvent& file, qint64 bytesSoFar) = 0;
    virtual void fileFinished(const FileEvent& file) = 0;
    // A request of the file failed and goes again.
    virtual void fileRetrying(const FileEvent& file, const RetryNote& note) = 0;
    // The transfer is over.
    virtual void end() = 0;
};
