#pragma once

#include "data/datasources/websocket/websocket_client.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>

namespace vintorra {
class Clock;
}

namespace vintorra::testing {

// The way on of one held request: opened once, by a release or by the request's time-out. Each
// waiting request awaits its own gate, so several released in one event-loop turn each resume once.
class HeldRequestGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void opened();
};

// An in-memory WebSocketClient for repository, state-holder and connection-manager tests: scripted
// replies per request type, a record of every request, pushed server events, and connect attempts
// that succeed or fail as the test scripts them. Transport behaviour itself is tested against the
// real client and FakeService.
class FakeWebSocketClient : public WebSocketClient {
    Q_OBJECT
public:
    struct Request {
        QString type;
        std::optional<QJsonObject> payload;
        Millis timeout;
    };
    // Answers one request: return the whole reply map, or throw a kind of ApiException.
    using Handler = std::function<QJsonObject(const Request &)>;

    // Starts connected, as the holders under test expect of a signed-in session. With a clock, a
    // successful connect attempt stamps lastMessageAt with its time.
    explicit FakeWebSocketClient(Clock *clock = nullptr, QObject *parent = nullptr)
        : WebSocketClient(parent), m_clock(clock) {}

    // --- replies ------------------------------------------------------------------------------
    // Reply {"type": type + ".response", "payload": payload} to every request of this type.
    void replyWith(const QString &type, const QJsonObject &payload);
    // Reply {"type": ..., "payload": {"error": error}}.
    void replyError(const QString &type, const QString &error, const QJsonObject &extra = {});
    void setHandler(const QString &type, Handler handler);
    // Requests of this type stay open until release(type) (or forever).
    void holdReplies(const QString &type);
    void release(const QString &type);
    // Lets one held request of this type through (the oldest or the newest still waiting), so a
    // test can make replies arrive in another order than the requests went out.
    void releaseOldest(const QString &type);
    void releaseNewest(const QString &type);
    int heldCount(const QString &type) const { return static_cast<int>(m_waiting.value(type).size()); }
    // With a clock: a held request fails with a TimeoutException once its time-out has passed, as
    // the real client's does; releasing it later then answers nothing.
    bool heldRequestsTimeOut = false;
    // Closing (closeConnection, disconnect, a lost connection) fails every held request with a
    // NetworkException, as the real client fails its pending ones; off, they stay held.
    bool closingFailsHeldRequests = false;

    void pushEvent(const QJsonObject &frame) { Q_EMIT messageStream(frame); }

    // --- connecting ---------------------------------------------------------------------------
    // Connects fail with what this throws (once set, until cleared): a connection that cannot be
    // opened. Checked before any attempt, so nothing is asked of the token callback; the token a
    // failed `connect` was given is kept for the reconnects.
    std::function<void()> failConnect;
    // Whether each next attempt of `connect` or `tryConnect` gets through; when none is left,
    // `defaultOutcome`. An attempt first asks the installed token callback, as the real client does,
    // and fails without a token. A `connect` that does not get through leaves the client disconnected.
    std::deque<bool> outcomes;
    bool defaultOutcome = true;
    QStringList tokensUsed;  // the token each successful attempt connected with
    // Tokens the service no longer takes: an attempt with one fails as an upgrade refused with 401.
    QSet<QString> refusedTokens;

    void setConnected(bool connected) { m_connected = connected; }
    void setLastMessageAt(std::optional<QDateTime> at) { m_lastMessageAt = std::move(at); }
    // The socket died under a connected session: the installed loss callback runs.
    void loseConnection();
    const TokenRefreshCallback &tokenRefreshCallback() const { return m_refresh; }
    const std::function<void()> &connectionLostCallback() const { return m_onLost; }

    // How often each way of opening and closing was used.
    int connectCount = 0;
    int tryConnectCount = 0;
    int connectForAuthCount = 0;
    int closeCount = 0;
    int disconnectCount = 0;
    int disconnectAuthCount = 0;

    // --- record -------------------------------------------------------------------------------
    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsOf(const QString &type) const;
    int count(const QString &type) const { return static_cast<int>(requestsOf(type).size()); }
    void clearRequests() { m_requests.clear(); }

    // WebSocketClient
    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<bool> tryConnect() override;
    QCoro::Task<> connectForAuth(QString url) override;
    QCoro::Task<QJsonObject> send(QString type, std::optional<QJsonObject> payload, Millis timeout) override;
    void closeConnection() override;
    void disconnect() override;
    void disconnectAuth() override {
        ++disconnectAuthCount;
        m_connected = false;
    }
    bool isConnected() const override { return m_connected; }
    bool lastConnectUnauthorized() const override { return m_lastUnauthorized; }
    std::optional<QString> token() const override { return m_token; }
    void setToken(std::optional<QString> token) override { m_token = std::move(token); }
    std::optional<QDateTime> lastMessageAt() const override { return m_lastMessageAt; }
    void setTokenRefreshCallback(TokenRefreshCallback callback) override { m_refresh = std::move(callback); }
    void setOnConnectionLost(std::function<void()> callback) override { m_onLost = std::move(callback); }

private:
    QCoro::Task<bool> attempt();
    // Lets the held request of `ticket` go on, once; false when it already went.
    bool open(quint64 ticket);
    // Every held request fails with a NetworkException carrying `reason`.
    void failHeld(const QString &reason);

    Clock *m_clock;
    QHash<QString, Handler> m_handlers;
    QSet<QString> m_held;
    QHash<QString, QList<quint64>> m_waiting;  // tickets of held requests, oldest first
    QHash<quint64, HeldRequestGate *> m_gates;  // of the tickets not yet let through
    QSet<quint64> m_timedOut;
    QHash<quint64, QString> m_failedOnClose;  // tickets failed by a close, with its reason
    quint64 m_nextTicket = 0;
    QList<Request> m_requests;
    bool m_connected = true;
    bool m_lastUnauthorized = false;
    std::optional<QString> m_token;
    std::optional<QDateTime> m_lastMessageAt;
    TokenRefreshCallback m_refresh;
    std::function<void()> m_onLost;
};

} // namespace vintorra::testing
