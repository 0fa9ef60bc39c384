/*
 * Saves the process-wide settings on construction and restores them on destruction; the setters
 * change the process directly and keep no record, so the saved values stay those from entry.
 */
#include "support/ScopedProcessSettings.h"

#include <QDir>

#include "net/Connectivity.h"
#include "net/ServiceAddress.h"

// A default-constructed QLocale is the current default, so locale_ needs no initializer here.
ScopedProcessSettings::ScopedProcessSettings()
    : siteRoot_(SiteRoot()),
      currentFolder_(QDir::currentPath()),
      fileSize_(saveFileSizeLimit(), &restoreFileSizeLimit) {}

ScopedProcessSettings::~ScopedProcessSettings() {
    // Runs the deleter, restoreFileSizeLimit().
    fileSize_.reset();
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
