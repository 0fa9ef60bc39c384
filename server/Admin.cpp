/*
 * Adds accounts and adventures to the storage and blocks or unblocks accounts. The two that add
 * records check the converted text before they open the storage, so bad input never touches the
 * data. The exit code is 2 for unusable input, 1 when the stored data stands in the way, and 0
 * when the wanted state is there, new or old. Messages quote the options as typed, not the
 * converted bytes.
 */
#include "Admin.h"

#include "Messages.h"
#include "Names.h"
#include "Passwords.h"
#include "Storage.h"

#include <QString>

#include "common/Win1252.h"

namespace {
// Command-line text is the locale's (UTF-8); the service keeps Windows-1252 bytes.
std::string fromCommandLine(const std::string& text) {
    return toWin1252(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

// adventurePage turns each _ of an adventure's name back into a blank, so an underscore that was
// typed shows as a blank there too.
std::string underscored(std::string text) {
    for (auto& c : text) {
        if (c == ' ') {
            c = '_';
        }
    }
    return text;
}
}  // namespace

int addAccount(const ServerOptions& options, const char* password, std::string& message) {
    const std::string login = fromCommandLine(options.login);
    if (password == nullptr || *password == '\0') {
        message = "set the password in the environment variable TREVANDA_ACCOUNT_PASSWORD";
        return 2;
    }
    const std::string secret = fromCommandLine(password);
    // Lengths count Windows-1252 bytes, so ã takes one and not the two it has in UTF-8. The
    // password is only measured; the login's characters are checked as well.
    if (login.empty() || login.size() > names::kMaxLoginBytes ||
        secret.size() > names::kMaxLoginBytes || !names::loginCharsOk(login)) {
        message = "login and password must have 1 to 16 characters, the login no blanks";
        return 2;
    }
    Storage storage(options.data);
    if (storage.account(login)) {
        message = "account " + options.login + " already exists; left as it is";
        return 0;
    }
    AccountRecord account;
    account.login = login;
    account.passwordHash = Passwords().hash(secret);
    account.email = fromCommandLine(options.email);
    account.name = underscored(fromCommandLine(options.fullName));
    account.vip = win1252("Não");
    account.elements = "0";
    account.cda = "0";
    account.valid = "31/12/2099";
    // The lookup above spares the hash for a known login, but another process may add the login in
    // between, so a refusal here gets the same answer.
    if (!storage.addAccount(account)) {
        message = "account " + options.login + " already exists; left as it is";
        return 0;
    }
    message = "account " + options.login + " created";
    return 0;
}

int addAdventure(const ServerOptions& options, std::string& message) {
    const std::string prefix = fromCommandLine(options.prefix);
    if (!names::prefixLengthOk(prefix) || !names::prefixCharsOk(prefix)) {
        message = "the prefix must have 3 to 6 letters, digits or _";
        return 2;
    }
    Storage storage(options.data);
    const auto owner = storage.account(fromCommandLine(options.owner));
    if (!owner) {
        message = "no account " + options.owner;
        return 1;
    }
    // A rerun for the same owner succeeds without a change, even if the adventure name given now
    // differs.
    if (const auto existing = storage.adventure(prefix)) {
        if (existing->owner != owner->idx) {
            message = "prefix " + options.prefix + " belongs to another account";
            return 1;
        }
        message = "adventure " + options.prefix + " already exists; left as it is";
        return 0;
    }
    // A refusal is an error here, unlike in addAccount, as the prefix may have gone to another
    // owner since the lookup.
    if (!storage.addAdventure(prefix, underscored(fromCommandLine(options.adventureName)),
                              owner->idx)) {
        message = "prefix " + options.prefix + " is taken";
        return 1;
    }
    message = "adventure " + options.prefix + " created for " + options.owner;
    return 0;
}

int setAccountBlocked(const ServerOptions& options, bool blocked, std::string& message) {
    Storage storage(options.data);
    if (!storage.setBlocked(fromCommandLine(options.login), blocked)) {
        message = "no account " + options.login;
        return 1;
    }
    message = "account " + options.login + (blocked ? " blocked" : " unblocked");
    return 0;
}
