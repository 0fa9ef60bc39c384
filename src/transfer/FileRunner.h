#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class HttpClient;
class StopRequest;

// One file of a transfer stage, in three parts. `begin` and `end` speak to the front end and
// to the session's state, so they always run on the operation's own thread; `carry` does the
// file's network and disk work on the connection it is given, on whichever thread the runner
// chooses. `begin` is also handed that connection, to set it up. `end` says whether the stage
// goes on; it is not called when `carry` threw.
//
// While `carry` runs, the bytes it has carried so far go through `carried` to the runner, which
// hands them to `progressed` on the operation's thread, at most every kProgressEveryMs.
class FileStep {
  public:
    static constexpr int kProgressEveryMs = 100;

    virtual ~FileStep() = default;
    virtual void begin(HttpClient& http) = 0;
    virtual void carry(HttpClient& http) = 0;
    virtual bool end() = 0;
    // On the operation's thread while `carry` runs elsewhere: it may read only what `carry`
    // never writes.
    virtual void progressed(qint64 bytesSoFar) { Q_UNUSED(bytesSoFar); }

    // Set by the runner before `carry`.
    void setCarried(std::function<void(qint64)> report) { carried_ = std::move(report); }

  protected:
    // From `carry`, on its thread.
    void carried(qint64 bytesSoFar) const {
        if (carried_) {
            carried_(bytesSoFar);
        }
    }

  private:
    std::function<void(qint64)> carried_;
};

// How the files of one stage are carried. Every file of a stage has ended when run() returns;
// a failure thrown by any part ends the stage and comes out of run(). Once a stop was asked
// for, no further file starts, and run() throws TransferStopped when the files out have ended.
class FileRunner {
  public:
    using MakeStep = std::function<std::unique_ptr<FileStep>(qsizetype)>;

    virtual ~FileRunner() = default;
    // The stage's files, in list order: `step(i)` makes the step of the i-th.
    virtual void run(qsizetype files, const MakeStep& step) = 0;
};

// Each file in full, one after another, on the operation's one connection.
class OneAtATime : public FileRunner {
  public:
    // `stop`, when given, outlives the runner.
    explicit OneAtATime(HttpClient& http, const StopRequest* stop = nullptr)
        : http_(http), stop_(stop) {}
    void run(qsizetype files, const MakeStep& step) override;

  private:
    HttpClient& http_;
    const StopRequest* stop_;
};
