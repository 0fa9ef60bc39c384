#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "transfer/FileRunner.h"

class StopRequest;

// Up to `jobs` files of a stage at a time, each carried by a worker thread on a connection of
// its own: the first connection is the operation's client, the others are clients that carry
// the same session (cookies, limits, time-outs), so there are never more than `jobs`
// connections. Two queues join the threads: steps ready (begun, with the connection they go
// on) and steps carried. The thread that called run() alone begins, ends and starts files,
// draining the carried queue before it starts more: once an `end` has stopped the stage or a
// part has failed, no further file starts, and the files already out are waited for.
//
// run() blocks its caller until the stage has ended, so this is for front ends without an
// event loop to keep alive (the terminal); while it waits, it tells each step's bytes so far to
// `progressed` every FileStep::kProgressEveryMs; the window carries one file at a time. Workers
// start when a stage first needs them and are joined when the runner ends.
class ParallelFiles : public FileRunner {
  public:
    static constexpr int kMaxJobs = 16;

    // `jobs` from 1 to kMaxJobs; `stop`, when given, outlives the runner.
    ParallelFiles(HttpClient& http, int jobs, const StopRequest* stop = nullptr);
    ~ParallelFiles() override;
    ParallelFiles(const ParallelFiles&) = delete;
    ParallelFiles& operator=(const ParallelFiles&) = delete;

    void run(qsizetype files, const MakeStep& step) override;

  private:
    // A step and the connection it is carried on; after carrying, what it threw.
    struct Job {
        std::unique_ptr<FileStep> step;
        HttpClient* http = nullptr;
        std::exception_ptr failure;
    };

    void prepareConnections(qsizetype files);
    void work();

    HttpClient& http_;
    int jobs_;
    const StopRequest* stop_;
    std::vector<std::unique_ptr<HttpClient>> own_;  // the connections after the first
    std::deque<HttpClient*> idle_;  // the run() thread's only; the session's client first
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable readyToCarry_;  // a step is ready, or the runner ends
    std::condition_variable carriedOne_;    // a step was carried, or goes again
    std::deque<Job> ready_;
    std::deque<Job> carried_;
    std::deque<std::pair<FileStep*, RetryNote>> retryNotes_;  // told on the run() thread
    bool ending_ = false;
};
