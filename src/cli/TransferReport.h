#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include "cli/TransferOutput.h"
#include "transfer/RecentRate.h"

// Follows a transfer for the terminal: on a terminal one progress line redrawn in place (file
// n of N, bytes, rate, the current file, time left), never wider than the terminal, else a
// plain line per file; nothing with --quiet. Prints the service's answer to each media file
// sent.
class TransferReport : public TransferOutput {
  public:
    TransferReport(bool quiet, bool terminal) : quiet_(quiet), terminal_(terminal) {}

    void begin(int files, qint64 bytes) override;
    void stage(const QString& text) override;
    void end() override;

    void fileStarted(const FileEvent& file) override;
    void fileProgress(const FileEvent& file, qint64 bytesSoFar) override;
    void fileFinished(const FileEvent& file) override;
    // One line on stderr, --quiet or not: the file, why its try failed, the try that goes.
    void fileRetrying(const FileEvent& file, const RetryNote& note) override;

    // The progress line fitted to `columns`: the file's name is shortened with "…" first,
    // then the parts at the end are left out.
    static QString fitted(const QStringList& parts, qsizetype nameAt, int columns);
    // A time left as a clock shows it: M:SS, from an hour on H:MM:SS.
    static QString durationText(qint64 seconds);

  private:
    void draw();
    void clearLine();
    void sample();
    qint64 bytesSoFar() const;
    QStringList progressParts(qsizetype& nameAt) const;

    bool quiet_;
    bool terminal_;
    bool lineShown_ = false;
    int files_ = 0;
    qint64 bytes_ = -1;
    int filesDone_ = 0;
    qint64 bytesDone_ = 0;        // of the files finished
    QHash<QString, qint64> out_;  // the files on their way, with their bytes so far
    QString current_;
    QElapsedTimer clock_;
    qint64 drawnAtMs_ = 0;  // on the clock, the last redraw that progress made
    RecentRate rate_;
};
