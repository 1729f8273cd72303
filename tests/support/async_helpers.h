#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra::testing {

// Runs posted events until none are left (queued signals, EventBus deliveries, deleteLater).
inline void pumpEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Spins the event loop until `done` holds. Used where real I/O on loopback must make progress;
// `guardMs` only stops a broken test from hanging, it is never what a test waits for.
inline bool spinUntil(const std::function<bool()> &done, int guardMs = 10000) {
    QDeadlineTimer deadline(guardMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> &out, std::exception_ptr &error, bool &done) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr &error, bool &done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
} // namespace detail

// Starts a task and keeps it for later inspection; the task runs as the test pumps events or
// advances a ManualClock.
template <typename T>
class Pending {
public:
    explicit Pending(QCoro::Task<T> task) { m_runner = detail::capture(std::move(task), m_value, m_error, m_done); }
    Pending(const Pending &) = delete;
    bool done() const { return m_done; }
    bool failed() const { return m_done && m_error; }
    // The value; rethrows the task's exception.
    T &value() {
        if (m_error) std::rethrow_exception(m_error);
        return *m_value;
    }
    std::exception_ptr error() const { return m_error; }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_done = false;
    QCoro::Task<> m_runner;
};

template <>
class Pending<void> {
public:
    explicit Pending(QCoro::Task<> task) { m_runner = detail::captureVoid(std::move(task), m_error, m_done); }
    Pending(const Pending &) = delete;
    bool done() const { return m_done; }
    bool failed() const { return m_done && m_error; }
    void value() {
        if (m_error) std::rethrow_exception(m_error);
    }
    std::exception_ptr error() const { return m_error; }

private:
    std::exception_ptr m_error;
    bool m_done = false;
    QCoro::Task<> m_runner;
};

// Runs a task to completion on the event loop (real I/O allowed) and returns its value or rethrows.
template <typename T>
T runTask(QCoro::Task<T> task, int guardMs = 10000) {
    Pending<T> pending(std::move(task));
    if (!spinUntil([&] { return pending.done(); }, guardMs)) throw std::runtime_error("task did not finish");
    return pending.value();
}

inline void runTask(QCoro::Task<> task, int guardMs = 10000) {
    Pending<void> pending(std::move(task));
    if (!spinUntil([&] { return pending.done(); }, guardMs)) throw std::runtime_error("task did not finish");
    pending.value();
}

} // namespace vintorra::testing
