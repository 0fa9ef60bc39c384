#include "support/ScopedProcessSettings.h"

#include <QDir>

#include "net/Connectivity.h"
#include "net/ServiceAddress.h"

ScopedProcessSettings::ScopedProcessSettings()
    : siteRoot_(SiteRoot()), currentFolder_(QDir::currentPath()) {
    ::getrlimit(RLIMIT_FSIZE, &fileSize_);
    ::sigaction(SIGXFSZ, nullptr, &fileSizeSignal_);
}

ScopedProcessSettings::~ScopedProcessSettings() {
    ::setrlimit(RLIMIT_FSIZE, &fileSize_);
    ::sigaction(SIGXFSZ, &fileSizeSignal_, nullptr);
    QDir::setCurrent(currentFolder_);
    QLocale::setDefault(locale_);
    setConnectivityCheck({});
    ::setSiteRoot(siteRoot_);
}

void ScopedProcessSettings::setSiteRoot(const QString& siteRoot) {
    ::setSiteRoot(siteRoot);
}

void ScopedProcessSettings::setConnected(bool connected) {
    setConnectivityCheck([connected] { return connected; });
}

void ScopedProcessSettings::setLocale(const QLocale& locale) {
    QLocale::setDefault(locale);
}

bool ScopedProcessSettings::setCurrentFolder(const QString& path) {
    return QDir::setCurrent(path);
}

bool ScopedProcessSettings::setFileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    rlimit tight = fileSize_;
    tight.rlim_cur = bytes;
    return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0 && ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
}
