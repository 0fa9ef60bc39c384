/*
 * Plays ten front-end interfaces with one object, so a value stored through one of them can be
 * read back through another. The public fields are both the inputs, filled in before ports() is
 * put to use, and the results, read afterwards. Setters paired with a getter, such as the server
 * prefix, share one field; the others count the call, keep its text or drop it. Nothing here
 * resets the counters, so a second run on the same object adds to the first.
 */
#pragma once

#include <QHash>

#include "core/Ports.h"

// A front end for the benchmarks: inputs and outputs are plain texts, and every indicator
// change or event pump is only counted, so the time measured is the transfer's own.
class CountingForm : public Indicators,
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
    Ports ports() { return {*this, *this, *this, *this, *this, *this, *this, *this, *this, *this}; }

    void setStatus(const QString& text) override;
    void paintStatus() override { ++repaints; }
    void setLamp(Lamp) override { ++lampChanges; }
    // Visibility, range and progress share one counter while steps have their own: one call to
    // each of the three and then five steps leave gaugeChanges at 3 and gaugeSteps at 5.
    void setGaugeVisible(bool) override { ++gaugeChanges; }
    void setGaugeRange(int, int) override { ++gaugeChanges; }
    void setGaugeProgress(int) override { ++gaugeChanges; }
    void stepGauge() override { ++gaugeSteps; }
    void processPendingEvents() override { ++eventPumps; }

    QString loginEntered() const override { return login; }
    QString passwordEntered() const override { return password; }
    // A field that was never set reads as an empty text, and value() adds no entry for it.
    QString accountField(AccountField field) const override { return account.value(field); }
    void setAccountField(AccountField field, const QString& value) override {
        account[field] = value;
    }
    QString newAccountLogin() const override { return {}; }
    QString newAccountPassword() const override { return {}; }
    QString newAccountEmail() const override { return {}; }
    QString newAccountName() const override { return {}; }
    QString newAdventureName() const override { return {}; }
    QString newAdventurePrefix() const override { return {}; }

    // Emptying the list leaves `selected` alone, so a selection can name a line that is no longer
    // listed.
    void clearAdventures() override { adventures.clear(); }
    void addAdventure(const QString& line) override { adventures << line; }
    std::optional<QString> selectedAdventure() const override;

    QString localAdventure() const override { return localName; }
    void setLocalAdventure(const QString& name) override { localName = name; }
    // Dropped without being counted, so no counter shows that this was called.
    void setLocalCount(FileKind, int) override {}
    void offerCounting(bool) override {}
    void setServerAdventureName(const QString&) override {}
    QString serverPrefix() const override { return prefix; }
    void setServerPrefix(const QString& value) override { prefix = value; }
    void setServerCount(FileKind, int) override {}
    void showView(View) override {}
    void launch(const QString&, const QString&) override {}

    QString status;
    QString login;
    QString password;
    QHash<AccountField, QString> account;
    QString localName;
    QString prefix;
    QStringList adventures;
    QString selected;  // the line the selection reads
    long repaints = 0;
    long lampChanges = 0;
    long gaugeChanges = 0;
    long gaugeSteps = 0;
    long eventPumps = 0;
    long messages = 0;
};
