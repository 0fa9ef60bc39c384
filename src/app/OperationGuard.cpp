#include "app/OperationGuard.h"

#include <exception>
#include <optional>

#include "core/Failure.h"

bool OperationGuard::run(const std::function<void()>& operation) {
    if (busy_) {
        return false;
    }
    std::optional<QString> failure;
    busy_ = true;
    try {
        operation();
    } catch (const Failure& error) {
        failure = error.text();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    busy_ = false;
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
