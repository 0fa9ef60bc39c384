/*
 * Records the front-end events that need more than a plain assignment, and runs the test's hooks
 * after recording, so a hook already sees the new entry.
 */
#include "support/RecordingFrontEnd.h"

#include <algorithm>

void RecordingFrontEnd::setGaugeRange(int minimum, int maximum) {
    gaugeMin = minimum;
    gaugeMax = maximum;
}

void RecordingFrontEnd::stepGauge() {
    ++gaugeSteps;
    // At 3 in a range of 0 to 3, another step leaves the progress at 3 while gaugeSteps still
    // grows.
    gaugeProgress = std::min(gaugeProgress + 1, std::max(gaugeMax, gaugeMin));
}

void RecordingFrontEnd::processPendingEvents() {
    ++eventRounds;
    messagesAtEvents << status;
    if (onProcessEvents) {
        onProcessEvents();
    }
}

void RecordingFrontEnd::fileFinished(const FileEvent& file) {
    finished << file;
    if (onFinished) {
        onFinished(file);
    }
}

void RecordingFrontEnd::fileProgress(const FileEvent& file, qint64 bytesSoFar) {
    progress << Progress{file.file, bytesSoFar, std::this_thread::get_id() == owner_};
}
