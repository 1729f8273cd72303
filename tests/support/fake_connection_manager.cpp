#include "fake_connection_manager.h"

#include <qcoro/qcorosignal.h>

namespace vintorra::testing {

QCoro::Task<bool> FakeConnectionManager::waitUntilConnected(Millis timeout) {
    waits.append(timeout);
    if (!holding) co_return connected;
    const bool answer = co_await qCoro(this, &FakeConnectionManager::settled);
    co_return answer;
}

} // namespace vintorra::testing
