#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "mirror/TransferObserver.h"

// Follows a selection or a transfer for the terminal: on a terminal one progress line
// redrawn in place (file n of N, bytes, rate, the current file, time left), else a plain line
// per file; nothing with --quiet. Keeps the service's lists, the refusals and the files not
// written, and prints the service's answer to each media file.
class TransferReport : public TransferObserver {
  public:
    TransferReport(bool quiet, bool terminal) : quiet_(quiet), terminal_(terminal) {}

    // Totals of the transfer that starts; `bytes` negative when unknown.
    void begin(int files, qint64 bytes);
    // A stage's status line, shown as a plain line.
    void stage(const QString& text);
    // Ends the progress line.
    void end();

    void listed(ServerList list, const QStringList& lines) override;
    void fileStarted(const QString& file) override;
    void fileFinished(const QString& file, qint64 bytes, bool accepted,
                      const QString& reply) override;

    QStringList scripts;
    QStringList objects;
    QStringList media;
    QList<std::pair<QString, QString>> refused;  // file and the service's text
    QStringList notWritten;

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
