#pragma once

#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/task.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

namespace detail {
template <typename T>
QCoro::Task<> settleFrom(QCoro::Task<T> task, Completer<std::optional<T>> answer) {
    try {
        answer.complete(std::optional<T>(std::in_place, co_await std::move(task)));
    } catch (...) {
        answer.fail(std::current_exception());
    }
}
} // namespace detail

// Waits for `task` at most `limit` on `clock`: its value, or none when the limit came first. The task
// then runs on and whatever it yields is dropped. A failure of the task in time is rethrown.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(Clock &clock, Millis limit, QCoro::Task<T> task) {
    Completer<std::optional<T>> answer;
    DeferredTimer timer = clock.startTimer(limit, false, nullptr, [answer]() mutable { answer.complete(std::nullopt); });
    spawn(detail::settleFrom(std::move(task), answer), "withTimeout");
    co_return co_await answer.wait();
}

} // namespace vintorra
