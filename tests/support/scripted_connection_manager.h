/*
 * Stands in for a real session connection by stepping through connection phases on command, with
 * no network behind it. The test picks a behaviour and may set the hooks, the code under test
 * calls the overrides, and the test then reads the public fields to see what was asked. Every
 * phase change goes through setPhase, so the signal and the stored phase agree.
 */
#pragma once

#include "domain/services/connection_manager.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

namespace vintorra::testing {

// A ConnectionManager whose session connects the test scripts: they come up, stay down (reconnecting), or
// fail with an error. Records every call; the phase can be driven to any value.
class ScriptedConnectionManager final : public ConnectionManager {
    Q_OBJECT
public:
    enum class ConnectBehaviour { comesUp, staysDown, fails };

    ConnectBehaviour behaviour = ConnectBehaviour::comesUp;
    std::function<void()> failure = [] { throw std::runtime_error("WebSocket connection failed: connection refused"); };

    // Runs when a connect comes up (the test opens its client there).
    std::function<void()> whenUp;

    // Names in call order, from connect, disconnect, retryConnection, forceReconnect and
    // scheduleTokenRefresh; updateToken leaves its trace in lastToken instead.
    QStringList calls;
    QString lastToken;
    std::optional<qint64> scheduledLifetime;
    std::optional<ConnectionFailureInfo> info;
    SessionInvalidatedHandler onSessionInvalidated;
    bool configured = false;

    // The phase is stored before the signal goes out, so a slot that asks phase() sees the new
    // value. Setting the current phase again emits nothing.
    void setPhase(ConnectionPhase phase) {
        if (phase == m_phase) return;
        m_phase = phase;
        Q_EMIT phaseStream(phase);
    }

    // With comesUp, whenUp runs while the phase is still connecting, so whatever it opens is ready
    // before listeners hear connected. With fails, the exception from failure() travels in the
    // returned task to whoever awaits it, and the phase stays at reconnecting.
    QCoro::Task<> connect(QString url, QString token) override {
        calls << "connect";
        lastToken = token;
        configured = true;
        setPhase(ConnectionPhase::connecting);
        switch (behaviour) {
        case ConnectBehaviour::comesUp:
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
    QCoro::Task<> disconnect() override {
        calls << "disconnect";
        configured = false;
        setPhase(ConnectionPhase::disconnected);
        co_return;
    }
    // Moves the phase only between a connect and the next disconnect; otherwise the call is just
    // logged.
    void retryConnection() override {
        calls << "retryConnection";
        if (configured) setPhase(ConnectionPhase::reconnecting);
    }
    bool ensureConnected() override { return m_phase == ConnectionPhase::connected; }
    void forceReconnect() override { calls << "forceReconnect"; }
    // Answers at once from the current phase and ignores the time limit, so no test waits here.
    QCoro::Task<bool> waitUntilConnected(Millis) override { co_return m_phase == ConnectionPhase::connected; }
    ConnectionPhase phase() const override { return m_phase; }
    std::optional<ConnectionFailureInfo> failureInfo() const override { return info; }
    void updateToken(QString accessToken) override { lastToken = accessToken; }
    void scheduleTokenRefresh(qint64 lifetimeSeconds) override {
        calls << "scheduleTokenRefresh";
        scheduledLifetime = lifetimeSeconds;
    }
    void setOnSessionInvalidated(SessionInvalidatedHandler handler) override { onSessionInvalidated = std::move(handler); }

private:
    ConnectionPhase m_phase = ConnectionPhase::idle;
};

} // namespace vintorra::testing
