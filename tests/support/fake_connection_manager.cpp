/*
 * Plays the scripted connection: each call is recorded and moves the phase, which listeners then
 * hear about.
 */
#include "fake_connection_manager.h"

#include <qcoro/qcorosignal.h>

namespace vintorra::testing {

QCoro::Task<> FakeConnectionManager::connect(QString, QString token) {
    calls << "connect";
    lastToken = token;
    configured = true;
    setPhase(ConnectionPhase::connecting);
    switch (behaviour) {
    case ConnectBehaviour::comesUp:
        // Runs before the phase turns connected, so listeners to that change find the client
        // already prepared.
        if (whenUp) whenUp();
        setPhase(ConnectionPhase::connected);
        break;
    case ConnectBehaviour::staysDown: setPhase(ConnectionPhase::reconnecting); break;
    case ConnectBehaviour::fails:
        setPhase(ConnectionPhase::reconnecting);
        failure();
        break;
    }
    co_return;
}

QCoro::Task<> FakeConnectionManager::disconnect() {
    calls << "disconnect";
    configured = false;
    setPhase(ConnectionPhase::disconnected);
    co_return;
}

void FakeConnectionManager::retryConnection() {
    calls << "retryConnection";
    if (configured) setPhase(ConnectionPhase::reconnecting);
}

QCoro::Task<bool> FakeConnectionManager::waitUntilConnected(Millis timeout) {
    waits.append(timeout);
    if (!holding) co_return m_phase == ConnectionPhase::connected;
    // The answer comes from settle(), whatever the phase is by then, and one settle() resumes all
    // current waiters.
    const bool answer = co_await qCoro(this, &FakeConnectionManager::settled);
    co_return answer;
}

} // namespace vintorra::testing
