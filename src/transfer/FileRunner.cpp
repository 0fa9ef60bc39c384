/*
 * Carries a stage's files one by one and repeats requests that failed. OneAtATime::run takes each
 * step through begin, carry and end; withRetries, meant to be called from carry, works with the
 * rules, report and stop that setFailures handed over.
 */
#include "transfer/FileRunner.h"

#include <chrono>
#include <thread>

#include "core/StopRequest.h"
#include "net/HttpFailures.h"
#include "transfer/ProgressPace.h"

namespace {

// How often a pause between tries looks for a stop.
constexpr auto kPauseLookEvery = std::chrono::milliseconds(50);

QString retryReason(const HttpFailure& failure) {
    if (failure.kind() == HttpFailure::Kind::Status) {
        return QStringLiteral("resposta HTTP %1").arg(failure.status());
    }
    return failure.reason().isEmpty() ? failure.text() : failure.reason();
}

// Sleeps in slices so a stop is noticed within about 50 ms. The last check catches one asked
// during the final slice.
void pause(int ms, const StopRequest* stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stop) {
            stop->check();
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kPauseLookEvery, until - std::chrono::steady_clock::now()));
    }
    if (stop) {
        stop->check();
    }
}

}  // namespace

// With 2 retries the request runs at most three times: the first failure reports try 2 of 3 and
// waits 500 ms, the second waits 1000 ms, and the third is rethrown. Anything but an HttpFailure
// passes straight through.
void FileStep::withRetries(const std::function<void()>& request) const {
    int pauseMs = FileFailures::kFirstRetryPauseMs;
    for (int attempt = 1;; ++attempt) {
        try {
            request();
            return;
        } catch (const HttpFailure& failure) {
            if (!failure.retryable() || attempt > failures_.retries) {
                throw;
            }
            if (retried_) {
                retried_({attempt + 1, failures_.retries + 1, retryReason(failure)});
            }
        }
        pause(pauseMs, stop_);
        pauseMs *= 2;
    }
}

// `carry` runs on this thread too, so its bytes are told as they come.
void OneAtATime::run(qsizetype files, const MakeStep& step) {
    for (qsizetype i = 0; i < files; ++i) {
        if (stop_) {
            stop_->check();
        }
        const std::unique_ptr<FileStep> file = step(i);
        file->begin(http_);
        ProgressPace pace;
        FileStep* const carrying = file.get();
        // The callbacks keep a plain pointer to the step and a reference to `pace`; both live
        // until this round of the loop ends.
        file->setFailures(
            failures_, [carrying](const RetryNote& note) { carrying->retrying(note); }, stop_);
        file->setCarried([&pace, carrying](qint64 bytes) {
            if (pace.due(bytes)) {
                carrying->progressed(bytes);
            }
        });
        file->carry(http_);
        // False ends the stage early without an error.
        if (!file->end()) {
            return;
        }
    }
}
