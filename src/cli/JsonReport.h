#pragma once

#include <QJsonObject>
#include <QString>

#include "cli/TransferOutput.h"
#include "transfer/ItemKind.h"

struct PlannedFile;

// A transfer's events for scripts: one compact JSON object a line on stdout, each with its
// "event": "begin", "stage", "started", "progress", "retry", "finished", "planned" (--dry-run),
// "unchanged" (upload --changed), "deleted" (watch) and, last, "end" with the exit status. Nothing
// else goes to stdout in this mode.
class JsonReport : public TransferOutput {
  public:
    void begin(int files, qint64 bytes) override;
    void stage(const QString& text) override;
    void fileStarted(const FileEvent& file) override;
    void fileProgress(const FileEvent& file, qint64 bytesSoFar) override;
    void fileFinished(const FileEvent& file) override;
    void fileRetrying(const FileEvent& file, const RetryNote& note) override;
    // The end line comes from endOf(), with the exit status.
    void end() override {}

    // A file --dry-run would carry.
    static void planned(const PlannedFile& file);
    // How many files upload --changed left out, unchanged.
    static void unchanged(int files);
    // A file watch saw leave the folder (never sent: the service has no delete).
    static void deleted(const QString& file);
    // The last line: the exit status, and the error text when there is one.
    static void endOf(int exitCode, const QString& error);
};

// The name of a kind in JSON output.
const char* jsonKind(ItemKind kind);
