/*
 * Gives the operations one object that fills ten port interfaces at once, all backed by the same
 * form. Callers take the set through all(), and their calls then arrive at the overrides here,
 * which pass them on to the form. The object holds just a reference to the form, so it has no
 * state of its own to keep in step.
 */
#pragma once

#include "core/Ports.h"

// The forward declaration is enough for a reference member and keeps the form's header out of the
// files that include this one.
class TForm1;

// The window's side of the operations' ports: each role mapped onto the control that shows
// or holds it. Reads the controls anew on every call and writes them at once.
class WindowPorts : public Indicators,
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
    explicit WindowPorts(TForm1& form) : form_(form) {}

    // The same object stands in ten places, converted in each to the interface that Ports has
    // there; adding a port means a new base class and another *this in the matching position.
    Ports all() { return {*this, *this, *this, *this, *this, *this, *this, *this, *this, *this}; }

    void setStatus(const QString& text) override;
    void paintStatus() override;
    void setLamp(Lamp colour) override;
    void setGaugeVisible(bool visible) override;
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugeProgress(int progress) override;
    void stepGauge() override;
    void processPendingEvents() override;

    QString loginEntered() const override;
    QString passwordEntered() const override;

    QString accountField(AccountField field) const override;
    void setAccountField(AccountField field, const QString& value) override;

    QString newAccountLogin() const override;
    QString newAccountPassword() const override;
    QString newAccountEmail() const override;
    QString newAccountName() const override;

    QString newAdventureName() const override;
    QString newAdventurePrefix() const override;

    void clearAdventures() override;
    void addAdventure(const QString& line) override;
    std::optional<QString> selectedAdventure() const override;

    QString localAdventure() const override;
    void setLocalAdventure(const QString& name) override;
    void setLocalCount(FileKind kind, int count) override;
    void offerCounting(bool offered) override;

    void setServerAdventureName(const QString& name) override;
    QString serverPrefix() const override;
    void setServerPrefix(const QString& prefix) override;
    void setServerCount(FileKind kind, int count) override;

    void showView(View view) override;

    void launch(const QString& target, const QString& parameters) override;

  private:
    // Not owned; the form must outlive this object.
    TForm1& form_;
};
