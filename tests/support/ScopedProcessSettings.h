#pragma once

#include <QLocale>
#include <QString>
#include <memory>

// The process-wide settings tests change. Leaving the scope puts each back as it was on
// entering it, whoever changed it (the test or the code under test) and however the test
// left (a failed check returns early), so no test sees what an earlier one left behind.
class ScopedProcessSettings {
  public:
    ScopedProcessSettings();
    ~ScopedProcessSettings();
    ScopedProcessSettings(const ScopedProcessSettings&) = delete;
    ScopedProcessSettings& operator=(const ScopedProcessSettings&) = delete;

    void setSiteRoot(const QString& siteRoot);
    // A fixed answer instead of the real check; leaving the scope puts the real check back.
    void setConnected(bool connected);
    void setLocale(const QLocale& locale);
    bool setCurrentFolder(const QString& path);
    // Files this process writes stop at `bytes`: a write past it fails with EFBIG, where the
    // default signal would end the process. False where the system has no such limit
    // (Windows).
    bool setFileSizeLimit(qint64 bytes);

  private:
    // The system's limit as it was, put back on leaving (each system's own file).
    struct FileSizeLimit;
    static FileSizeLimit* saveFileSizeLimit();
    static void restoreFileSizeLimit(FileSizeLimit* saved);

    QString siteRoot_;
    QLocale locale_;
    QString currentFolder_;
    std::unique_ptr<FileSizeLimit, void (*)(FileSizeLimit*)> fileSize_;
};
