#pragma once

#include "domain/services/connection_manager.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace vintorra::testing {

// A ConnectionManager the test drives: its connects come up, stay down (reconnecting) or fail as
// scripted, its phase can be set to any value, and `waitUntilConnected` answers from the phase at
// once or, while `holding`, only when the test calls settle(). Records every call.
class FakeConnectionManager final : public ConnectionManager {
    Q_OBJECT
public:
    enum class ConnectBehaviour { comesUp, staysDown, fails };

    // Holders that only wait for the connection start connected; a session under test starts idle.
    explicit FakeConnectionManager(ConnectionPhase initial = ConnectionPhase::connected, QObject *parent = nullptr)
        : ConnectionManager(parent), m_phase(initial) {}

    // --- connects ---------------------------------------------------------------------------------
    ConnectBehaviour behaviour = ConnectBehaviour::comesUp;
    std::function<void()> failure = [] { throw std::runtime_error("WebSocket connection failed: connection refused"); };
    // Runs when a connect comes up (the test opens its client there).
    std::function<void()> whenUp;

    // --- waiting for the connection ---------------------------------------------------------------
    // While holding, waiters stay suspended until settle(answer).
    bool holding = false;
    void settle(bool answer) { Q_EMIT settled(answer); }

    // --- record -----------------------------------------------------------------------------------
    // "connect", "disconnect", "retryConnection", "forceReconnect", "scheduleTokenRefresh" in call order.
    QStringList calls;
    QList<Millis> waits;  // the limit of every waitUntilConnected
    int ensureConnectedCalls = 0;
    QString lastToken;
    std::optional<qint64> scheduledLifetime;
    SessionInvalidatedHandler onSessionInvalidated;
    bool configured = false;  // between a connect and a disconnect

    std::optional<ConnectionFailureInfo> info;

    void setPhase(ConnectionPhase phase) {
        if (phase == m_phase) return;
        m_phase = phase;
        Q_EMIT phaseStream(phase);
    }
    void setConnected(bool connected) { setPhase(connected ? ConnectionPhase::connected : ConnectionPhase::disconnected); }

    // ConnectionManager
    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<> disconnect() override;
    void retryConnection() override;
    bool ensureConnected() override {
        ++ensureConnectedCalls;
        return m_phase == ConnectionPhase::connected;
    }
    void forceReconnect() override { calls << "forceReconnect"; }
    QCoro::Task<bool> waitUntilConnected(Millis timeout) override;
    ConnectionPhase phase() const override { return m_phase; }
    std::optional<ConnectionFailureInfo> failureInfo() const override { return info; }
    void updateToken(QString accessToken) override { lastToken = accessToken; }
    void scheduleTokenRefresh(qint64 lifetimeSeconds) override {
        calls << "scheduleTokenRefresh";
        scheduledLifetime = lifetimeSeconds;
    }
    void setOnSessionInvalidated(SessionInvalidatedHandler handler) override { onSessionInvalidated = std::move(handler); }

Q_SIGNALS:
    void settled(bool answer);

private:
    ConnectionPhase m_phase;
};

} // namespace vintorra::testing
