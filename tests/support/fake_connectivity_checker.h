/*
 * Replaces the network diagnosis with a chosen answer, a thrown error or a wait that the test
 * ends.
 */
#pragma once

#include "core/utils/completer.h"
#include "domain/services/connectivity_checker.h"

#include <stdexcept>

namespace vintorra::testing {

// A diagnosis the test chooses; it can also hold the answer or fail.
class FakeConnectivityChecker final : public ConnectivityChecker {
public:
    ConnectionFailureReason reason = ConnectionFailureReason::serverUnavailable;
    bool fails = false;
    bool holding = false;
    int calls = 0;

    QCoro::Task<ConnectionFailureReason> diagnoseFailure() override {
        ++calls;
        // A held call answers with the value given to release(), ignoring `reason` and `fails`.
        // Each one gets a new completer, so release() reaches the latest.
        if (holding) {
            m_held = Completer<ConnectionFailureReason>();
            co_return co_await m_held.wait();
        }
        if (fails) throw std::runtime_error("resolver crashed");
        co_return reason;
    }
    void release(ConnectionFailureReason r) { m_held.complete(r); }

private:
    Completer<ConnectionFailureReason> m_held;
};

} // namespace vintorra::testing
