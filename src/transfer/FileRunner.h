#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class HttpClient;
class StopRequest;

// How a transfer meets a file whose request failed. The default is the window's: none of this,
// any failure ends the transfer.
struct FileFailures {
    // A failure of the connection or a 5xx (HttpFailure::retryable) goes again, at most this
    // many times, after a pause of kFirstRetryPauseMs doubling each time. A request the service
    // answered with a text is never sent again, as no file's request creates anything.
    int retries = 0;
    // Any other error status (413, 404, ...) is that file's answer, like a refusal in words:
    // the file is reported as not carried and the others go on.
    bool refusalsGoOn = false;

    static constexpr int kFirstRetryPauseMs = 500;
};

// A file's request that goes again: the try that now goes (2 for the first retry), of at most
// how many, and why the one before failed, in the user's words.
struct RetryNote {
    int attempt = 0;
    int attempts = 0;
    QString reason;
};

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
    // On the operation's thread, like `progressed`: a request of `carry` goes again.
    virtual void retrying(const RetryNote& note) { Q_UNUSED(note); }

    // Set by the runner before `carry`.
    void setCarried(std::function<void(qint64)> report) { carried_ = std::move(report); }
    void setFailures(const FileFailures& rules, std::function<void(const RetryNote&)> report,
                     const StopRequest* stop) {
        failures_ = rules;
        retried_ = std::move(report);
        stop_ = stop;
    }

  protected:
    // From `carry`, on its thread.
    void carried(qint64 bytesSoFar) const {
        if (carried_) {
            carried_(bytesSoFar);
        }
    }
    // From `carry`: runs `request`, and again after a pause while it throws a retryable
    // HttpFailure and the rules give it tries; the last failure comes out. A stop asked during
    // a pause throws TransferStopped.
    void withRetries(const std::function<void()>& request) const;
    const FileFailures& failures() const { return failures_; }

  private:
    std::function<void(qint64)> carried_;
    FileFailures failures_;
    std::function<void(const RetryNote&)> retried_;
    const StopRequest* stop_ = nullptr;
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
    // What the steps it carries do with a failed request; none of it unless set.
    void setFailures(const FileFailures& rules) { failures_ = rules; }

  protected:
    FileFailures failures_;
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
