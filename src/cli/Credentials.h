#pragma once

#include <QString>

// Where the login and the password come from, in order: the login from --login, else
// TREVANDA_LOGIN, else the login the settings file remembers; the password from
// TREVANDA_PASSWORD, else the settings file's password when it is remembered there, else
// asked on the terminal without echo. A password is never taken from an argument, nor left
// in the process's environment, and what the program prints has it masked.
struct Credentials {
    QString login;
    QString password;
};

// `settingsPath` is the settings file in the Velmora folder; it is only read, never created.
// Throws CommandStop (wrong usage) when a value can't be found.
Credentials findCredentials(const QString& loginOption, const QString& settingsPath);
// The login alone, found the same way without asking anything; empty when there is none.
QString findLogin(const QString& loginOption, const QString& settingsPath);

// Stores the password in the settings file as the window's "Lembrar senha" does at its end,
// creating the file as the window's start does; later commands then need no password.
void rememberPassword(const QString& settingsPath, const Credentials& credentials);

// A new account's password: TREVANDA_PASSWORD, else asked twice on the terminal.
QString newAccountPassword();
