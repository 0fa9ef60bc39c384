#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/DiskNames.h"

// Whose record it is: the service address (site root), the login, the service adventure's
// prefix and the local adventure folder's absolute path.
struct PushKey {
    QString siteRoot;
    QString login;
    QString prefix;
    QString folder;
};

// What the service holds of a local adventure folder, as far as this program knows: for each
// file, the size and time it had on disk and the hash of the bytes the service accepted (or
// a download wrote). A record that is missing, unreadable, too large, damaged or made for
// another key is no record: every file counts as changed, and nothing is an error.
//
// It lives in memory while a verb runs. Writing the whole record after each of thousands of
// files would cost more than sending them, so save() runs at most every 200 ms while files
// are noted, and always when the record is destroyed, which the verb does when it ends,
// however it ends. A record that can't be written is left as it was: it only saves work.
class PushRecord {
  public:
    PushRecord(const QString& folder, const PushKey& key);
    ~PushRecord();
    PushRecord(const PushRecord&) = delete;
    PushRecord& operator=(const PushRecord&) = delete;

    // The service now holds `file` as `hash`; `stamp` was taken before its bytes were read.
    // `answer`: what the service said to a media file sent, which is never judged (empty for
    // a text, whose answer was, and for a download).
    void note(const QString& file, FileStamp stamp, const QByteArray& hash,
              const QString& answer = {});
    // Whether `file` (at `path`) still holds the bytes recorded: same size and time, else the
    // same hash of the bytes `hashNow` reads (nothing: unreadable, so changed). A media file
    // whose answer differs in form (its own name and the numbers aside) from the answer most
    // media files of the record got does not hold, whatever its bytes: that one answer is
    // likely a refusal, so the file goes again. With no answer more common than the others
    // there is no usual one, and every media file with an answer goes again; a record with
    // one media answer can't tell.
    // With `readEvery`, the bytes are hashed whatever the size and time.
    bool holds(const QString& file, const QString& path,
               const std::function<std::optional<QByteArray>()>& hashNow, bool readEvery = false);
    // Drops the entries of files not in `present`: what a full listing of the folder found.
    void keepOnly(const QSet<QString>& present);
    qsizetype files() const { return files_.size(); }
    void save();

    // Past this many files the record notes no new one: those count as changed every time,
    // which costs a send, never a file left unsent.
    static constexpr qsizetype kMaxEntries = 400'000;

  private:
    struct Recorded {
        qint64 size;
        qint64 modifiedNs;  // -1: too recent to trust, hashed again next time
        QByteArray hash;
        QString answer;  // a media answer's form; empty: none to compare
    };
    void load();
    void saveSoon();
    Recorded recorded(FileStamp stamp, const QByteArray& hash, const QString& answer) const;
    const QString& usualAnswer();

    QString path_;
    QStringList key_;
    QHash<QString, Recorded> files_;
    bool changed_ = false;
    std::optional<QString> usualAnswer_;  // worked out when first needed after a change
    QElapsedTimer sinceSave_;
};
