#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vintorra {

// A result that is settled once and that any number of coroutines can await (`co_await c.wait()`).
// Copies share the same result. The first `complete` or `fail` wins; later ones are ignored and
// answer false. Waiters resume in the order they began waiting, directly inside the call that
// settled it, so code that settles a completer must not rely on state the waiters may change.
//
// It is the building block for "whichever comes first" waits: settle it from a signal, from a
// Clock timer and from a task, then await it once.
template <typename T>
class Completer {
public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->done; }

    bool complete(T value) {
        if (m_state->done) return false;
        m_state->value.emplace(std::move(value));
        settle(m_state);
        return true;
    }

    bool fail(std::exception_ptr error) {
        if (m_state->done) return false;
        m_state->error = std::move(error);
        settle(m_state);
        return true;
    }

    template <typename E>
    bool failWith(E error) {
        return fail(std::make_exception_ptr(std::move(error)));
    }

    // Awaiting gives a copy of the value or rethrows the failure.
    auto wait() const { return Awaiter{m_state}; }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) const { state->waiters.push_back(handle); }
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            return *state->value;
        }
    };

    static void settle(const std::shared_ptr<State> &state) {
        state->done = true;
        // The state stays alive while its waiters run, even if every Completer copy goes away.
        const std::shared_ptr<State> keep = state;
        const auto waiters = std::exchange(keep->waiters, {});
        for (auto handle : waiters) handle.resume();
    }

    std::shared_ptr<State> m_state;
};

} // namespace vintorra
