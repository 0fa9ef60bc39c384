#pragma once

#include <QString>
#include <optional>

// What the account operations read and write. Inputs are read anew for every request, so a
// value changed while an operation runs is what the next request sends; outputs are written
// the moment they are known, so a failure halfway keeps what was done before it.

// The login and password the user gave. The password signs every request of the session.
class LoginInputs {
  public:
    virtual ~LoginInputs() = default;
    virtual QString loginEntered() const = 0;
    virtual QString passwordEntered() const = 0;
};

// The account's values from the login reply. Login and Index are read back by later
// requests: the login as the service returned it, the index for new adventures and the game
// page.
enum class AccountField { Login, FullName, Email, Index, Vip, Elements, Cda, ValidUntil };

class AccountFields {
  public:
    virtual ~AccountFields() = default;
    virtual QString accountField(AccountField field) const = 0;
    virtual void setAccountField(AccountField field, const QString& value) = 0;
};

// The new account's fields as the user gave them.
class NewAccountInputs {
  public:
    virtual ~NewAccountInputs() = default;
    virtual QString newAccountLogin() const = 0;
    virtual QString newAccountPassword() const = 0;
    virtual QString newAccountEmail() const = 0;
    virtual QString newAccountName() const = 0;
};

// The new adventure's name and prefix as the user gave them.
class NewAdventureInputs {
  public:
    virtual ~NewAdventureInputs() = default;
    virtual QString newAdventureName() const = 0;
    virtual QString newAdventurePrefix() const = 0;
};

// The account's adventures on the service, one "name|prefix" line each, kept sorted ignoring
// case, and the one the user picked.
class AdventureCatalogue {
  public:
    virtual ~AdventureCatalogue() = default;
    virtual void clearAdventures() = 0;
    virtual void addAdventure(const QString& line) = 0;
    // Nothing when no line is picked.
    virtual std::optional<QString> selectedAdventure() const = 0;
};
