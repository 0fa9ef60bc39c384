#pragma once

#include <QString>
#include <QStringList>

// The service's three lists of an adventure.
enum class ServerList { Scripts, Objects, Media };

// What a front end may follow of a selection or a transfer beyond its indicators: the lists
// the service gave, and each file as it goes or comes. Every call is ignored unless replaced.
class TransferObserver {
  public:
    virtual ~TransferObserver() = default;

    // A list's lines as the service gave them, its status line first.
    virtual void listed(ServerList list, const QStringList& lines) {
        Q_UNUSED(list);
        Q_UNUSED(lines);
    }
    // `file` as named in the adventure folder.
    virtual void fileStarted(const QString& file) { Q_UNUSED(file); }
    // `bytes` sent or written; `accepted` false for a refused upload or a download not
    // written; `reply` the service's answer to an upload, empty for a download.
    virtual void fileFinished(const QString& file, qint64 bytes, bool accepted,
                              const QString& reply) {
        Q_UNUSED(file);
        Q_UNUSED(bytes);
        Q_UNUSED(accepted);
        Q_UNUSED(reply);
    }
};
