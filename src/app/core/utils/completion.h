#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vintorra {

// A one-shot result that any number of coroutines can await: the first `complete` stores the value
// and resumes every waiter (in the order they began to wait); later waiters get the value at once.
// Keep it in a shared_ptr held by the producer and each waiter, so neither outlives it.
template <typename T>
class Completion {
public:
    bool isDone() const { return m_value.has_value(); }

    // Later calls are ignored: the first result is the result.
    void complete(T value) {
        if (m_value) return;
        m_value.emplace(std::move(value));
        auto waiters = std::exchange(m_waiters, {});
        for (auto handle : waiters) handle.resume();
    }

    auto wait() {
        struct Awaiter {
            Completion *self;
            bool await_ready() const noexcept { return self->m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { self->m_waiters.push_back(handle); }
            T await_resume() const { return *self->m_value; }
        };
        return Awaiter{this};
    }

private:
    std::optional<T> m_value;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace vintorra
