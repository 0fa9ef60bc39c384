/*
 * Keeps in public fields what the operations read and write through ten separate interfaces. The
 * owner fills the input fields, hands out all(), and reads the results from the same object
 * afterwards. Some fields go both ways: setServerPrefix() overwrites the prefix that
 * serverPrefix() returns next, and the local adventure's name works alike.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/Ports.h"

// The terminal's side of the operations' ports: inputs come from the command line, outputs
// are kept as values for the command to print. Status lines also go to `onStatus` when set.
class CliPorts : public Indicators,
                 public LoginInputs,
                 public AccountFields,
                 public NewAccountInputs,
                 public NewAdventureInputs,
                 public AdventureCatalogue,
                 public LocalSelection,
                 public ServerSelection,
                 public Navigation,
                 public Launcher {
  public:
    // The object is passed once for each of its ten base classes; a new interface needs both a
    // base and an entry here.
    Ports all() { return {*this, *this, *this, *this, *this, *this, *this, *this, *this, *this}; }

    void setStatus(const QString& text) override;
    // The terminal has no lamp, gauge or window to repaint, so these calls are accepted and
    // dropped.
    void paintStatus() override {}
    void setLamp(Lamp) override {}
    void setGaugeVisible(bool) override {}
    void setGaugeRange(int, int) override {}
    void setGaugeProgress(int) override {}
    void stepGauge() override {}
    void processPendingEvents() override {}

    QString loginEntered() const override { return login; }
    QString passwordEntered() const override { return password; }

    // value() gives an empty string for a field that was never set and adds no entry.
    QString accountField(AccountField field) const override { return account.value(field); }
    void setAccountField(AccountField field, const QString& value) override {
        account[field] = value;
    }

    QString newAccountLogin() const override { return newLogin; }
    QString newAccountPassword() const override { return newPassword; }
    QString newAccountEmail() const override { return newEmail; }
    QString newAccountName() const override { return newName; }

    QString newAdventureName() const override { return adventureName; }
    QString newAdventurePrefix() const override { return adventurePrefix; }

    // Leaves selectedRow alone, so choose the row after filling the list: row 2 would otherwise
    // point to the third line of the new one.
    void clearAdventures() override { adventures.clear(); }
    void addAdventure(const QString& line) override { adventures << line; }
    std::optional<QString> selectedAdventure() const override;

    QString localAdventure() const override { return localName; }
    void setLocalAdventure(const QString& name) override { localName = name; }
    // Replaces the kind's earlier count; nothing is added up.
    void setLocalCount(FileKind kind, int count) override { localCounts[kind] = count; }
    void offerCounting(bool) override {}

    void setServerAdventureName(const QString& name) override { serverName = name; }
    QString serverPrefix() const override { return prefix; }
    void setServerPrefix(const QString& value) override { prefix = value; }
    void setServerCount(FileKind kind, int count) override { serverCounts[kind] = count; }

    void showView(View) override {}

    void launch(const QString& target, const QString& parameters) override;

    QString status;
    std::function<void(const QString&)> onStatus;

    QString login;
    QString password;
    QString newLogin;
    QString newPassword;
    QString newEmail;
    QString newName;
    QString adventureName;
    QString adventurePrefix;

    QHash<AccountField, QString> account;
    QStringList adventures;  // in the order the service listed them
    // -1 means no selection. With three adventures rows 0 to 2 are valid, and any other row also
    // counts as none.
    int selectedRow = -1;
    QString localName;
    // A kind without an entry has not been counted; value() would give 0 for it, so use contains()
    // to tell the two apart.
    QHash<FileKind, int> localCounts;
    QString serverName;
    QString prefix;
    QHash<FileKind, int> serverCounts;
    // While it is empty, launch() does nothing.
    std::function<void(const QString&)> onLaunch;
};
