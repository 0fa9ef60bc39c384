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
class FileStep {
  public:
    virtual ~FileStep() = default;
    virtual void begin(HttpClient& http) = 0;
    virtual void carry(HttpClient& http) = 0;
    virtual bool end() = 0;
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
