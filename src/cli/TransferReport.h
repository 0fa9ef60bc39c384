#pragma once

#include <QElapsedTimer>
#include <QString>

#include "session/FrontEnd.h"

// Follows a transfer for the terminal: on a terminal one progress line redrawn in place (file
// n of N, bytes, rate, the current file, time left), else a plain line per file; nothing with
// --quiet. Prints the service's answer to each media file sent.
class TransferReport {
  public:
    TransferReport(bool quiet, bool terminal) : quiet_(quiet), terminal_(terminal) {}

    // Totals of the transfer that starts; `bytes` negative when unknown.
    void begin(int files, qint64 bytes);
    // A stage's status line, shown as a plain line.
    void stage(const QString& text);
    // Ends the progress line.
    void end();

    void fileStarted(const FileEvent& file);
    void fileFinished(const FileEvent& file);

  private:
    void draw();
    void clearLine();
    QString progressText() const;

    bool quiet_;
    bool terminal_;
    bool lineShown_ = false;
    int files_ = 0;
    qint64 bytes_ = -1;
    int filesDone_ = 0;
    qint64 bytesDone_ = 0;
    QString current_;
    QElapsedTimer clock_;
};
