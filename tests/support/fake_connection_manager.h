#pragma once

#include "domain/services/connection_manager.h"

#include <QList>

namespace vintorra::testing {

// A ConnectionManager whose waitUntilConnected answers what the test says: at once (connected or
// not), or only when the test calls settle(). Records the limits callers passed.
class FakeConnectionManager final : public ConnectionManager {
    Q_OBJECT
public:
    explicit FakeConnectionManager(QObject *parent = nullptr) : ConnectionManager(parent) {}

    bool connected = true;
    // While holding, waiters stay suspended until settle(answer).
    bool holding = false;
    QList<Millis> waits;
    int ensureConnectedCalls = 0;

    void settle(bool answer) { Q_EMIT settled(answer); }

    QCoro::Task<> connect(QString, QString) override { co_return; }
    QCoro::Task<> disconnect() override { co_return; }
    void retryConnection() override {}
    bool ensureConnected() override {
        ++ensureConnectedCalls;
        return connected;
    }
    void forceReconnect() override {}
    QCoro::Task<bool> waitUntilConnected(Millis timeout) override;
    ConnectionPhase phase() const override { return connected ? ConnectionPhase::connected : ConnectionPhase::disconnected; }
    std::optional<ConnectionFailureInfo> failureInfo() const override { return std::nullopt; }
    void updateToken(QString) override {}
    void scheduleTokenRefresh(qint64) override {}
    void setOnSessionInvalidated(SessionInvalidatedHandler) override {}

Q_SIGNALS:
    void settled(bool answer);
};

} // namespace vintorra::testing
