#pragma once

#include <memory>

#include <QString>

class QEventLoop;
class Session;

// Ctrl-C and a request to end while a command transfers (SIGINT and SIGTERM; on Windows
// Ctrl-C, Ctrl-Break and the console window's close): instead of ending the program they ask
// the session to stop (Session::requestStop) and wake a command that waits in an event loop.
// A second one asks it to stop at once (Session::requestStopNow): whatever is under way ends,
// and the command ends as a stopped one does, its push record saved. A third ends the program
// then and there. The handling the program had comes back when this ends; one at a time.
// `notice`, when given, goes to stderr as its own line when the first one arrives: what the
// stop will still finish.
class Interrupts {
  public:
    explicit Interrupts(Session& session, const QString& notice = {});
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    // Whether one arrived.
    bool arrived() const;
    // Makes `loop` quit when one arrives, while both live; false when no way to wake it could
    // be made (arrived() still tells).
    bool quits(QEventLoop& loop);

  private:
    struct Wake;
    std::unique_ptr<Wake> wake_;
};
