#pragma once

#include <QHash>

#include "core/FormPort.h"

// A window stand-in for the benchmarks: the controls are plain texts, and every indicator
// change or event pump is only counted, so the time measured is the transfer's own.
class CountingForm : public FormPort {
  public:
    QString text(Ctl control) const override { return texts_.value(control); }
    void setText(Ctl control, const QString& text) override;
    void repaint(Ctl) override { ++repaints; }
    void showPage(Page) override {}
    void setLamp(Lamp) override { ++lampChanges; }
    void setGaugeVisible(bool) override { ++gaugeChanges; }
    void setGaugeRange(int, int) override { ++gaugeChanges; }
    void setGaugeProgress(int) override { ++gaugeChanges; }
    void StepGauge() override { ++gaugeSteps; }
    void clearAdventures() override { adventures.clear(); }
    void addAdventure(const QString& line) override { adventures << line; }
    std::optional<QString> selectedAdventure() const override;
    void setIntegrateVisible(bool) override {}
    void processEvents() override { ++eventPumps; }
    void OpenWithShell(const QString&, const QString&) override {}

    QStringList adventures;
    QString selected;  // the line AdvsDblClick reads
    long repaints = 0;
    long lampChanges = 0;
    long gaugeChanges = 0;
    long gaugeSteps = 0;
    long eventPumps = 0;
    long messages = 0;

  private:
    QHash<Ctl, QString> texts_;
};
