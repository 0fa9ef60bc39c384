#pragma once

#include <QHash>
#include <QString>
#include <functional>

#include "session/FrontEnd.h"

class TransferOutput;

// The terminal's side of the session: the inputs come from the command line; of the events
// only the stages, the files and the launch are followed (by the transfer's output). The
// command prints what the verbs return.
class CliFrontEnd : public FrontEndInputs, public FrontEndEvents {
  public:
    explicit CliFrontEnd(TransferOutput& report) : report_(report) {}

    QString input(Input which) const override { return inputs.value(which); }
    // A command picks the service adventure by its prefix, never by a picked line.
    std::optional<QString> pickedAdventure() const override { return std::nullopt; }

    void setStatus(const QString&) override {}
    void paintStatus() override {}
    void setLamp(Lamp) override {}
    void setGaugeVisible(bool) override {}
    void setGaugeRange(int, int) override {}
    void setGaugeProgress(int) override {}
    void stepGauge() override {}
    void processPendingEvents() override {}

    void launch(const QString& target, const QString& parameters) override;
    void stageStarted(const QString& text) override;
    void fileStarted(const FileEvent& file) override;
    void fileFinished(const FileEvent& file) override;
    void fileProgress(const FileEvent& file, qint64 bytesSoFar) override;
    void fileRetrying(const FileEvent& file, const RetryNote& note) override;

    QHash<Input, QString> inputs;
    std::function<void(const QString&)> onLaunch;
    // When set, it hears the finished files instead of the transfer report.
    std::function<void(const FileEvent&)> onFileFinished;

  private:
    TransferOutput& report_;
};
