#pragma once

#include <QString>

#include "session/FrontEnd.h"

// A front end for the benchmarks: the password is the one input, and every indicator change
// or event pump is only counted, so the time measured is the transfer's own.
class CountingFrontEnd : public FrontEndInputs, public FrontEndEvents {
  public:
    QString input(Input which) const override {
        return which == Input::Password ? password : QString();
    }
    std::optional<QString> pickedAdventure() const override { return std::nullopt; }

    void setStatus(const QString& text) override {
        ++messages;
        status = text;
    }
    void paintStatus() override { ++repaints; }
    void setLamp(Lamp) override { ++lampChanges; }
    void setGaugeVisible(bool) override { ++gaugeChanges; }
    void setGaugeRange(int, int) override { ++gaugeChanges; }
    void setGaugeProgress(int) override { ++gaugeChanges; }
    void stepGauge() override { ++gaugeSteps; }
    void processPendingEvents() override { ++eventPumps; }

    QString status;
    QString password;
    long repaints = 0;
    long lampChanges = 0;
    long gaugeChanges = 0;
    long gaugeSteps = 0;
    long eventPumps = 0;
    long messages = 0;
};
