#pragma once

#include <QString>
#include <QStringList>

#include "settings/PasswordProtector.h"

// The login-page fields the settings file fills at start and reads at the end.
struct LoginFields {
    QString login;          // XLog
    bool remember = false;  // ckLmb
    QString password;       // XSen
};

// The settings file AppDir + AppName + ".ini": a plain list of lines, addressed by index.
class SettingsFile {
public:
    SettingsFile(QString path, PasswordProtector& protector)
        : path_(std::move(path)), protector_(protector) {}

    // Start step. Fills `fields` as far as it gets; on a failure (the file can't be created or
    // read, too few lines) throws Failure with what was filled before kept in `fields`.
    void startStep(LoginFields& fields);
    // End step. Throws Failure when the file can't be written; the old file stays whole.
    void endStep(const LoginFields& fields);

    const QStringList& lines() const { return settings_; }
    bool loaded() const { return loaded_; }

private:
    QString path_;
    PasswordProtector& protector_;
    QStringList settings_;
    bool loaded_ = false;
};
