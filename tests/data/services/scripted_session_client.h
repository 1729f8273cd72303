#pragma once

#include "core/exceptions/api_exception.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/websocket_client.h"

#include <deque>

namespace vintorra::testing {

// The session client as the connection manager drives it: each connect attempt first asks the
// installed token callback (as the real client does), then succeeds or fails as the test scripted.
class ScriptedSessionClient final : public WebSocketClient {
    Q_OBJECT
public:
    explicit ScriptedSessionClient(Clock &clock) : m_clock(clock) {}

    std::deque<bool> outcomes;  // of the next attempts; when empty, `defaultOutcome`
    bool defaultOutcome = false;
    bool throwOnFailedConnect = false;  // `connect` then throws like a refused socket
    bool connected = false;
    std::optional<QString> currentToken;
    std::optional<QDateTime> lastAt;
    int connectCalls = 0, tryConnectCalls = 0, closeCalls = 0, disconnectCalls = 0;
    QStringList tokensUsed;  // the token each successful attempt connected with
    TokenRefreshCallback refresh;
    std::function<void()> onLost;

    // The socket died under a connected session.
    void loseConnection() {
        connected = false;
        if (onLost) onLost();
    }

    QCoro::Task<> connect(QString, QString token) override {
        ++connectCalls;
        currentToken = token;
        const bool ok = co_await attempt();
        if (!ok && throwOnFailedConnect) throw NetworkException::fromError("Connection refused");
    }
    QCoro::Task<bool> tryConnect() override {
        ++tryConnectCalls;
        if (!currentToken) co_return false;
        if (connected) co_return true;
        co_return co_await attempt();
    }
    QCoro::Task<> connectForAuth(QString) override { co_return; }
    QCoro::Task<QJsonObject> send(QString, std::optional<QJsonObject>, Millis) override { co_return QJsonObject{}; }
    void closeConnection() override {
        ++closeCalls;
        connected = false;
        lastAt.reset();
    }
    void disconnect() override {
        ++disconnectCalls;
        connected = false;
        lastAt.reset();
    }
    void disconnectAuth() override {}
    bool isConnected() const override { return connected; }
    std::optional<QString> token() const override { return currentToken; }
    void setToken(std::optional<QString> token) override { currentToken = std::move(token); }
    std::optional<QDateTime> lastMessageAt() const override { return lastAt; }
    void setTokenRefreshCallback(TokenRefreshCallback callback) override { refresh = std::move(callback); }
    void setOnConnectionLost(std::function<void()> callback) override { onLost = std::move(callback); }

private:
    QCoro::Task<bool> attempt() {
        if (refresh) {
            const std::optional<QString> token = co_await refresh();
            if (!token) co_return false;
            currentToken = token;
        }
        bool ok = defaultOutcome;
        if (!outcomes.empty()) {
            ok = outcomes.front();
            outcomes.pop_front();
        }
        connected = ok;
        if (ok) {
            lastAt = m_clock.now();
            tokensUsed << currentToken.value_or(QString());
        }
        co_return ok;
    }

    Clock &m_clock;
};

} // namespace vintorra::testing
