#pragma once

#include <QString>
#include <QStringList>
#include <optional>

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
    // A password line that can't be unprotected leaves the box unticked and the password
    // empty.
    void startStep(LoginFields& fields);
    // End step. Does nothing while the list holds no line (the file was empty or could not
    // be read). A file of fewer than five lines is completed with empty lines. The password
    // is only ever written protected. Only the lines that differ from what the start step
    // read are written, over the file as it is now: what another program wrote meanwhile
    // stays. Throws Failure when the file can't be read again or written; the old file stays
    // whole.
    void endStep(const LoginFields& fields);
    // Reads the fields as the start step does, but never creates the file; false when there
    // is none. For a front end that must not touch the window's settings.
    bool readOnly(LoginFields& fields);

    const QStringList& lines() const { return settings_; }
    bool loaded() const { return loaded_; }

  private:
    QStringList readLines() const;
    void readFields(LoginFields& fields);
    // Line `index` of what was read; a line the file doesn't hold is a Failure.
    const QString& lineAt(qsizetype index) const;

    QString path_;
    PasswordProtector& protector_;
    QStringList settings_;
    bool loaded_ = false;
    // The remembered password the protected line held when read, to tell it unchanged.
    std::optional<QString> storedPassword_;
};
