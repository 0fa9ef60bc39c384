#pragma once

#include <QString>
#include <functional>

// Runs one event handler at a time. While a handler lets the window process pending events,
// a second handler that arrives is dropped instead of starting inside the first: the scratch
// lists, the indicators and the shared state serve one operation at a time. A failure ends
// the handler and its text goes to the presenter (the standard error box).
class OperationGuard {
  public:
    using Presenter = std::function<void(const QString&)>;

    explicit OperationGuard(Presenter presenter) : presenter_(std::move(presenter)) {}

    // False when the operation was dropped because another one is running.
    bool run(const std::function<void()>& operation);
    bool busy() const { return busy_; }
    void present(const QString& text) const;

  private:
    Presenter presenter_;
    bool busy_ = false;
};
