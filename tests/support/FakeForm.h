#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "core/FormPort.h"

// A window for the core's tests: controls are texts in a table, every indicator change and
// shell call is recorded.
class FakeForm : public FormPort {
public:
    FakeForm();

    QString text(Ctl control) const override { return texts.value(control); }
    void setText(Ctl control, const QString& value) override { texts[control] = value; }
    void repaint(Ctl control) override;
    void showPage(Page p) override { page = p; }
    void setLamp(Lamp colour) override { lamps << colour; }
    void setGaugeVisible(bool visible) override { gaugeVisible = visible; }
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugeProgress(int progress) override { gaugeProgress = progress; }
    void StepGauge() override;
    void clearAdventures() override { adventures.clear(); }
    void addAdventure(const QString& line) override;
    std::optional<QString> selectedAdventure() const override;
    void setIntegrateVisible(bool visible) override { integrateVisible = visible; }
    void processEvents() override;
    void OpenWithShell(const QString& target, const QString& parameters) override {
        shellCalls << std::make_pair(target, parameters);
    }

    Lamp lamp() const { return lamps.isEmpty() ? Lamp::Maroon : lamps.last(); }

    QHash<Ctl, QString> texts;
    Page page = Page::Abertura;
    QList<Lamp> lamps;
    bool gaugeVisible = false;
    int gaugeMin = 0;
    int gaugeMax = 100;
    int gaugeProgress = 0;
    int gaugeSteps = 0;  // StepGauge calls, counted also past the maximum
    QStringList adventures;
    int selectedRow = -1;
    bool integrateVisible = false;
    int eventRounds = 0;
    QStringList paintedMessages;  // Msg each time it was repainted at once
    // Status line texts as they were when events were processed.
    QStringList messagesAtEvents;
    QList<std::pair<QString, QString>> shellCalls;
    std::function<void()> onProcessEvents;
};
