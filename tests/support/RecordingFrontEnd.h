#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "session/FrontEnd.h"

// A front end for the core's tests: the inputs as plain values, every event recorded. What the
// verbs write is the session's state, which the tests read there.
class RecordingFrontEnd : public FrontEndInputs, public FrontEndEvents {
  public:
    RecordingFrontEnd() : owner_(std::this_thread::get_id()) {}

    QString input(Input which) const override { return inputs.value(which); }
    std::optional<QString> pickedAdventure() const override { return picked; }

    void setStatus(const QString& text) override { status = text; }
    void paintStatus() override { paintedMessages << status; }
    void setLamp(Lamp colour) override { lamps << colour; }
    void setGaugeVisible(bool visible) override { gaugeVisible = visible; }
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugeProgress(int progress) override { gaugeProgress = progress; }
    void stepGauge() override;
    void processPendingEvents() override;

    void stateChanged(StatePart part) override { changes << part; }
    void showView(View shown) override { view = shown; }
    void launch(const QString& target, const QString& parameters) override {
        shellCalls << std::make_pair(target, parameters);
    }
    void stageStarted(const QString& text) override { stages << text; }
    void fileStarted(const FileEvent& file) override { started << file; }
    void fileFinished(const FileEvent& file) override;
    void fileProgress(const FileEvent& file, qint64 bytesSoFar) override;
    void listed(ServerList list, const QStringList& lines) override { lists[list] = lines; }

    Lamp lamp() const { return lamps.isEmpty() ? Lamp::Maroon : lamps.last(); }

    // Inputs.
    QHash<Input, QString> inputs;
    std::optional<QString> picked;  // the catalogue line picked

    // Indicators.
    QString status;
    QStringList paintedMessages;   // the status line each time it was painted at once
    QStringList messagesAtEvents;  // the status line each time events were processed
    QList<Lamp> lamps;
    bool gaugeVisible = false;
    int gaugeMin = 0;
    int gaugeMax = 100;
    int gaugeProgress = 0;
    int gaugeSteps = 0;  // stepGauge calls, counted also past the maximum
    int eventRounds = 0;
    std::function<void()> onProcessEvents;

    // Other events.
    QList<StatePart> changes;
    std::optional<View> view;  // nothing until an operation leads somewhere
    QList<std::pair<QString, QString>> shellCalls;
    QStringList stages;
    QList<FileEvent> started;
    QList<FileEvent> finished;
    std::function<void(const FileEvent&)> onFinished;
    // Each file's bytes so far as told, and whether it was told on the thread that made this
    // front end.
    struct Progress {
        QString file;
        qint64 bytes;
        bool onOwnThread;
    };
    QList<Progress> progress;
    QHash<ServerList, QStringList> lists;

  private:
    std::thread::id owner_;
};
