#pragma once

#include "data/datasources/websocket/websocket_client.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>

#include <functional>

namespace vintorra::testing {

// An in-memory WebSocketClient for repository and state-holder tests: scripted replies per request
// type, a record of every request, and pushed server events. Transport behaviour itself is tested
// against the real client and FakeService.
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

    explicit FakeWebSocketClient(QObject *parent = nullptr) : WebSocketClient(parent) {}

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

    void pushEvent(const QJsonObject &frame) { Q_EMIT messageStream(frame); }
    // Connects to fail with this (once set, until cleared): a connection that cannot be opened.
    std::function<void()> failConnect;

    // How often each way of opening and closing was used.
    int connectCount = 0;
    int connectForAuthCount = 0;
    int disconnectCount = 0;
    int disconnectAuthCount = 0;
    void setConnected(bool connected) { m_connected = connected; }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsOf(const QString &type) const;
    int count(const QString &type) const { return static_cast<int>(requestsOf(type).size()); }
    void clearRequests() { m_requests.clear(); }

    // WebSocketClient
    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<bool> tryConnect() override;
    QCoro::Task<> connectForAuth(QString url) override;
    QCoro::Task<QJsonObject> send(QString type, std::optional<QJsonObject> payload, Millis timeout) override;
    void closeConnection() override { m_connected = false; }
    void disconnect() override {
        ++disconnectCount;
        m_connected = false;
    }
    void disconnectAuth() override {
        ++disconnectAuthCount;
        m_connected = false;
    }
    bool isConnected() const override { return m_connected; }
    std::optional<QString> token() const override { return m_token; }
    void setToken(std::optional<QString> token) override { m_token = std::move(token); }
    std::optional<QDateTime> lastMessageAt() const override { return m_lastMessageAt; }
    void setTokenRefreshCallback(TokenRefreshCallback callback) override { m_refresh = std::move(callback); }
    void setOnConnectionLost(std::function<void()> callback) override { m_onLost = std::move(callback); }

Q_SIGNALS:
    void released(const QString &type);

private:
    QHash<QString, Handler> m_handlers;
    QSet<QString> m_held;
    QHash<QString, QList<quint64>> m_waiting;  // tickets of held requests, oldest first
    QSet<quint64> m_passes;
    quint64 m_nextTicket = 0;
    QList<Request> m_requests;
    bool m_connected = true;
    std::optional<QString> m_token;
    std::optional<QDateTime> m_lastMessageAt;
    TokenRefreshCallback m_refresh;
    std::function<void()> m_onLost;
};

} // namespace vintorra::testing
