#pragma once

#include "session/FrontEnd.h"

class TForm1;

// The window's side of the session: inputs read from the edits and the list anew on every
// call, indicators written at once, and the state copied onto the labels when a part of it
// changed. The only place where a role meets a control name.
class WindowFrontEnd : public FrontEndInputs, public FrontEndEvents {
  public:
    explicit WindowFrontEnd(TForm1& form) : form_(form) {}

    QString input(Input which) const override;
    std::optional<QString> pickedAdventure() const override;

    void setStatus(const QString& text) override;
    void paintStatus() override;
    void setLamp(Lamp colour) override;
    void setGaugeVisible(bool visible) override;
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugeProgress(int progress) override;
    void stepGauge() override;
    void processPendingEvents() override;

    void stateChanged(StatePart part) override;
    void showView(View view) override;
    void launch(const QString& target, const QString& parameters) override;

  private:
    TForm1& form_;
};
