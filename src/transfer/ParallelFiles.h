#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "transfer/FileRunner.h"

// Up to `jobs` files of a stage at a time, each carried by a worker thread on a connection of
// its own: the first worker uses the operation's client, the others clients that carry the
// same session (cookies, limits, time-outs), so there are never more than `jobs` connections.
// Every `begin` and `end` runs on the thread that called run(), which alone starts files: once
// an `end` has stopped the stage or a part has failed, no further file starts, and the files
// already out are waited for. Workers start when a stage first needs them and are joined when
// the runner ends.
class ParallelFiles : public FileRunner {
  public:
    static constexpr int kMaxJobs = 16;

    // `jobs` from 1 to kMaxJobs.
    ParallelFiles(HttpClient& http, int jobs);
    ~ParallelFiles() override;
    ParallelFiles(const ParallelFiles&) = delete;
    ParallelFiles& operator=(const ParallelFiles&) = delete;

    void run(qsizetype files, const MakeStep& step) override;

  private:
    struct Worker;
    void prepareWorkers(qsizetype files);
    void work(Worker& worker);

    HttpClient& http_;
    int jobs_;
    std::vector<std::unique_ptr<Worker>> workers_;

    std::mutex mutex_;
    std::condition_variable handedOut_;  // a worker has a step to carry, or the runner ends
    std::condition_variable carried_;    // a worker has carried its step
    bool ending_ = false;
};
