#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// When a file's bytes so far are worth telling the front end: something new, and
// FileStep::kProgressEveryMs after the last time told (or after the file started), so a
// fast link never floods it. Not thread-safe; one per file.
class ProgressPace {
  public:
    ProgressPace();
    bool due(qint64 bytesSoFar);

  private:
    QElapsedTimer since_;
    qint64 told_ = 0;
};
