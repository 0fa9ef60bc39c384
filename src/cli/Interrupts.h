#pragma once

class Session;

// Ctrl-C (SIGINT) and SIGTERM while a command transfers: instead of ending the program they
// ask the session to stop (Session::requestStop) and make wakeFd() readable, for a command
// that waits in an event loop. The handler does only that, a lock-free atomic store and a
// write(2), both safe in a signal handler. A second one of the same signal ends the program
// at once, as without this. The handlers the program had come back when it ends; one at a
// time.
class Interrupts {
  public:
    explicit Interrupts(Session& session);
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    // Whether one arrived.
    bool arrived() const;
    // Readable once one arrived; -1 when no pipe could be made (arrived() still tells).
    int wakeFd() const { return wake_[0]; }

  private:
    int wake_[2] = {-1, -1};
};
