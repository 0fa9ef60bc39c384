/*
 * Resolves the login and password of a command by trying one source after another, an empty value
 * meaning that the next one is tried. When the sources run out, or the settings file fails, the
 * command ends through CommandStop with kUsage. A password is handed to maskInOutput before it is
 * returned, so that later output can hide it.
 */
#include "cli/Credentials.h"

#include "cli/ExitCode.h"
#include "cli/OutputMask.h"
#include "cli/PasswordPrompt.h"
#include "cli/SecretVariable.h"
#include "core/Failure.h"
#include "settings/PasswordProtector.h"
#include "settings/SettingsFile.h"

namespace {

const char* const kLoginVariable = "TREVANDA_LOGIN";
const char* const kPasswordVariable = "TREVANDA_PASSWORD";

// An unset variable and an empty one both come back as an empty string, which sends the caller on
// to its next source.
QString takePasswordVariable() {
    const std::optional<QString> value = takeSecretVariable(kPasswordVariable);
    if (!value) {
        return {};
    }
    QString password = *value;
    maskInOutput(password);
    return password;
}

// A Failure from the settings becomes a CommandStop here, so callers meet one kind of exception.
LoginFields remembered(const QString& settingsPath) {
    LoginFields fields;
    try {
        PasswordProtector protector;
        SettingsFile settings(settingsPath, protector);
        settings.readOnly(fields);
    } catch (const Failure& failure) {
        throw CommandStop{kUsage, failure.text()};
    }
    return fields;
}

}  // namespace

QString findLogin(const QString& loginOption, const QString& settingsPath) {
    if (!loginOption.isEmpty()) {
        return loginOption;
    }
    QString login = qEnvironmentVariable(kLoginVariable);
    if (!login.isEmpty()) {
        return login;
    }
    return remembered(settingsPath).login;
}

Credentials findCredentials(const QString& loginOption, const QString& settingsPath) {
    Credentials found;
    std::optional<LoginFields> settings;
    // Reads the settings on first use and keeps them. With --login and the password variable both
    // given, the file is not opened, so a damaged one can't stop the command.
    const auto fromSettings = [&]() -> const LoginFields& {
        if (!settings) {
            settings = remembered(settingsPath);
        }
        return *settings;
    };

    found.login = findLogin(loginOption, settingsPath);
    if (found.login.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("Informe seu login: --login, TREVANDA_LOGIN ou o "
                                                 "login lembrado no arquivo de configurações.")};
    }

    found.password = takePasswordVariable();
    // The remembered password belongs to the remembered login only.
    if (found.password.isEmpty() && fromSettings().remember &&
        fromSettings().login == found.login) {
        // With --login ana and a file that remembers bia, this is skipped and ana's password is
        // asked for.
        found.password = fromSettings().password;
    }
    if (found.password.isEmpty()) {
        // No answer and an empty answer both become an empty string, caught by the check below.
        found.password =
            askPassword(QStringLiteral("Senha de %1: ").arg(found.login)).value_or(QString());
    }
    if (found.password.isEmpty()) {
        throw CommandStop{kUsage, QStringLiteral("Informe sua senha: TREVANDA_PASSWORD, a senha "
                                                 "lembrada ou um terminal para digitá-la.")};
    }
    maskInOutput(found.password);
    return found;
}

void rememberPassword(const QString& settingsPath, const Credentials& credentials) {
    try {
        PasswordProtector protector;
        SettingsFile settings(settingsPath, protector);
        LoginFields fields;
        try {
            settings.startStep(fields);
        } catch (const Failure&) {
            // As in the window: a short file read is completed by the end step.
            if (!settings.loaded()) {
                // Goes to the outer catch and ends the command before endStep is reached.
                throw;
            }
        }
        settings.endStep({credentials.login, true, credentials.password});
    } catch (const Failure& failure) {
        throw CommandStop{kUsage, failure.text()};
    }
}

QString newAccountPassword() {
    QString password = takePasswordVariable();
    if (!password.isEmpty()) {
        return password;
    }
    password = askPassword(QStringLiteral("Senha da nova conta: ")).value_or(QString());
    if (password.isEmpty()) {
        throw CommandStop{kUsage,
                          QStringLiteral("Informe a senha da nova conta: "
                                         "TREVANDA_PASSWORD ou um terminal para digitá-la.")};
    }
    // The first entry is not empty here, so a second prompt without an answer counts as a
    // mismatch.
    if (askPassword(QStringLiteral("Repita a senha: ")).value_or(QString()) != password) {
        throw CommandStop{kUsage, QStringLiteral("As senhas não conferem.")};
    }
    maskInOutput(password);
    return password;
}
