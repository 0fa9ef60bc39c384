#include "app/OperationGuard.h"

#include <exception>
#include <optional>

#include "core/Failure.h"

bool OperationGuard::run(const std::function<void()>& operation) {
    if (busy_) {
        return false;
    }
    std::optional<QString> failure;
    {
        // However the operation ends, even by something that is no exception class, the
        // window takes clicks again; the error box then comes with the guard free.
        busy_ = true;
        const struct Release {
            bool& busy;
            ~Release() { busy = false; }
        } release{busy_};
        try {
            operation();
        } catch (const Failure& error) {
            failure = error.text();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
    }
    if (failure) {
        present(*failure);
    }
    return true;
}

void OperationGuard::present(const QString& text) const {
    if (presenter_) {
        presenter_(text);
    }
}
