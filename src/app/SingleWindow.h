#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

// One window per program folder. The first window on a folder holds a lock file and listens
// on a local socket, both named for the user's canonical folder, in the user's runtime folder
// or else the user's cache folder (on Windows, a pipe only the user may open). A later start on the
// same folder asks the first to come to the front, and ends: two windows over each other would each
// write the settings file and the push record. A lock left by a killed window is taken over (its
// process is gone); a connection carries no data, so nothing from it is read.
class SingleWindow {
  public:
    // `place`: where the lock file and the socket go; empty for the user's own folder.
    explicit SingleWindow(const QString& programFolder, const QString& place = {});
    ~SingleWindow();
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    // True when a window on this folder already runs and was asked to come forward. False:
    // this is the first (it now holds the lock, and listens), or the other could not be told
    // within a few seconds, and this one runs beside it rather than not at all.
    bool raisedAnother();
    // What the first window does when a later start asks; called on the main thread.
    void onRaise(std::function<void()> raise) { raise_ = std::move(raise); }

  private:
    bool tellTheFirst() const;

    QString socketName_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> raise_;
};
