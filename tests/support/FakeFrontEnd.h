/*
 * Lets the core run without a window, by implementing its ports over public members. A test fills
 * the inputs, passes ports() to the code under test and then reads the outputs and the recorded
 * histories. Because one object stands behind all the ports, a value written through one is at
 * once visible to the others and to the test.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "core/Ports.h"

// A front end for the core's tests: every port at once, inputs and outputs as plain values,
// every indicator change and launch recorded. Outputs start as the window's labels do, "...".
class FakeFrontEnd : public Indicators,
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
    // Gives the account fields and both sides' counts their starting "..."; the single texts get
    // theirs where they are declared.
    FakeFrontEnd();

    // The same object is passed ten times, once for each port.
    Ports ports() { return {*this, *this, *this, *this, *this, *this, *this, *this, *this, *this}; }

    void setStatus(const QString& text) override { status = text; }
    // Only a paint adds to the history: setting "a", then "b", then painting records "b" alone.
    void paintStatus() override { paintedMessages << status; }
    void setLamp(Lamp colour) override { lamps << colour; }
    void setGaugeVisible(bool visible) override { gaugeVisible = visible; }
    // Leaves the progress as it is, so a new range alone does not start the gauge again;
    // setGaugeProgress() has to do that.
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugeProgress(int progress) override { gaugeProgress = progress; }
    void stepGauge() override;
    void processPendingEvents() override;

    QString loginEntered() const override { return login; }
    QString passwordEntered() const override { return password; }

    // The core reads back here what it or the test has stored, so a field nobody set still gives
    // "...".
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

    // Leaves `selectedRow` alone: the row then points past the empty list, and selectedAdventure()
    // gives nothing until lines are added again.
    void clearAdventures() override { adventures.clear(); }
    void addAdventure(const QString& line) override;
    std::optional<QString> selectedAdventure() const override;

    // Input and output share `localName`: a test may set it beforehand, and a name set by the core
    // replaces it.
    QString localAdventure() const override { return localName; }
    void setLocalAdventure(const QString& name) override { localName = name; }
    void setLocalCount(FileKind kind, int count) override {
        // Counts are kept as text, so a count of 0, stored as "0", differs from one never set,
        // still "...".
        localCounts[kind] = QString::number(count);
    }
    void offerCounting(bool offered) override { countingOffered = offered; }

    void setServerAdventureName(const QString& name) override { serverName = name; }
    // Like the local name, the prefix goes both ways through one member.
    QString serverPrefix() const override { return prefix; }
    void setServerPrefix(const QString& value) override { prefix = value; }
    void setServerCount(FileKind kind, int count) override {
        serverCounts[kind] = QString::number(count);
    }

    void showView(View shown) override { view = shown; }

    void launch(const QString& target, const QString& parameters) override {
        shellCalls << std::make_pair(target, parameters);
    }

    // The last colour set, or Maroon before any; `lamps` keeps the whole sequence, repeated
    // colours included.
    Lamp lamp() const { return lamps.isEmpty() ? Lamp::Maroon : lamps.last(); }

    // Indicators.
    QString status;
    QStringList paintedMessages;   // the status line each time it was painted at once
    QStringList messagesAtEvents;  // the status line each time events were processed
    QList<Lamp> lamps;
    bool gaugeVisible = false;
    int gaugeMin = 0;
    // Starting range of 0 to 100, in force until the core sets its own.
    int gaugeMax = 100;
    int gaugeProgress = 0;
    int gaugeSteps = 0;  // stepGauge calls, counted also past the maximum
    int eventRounds = 0;
    // Called in each event round after the counters are updated; a test can use it to act in the
    // middle of an operation. Empty means nothing is called.
    std::function<void()> onProcessEvents;

    // Inputs.
    QString login;
    QString password;
    QString newLogin;
    QString newPassword;
    QString newEmail;
    QString newName;
    QString adventureName;
    QString adventurePrefix;
    QStringList adventures;
    // Index into the sorted `adventures`, not the order of adding: after "b" and then "a", row 0
    // is "a". A test has to choose it with that in mind.
    int selectedRow = -1;

    // Outputs.
    QHash<AccountField, QString> account;
    QString localName = QStringLiteral("...");
    QHash<FileKind, QString> localCounts;
    bool countingOffered = false;
    QString serverName = QStringLiteral("...");
    QString prefix = QStringLiteral("...");
    QHash<FileKind, QString> serverCounts;
    std::optional<View> view;  // nothing until an operation leads somewhere
    // Target and parameters of each launch, in order; nothing is started.
    QList<std::pair<QString, QString>> shellCalls;
};
