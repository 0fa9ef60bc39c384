#include "transfer/ParallelFiles.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "service/HttpClient.h"

struct ParallelFiles::Worker {
    std::unique_ptr<HttpClient> own;  // none for the first worker
    HttpClient* http = nullptr;
    std::thread thread;

    // Under the runner's mutex.
    bool busy = false;     // handed a step, until the runner's thread takes it back
    bool carried = false;  // the step's carry has returned or thrown
    std::unique_ptr<FileStep> step;
    std::exception_ptr failure;
};

ParallelFiles::ParallelFiles(HttpClient& http, int jobs)
    : http_(http), jobs_(std::clamp(jobs, 1, kMaxJobs)) {}

ParallelFiles::~ParallelFiles() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    handedOut_.notify_all();
    for (const auto& worker : workers_) {
        worker->thread.join();
    }
}

// Called with every worker idle: the clients of the session take its state as the operation's
// client has it now (cookies it got from the lists, time-outs).
void ParallelFiles::prepareWorkers(qsizetype files) {
    const auto wanted = std::size_t(std::min<qsizetype>(files, jobs_));
    for (const auto& worker : workers_) {
        if (worker->own) {
            worker->own->adoptSession(http_);
        }
    }
    while (workers_.size() < wanted) {
        auto worker = std::make_unique<Worker>();
        if (workers_.empty()) {
            worker->http = &http_;
        } else {
            worker->own = std::make_unique<HttpClient>();
            worker->own->adoptSession(http_);
            worker->http = worker->own.get();
        }
        Worker& started = *worker;
        workers_.push_back(std::move(worker));
        started.thread = std::thread([this, &started] { work(started); });
    }
}

void ParallelFiles::work(Worker& worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOut_.wait(lock, [&] { return ending_ || (worker.busy && !worker.carried); });
        if (ending_) {
            return;
        }
        lock.unlock();
        std::exception_ptr failure;
        try {
            worker.step->carry(*worker.http);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        worker.failure = failure;
        worker.carried = true;
        carried_.notify_one();
    }
}

void ParallelFiles::run(qsizetype files, const MakeStep& step) {
    if (files <= 0) {
        return;
    }
    prepareWorkers(files);
    qsizetype next = 0;
    bool stopped = false;
    std::exception_ptr failure;
    const auto keepFirst = [&failure](std::exception_ptr thrown) {
        if (!failure) {
            failure = std::move(thrown);
        }
    };

    std::unique_lock lock(mutex_);
    for (;;) {
        // Files start in list order on idle workers until the stage stops.
        for (const auto& worker : workers_) {
            if (stopped || failure || next >= files) {
                break;
            }
            if (worker->busy) {
                continue;
            }
            lock.unlock();
            std::unique_ptr<FileStep> started;
            try {
                started = step(next++);
                started->begin(*worker->http);
            } catch (...) {
                keepFirst(std::current_exception());
            }
            lock.lock();
            if (!failure) {
                worker->step = std::move(started);
                worker->busy = true;
                worker->carried = false;
                handedOut_.notify_all();
            }
        }
        const auto busy = [&] {
            return std::any_of(workers_.begin(), workers_.end(),
                               [](const auto& worker) { return worker->busy; });
        };
        if (!busy()) {
            break;
        }
        carried_.wait(lock, [&] {
            return std::any_of(workers_.begin(), workers_.end(),
                               [](const auto& worker) { return worker->busy && worker->carried; });
        });
        // Every carried step ends before any new file starts, so a stop is seen at once.
        for (const auto& worker : workers_) {
            if (!worker->busy || !worker->carried) {
                continue;
            }
            const std::unique_ptr<FileStep> done = std::move(worker->step);
            const std::exception_ptr thrown = std::exchange(worker->failure, nullptr);
            worker->busy = false;
            lock.unlock();
            if (thrown) {
                keepFirst(thrown);
            } else {
                try {
                    stopped = !done->end() || stopped;
                } catch (...) {
                    keepFirst(std::current_exception());
                }
            }
            lock.lock();
        }
    }
    lock.unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
}
