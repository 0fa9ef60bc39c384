/*
 * Carries the files of a stage on worker threads while the thread in run() makes, begins and ends
 * their steps. run() pairs each step with an idle connection and queues it on ready_; work()
 * carries it with the mutex released and hands it back on carried_ with whatever it threw; run()
 * then frees the connection and ends the step. mutex_ guards the three queues and ending_, while
 * idle_ and own_ belong to the run() thread and need no lock. Workers and connections outlast a
 * stage and serve the next one.
 */
#include "transfer/ParallelFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "core/StopRequest.h"
#include "net/HttpClient.h"
#include "transfer/ProgressPace.h"

namespace {

// A step out on a worker, as the run() thread follows its bytes.
struct Carrying {
    // Owned by the Job. Moving the Job from queue to queue leaves the step where it is, so the
    // address holds until the entry is erased.
    FileStep* step;
    std::shared_ptr<std::atomic<qint64>> bytes;
    ProgressPace pace;
};

void tellProgress(std::vector<Carrying>& out) {
    for (Carrying& file : out) {
        const qint64 bytes = file.bytes->load();
        if (file.pace.due(bytes)) {
            file.step->progressed(bytes);
        }
    }
}

}  // namespace

ParallelFiles::ParallelFiles(HttpClient& http, int jobs, const StopRequest* stop)
    : http_(http), jobs_(std::clamp(jobs, 1, kMaxJobs)), stop_(stop) {}

ParallelFiles::~ParallelFiles() {
    {
        // Set under the lock, or a worker that has just found nothing to do could miss the wake-up
        // and never be joined.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    readyToCarry_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

// Called with every connection idle: the clients of the session take its state as the
// operation's client has it now (cookies it got from the lists, time-outs).
void ParallelFiles::prepareConnections(qsizetype files) {
    const auto wanted = std::size_t(std::min<qsizetype>(files, jobs_));
    for (const auto& own : own_) {
        own->adoptSession(http_);
    }
    while (1 + own_.size() < wanted) {
        auto own = std::make_unique<HttpClient>();
        own->adoptSession(http_);
        own_.push_back(std::move(own));
    }
    idle_.clear();
    idle_.push_back(&http_);
    // Earlier stages may have left more clients than this one needs: with 7 in own_, 3 files and 8
    // jobs, idle_ gets http_ and the first 2.
    for (std::size_t i = 0; i + 1 < wanted; ++i) {
        idle_.push_back(own_.at(i).get());
    }
    while (workers_.size() < wanted) {
        workers_.emplace_back([this] { work(); });
    }
}

void ParallelFiles::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        readyToCarry_.wait(lock, [&] { return ending_ || !ready_.empty(); });
        if (ending_) {
            return;
        }
        Job job = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        try {
            job.step->carry(*job.http);
        } catch (...) {
            // An exception that left the thread would end the program, so it travels with the job
            // to run().
            job.failure = std::current_exception();
        }
        lock.lock();
        carried_.push_back(std::move(job));
        carriedOne_.notify_one();
    }
}

void ParallelFiles::run(qsizetype files, const MakeStep& step) {
    if (files <= 0) {
        return;
    }
    prepareConnections(files);
    qsizetype next = 0;
    qsizetype out = 0;
    std::vector<Carrying> carrying;
    bool stopped = false;
    std::exception_ptr failure;
    const auto keepFirst = [&failure](std::exception_ptr thrown) {
        if (!failure) {
            failure = std::move(thrown);
        }
    };

    const auto stopAsked = [this] { return stop_ && stop_->requested(); };
    for (;;) {
        // Files start in list order on idle connections until the stage stops.
        while (!stopped && !failure && !stopAsked() && next < files && !idle_.empty()) {
            HttpClient* http = idle_.front();
            idle_.pop_front();
            try {
                Job job{step(next++), http, nullptr};
                job.step->begin(*http);
                auto bytes = std::make_shared<std::atomic<qint64>>(0);
                job.step->setCarried([bytes](qint64 soFar) { bytes->store(soFar); });
                job.step->setFailures(
                    failures_,
                    [this, retried = job.step.get()](const RetryNote& note) {
                        {
                            const std::lock_guard lock(mutex_);
                            retryNotes_.emplace_back(retried, note);
                        }
                        carriedOne_.notify_one();
                    },
                    stop_);
                // Read from the job before the move into ready_ empties it.
                carrying.push_back({job.step.get(), bytes, {}});
                const std::lock_guard lock(mutex_);
                ready_.push_back(std::move(job));
                ++out;
            } catch (...) {
                keepFirst(std::current_exception());
                // The step never went out, so `out` is not raised and the connection is free
                // again.
                idle_.push_back(http);
                break;
            }
            readyToCarry_.notify_one();
        }
        if (out == 0) {
            break;
        }
        // A step's retries are queued before the step is carried, so each is told while its
        // step lives.
        std::deque<Job> done;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                // False after a full interval with nothing queued, which is when progress is told.
                const bool woke = carriedOne_.wait_for(
                    lock, std::chrono::milliseconds(FileStep::kProgressEveryMs),
                    [&] { return !carried_.empty() || !retryNotes_.empty(); });
                std::deque<std::pair<FileStep*, RetryNote>> notes;
                notes.swap(retryNotes_);
                done.swap(carried_);
                // The step's callbacks run unlocked, so workers can go on queueing meanwhile.
                lock.unlock();
                for (const auto& [retried, note] : notes) {
                    retried->retrying(note);
                }
                if (!woke) {
                    tellProgress(carrying);
                }
                if (!done.empty()) {
                    break;
                }
                lock.lock();
            }
        }
        // Every carried step ends before any new file starts, so a stop is seen at once.
        for (Job& job : done) {
            --out;
            // Erased while the job still owns the step, as tellProgress() would otherwise follow a
            // dead pointer.
            carrying.erase(std::find_if(carrying.begin(), carrying.end(), [&](const Carrying& c) {
                return c.step == job.step.get();
            }));
            idle_.push_back(job.http);
            if (job.failure) {
                keepFirst(job.failure);
                continue;
            }
            try {
                // end() stands first so that it runs for every step carried without failure, even
                // after another has stopped the stage.
                stopped = !job.step->end() || stopped;
            } catch (...) {
                keepFirst(std::current_exception());
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // A stop asked once the last file has started does not throw, as nothing was left out.
    if (next < files && stopAsked()) {
        throw TransferStopped{};
    }
}
