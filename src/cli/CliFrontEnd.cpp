/*
 * Passes the session's events on: stages, file starts, progress and retries go to the transfer
 * output, while launches and, when a callback is set, finished files go to the command.
 */
#include "cli/CliFrontEnd.h"

#include "cli/TransferOutput.h"

void CliFrontEnd::launch(const QString& target, const QString&) {
    // Without a callback the target is dropped silently.
    if (onLaunch) {
        onLaunch(target);
    }
}

void CliFrontEnd::stageStarted(const QString& text) {
    report_.stage(text);
}

void CliFrontEnd::fileStarted(const FileEvent& file) {
    report_.fileStarted(file);
}

void CliFrontEnd::fileFinished(const FileEvent& file) {
    if (onFileFinished) {
        onFileFinished(file);
        return;
    }
    report_.fileFinished(file);
}

void CliFrontEnd::fileProgress(const FileEvent& file, qint64 bytesSoFar) {
    report_.fileProgress(file, bytesSoFar);
}

void CliFrontEnd::fileRetrying(const FileEvent& file, const RetryNote& note) {
    report_.fileRetrying(file, note);
}
