#pragma once

#include "core/config/api_config.h"
#include "core/utils/completer.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

#include <memory>

class QWebSocket;

namespace vintorra {

class EventBus;
class SeqTracker;

// The client's only channel to the service, over a real QWebSocket.
//
// Two kinds of connection share the frame handlers and the table of pending requests: the session
// connection (the access token in its URL; heartbeat, sequence tracking, connection events, loss
// reported to the connection manager) and the short-lived unauthenticated auth connection (sign-in,
// registration, token refresh without a session). The auth connection is kept apart from the
// session state: opening or closing it never makes the session look connected or lost, never
// publishes a connection event, and its frames do not touch the sequence numbers or the liveness
// time. A request goes over the session connection when it is up, else over an open auth
// connection.
//
// Every wait (connect time-out, token wait, request time-out, heartbeat) runs on the Clock.
class WebSocketClientImpl final : public WebSocketClient {
    Q_OBJECT
public:
    WebSocketClientImpl(ApiConfig config, EventBus &bus, SeqTracker &seqTracker, Clock &clock,
                        QObject *parent = nullptr);
    ~WebSocketClientImpl() override;

    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<bool> tryConnect() override;
    QCoro::Task<> connectForAuth(QString url) override;
    QCoro::Task<QJsonObject> send(QString type, std::optional<QJsonObject> payload, Millis timeout) override;
    void closeConnection() override;
    void disconnect() override;
    void disconnectAuth() override;
    // The session connection is up (an open auth connection does not count).
    bool isConnected() const override;
    bool lastConnectUnauthorized() const override { return m_lastConnectUnauthorized; }

    std::optional<QString> token() const override { return m_token; }
    void setToken(std::optional<QString> token) override { m_token = std::move(token); }
    std::optional<QDateTime> lastMessageAt() const override { return m_lastMessageAt; }
    void setTokenRefreshCallback(TokenRefreshCallback callback) override { m_tokenRefresh = std::move(callback); }
    void setOnConnectionLost(std::function<void()> callback) override { m_onConnectionLost = std::move(callback); }

    bool isAuthConnected() const { return static_cast<bool>(m_auth); }
    int pendingRequestCount() const { return static_cast<int>(m_pending.size()); }

    // Handles one inbound text frame as if it had arrived on the session connection; the benchmark
    // drives the decode → sequence → match → dispatch path through this.
    void handleSessionText(const QString &text);

Q_SIGNALS:
    // The session connection's state changed (internal waits listen to it).
    void sessionStateChanged();

private:
    enum class State { disconnected, connecting, connected };
    enum class Kind { session, auth };
    struct Channel;
    struct PendingRequest;
    struct Opening;

    QCoro::Task<> doConnect(bool emitEvent, bool throwOnError);
    QCoro::Task<std::optional<QString>> awaitTokenRefresh(std::optional<QString> *failure);
    QCoro::Task<std::unique_ptr<Channel>> openChannel(QUrl url, Kind kind);
    QCoro::Task<bool> waitForSession(Millis limit);
    QUrl sessionUrl() const;
    void listen(Channel &channel);
    void setState(State state);

    void handleText(bool fromSession, const QString &text);
    void processObject(const QJsonObject &object, bool fromSession, QByteArrayView wire);
    void answer(const QString &requestId, const QJsonObject &reply);
    void onSocketEnd(quint64 channelId, std::optional<QString> error);
    void failPending(const QString &reason, std::optional<quint64> channelId);
    void closeChannel(std::unique_ptr<Channel> &channel);
    void abortOpening();

    void startHeartbeat();
    void stopHeartbeat();
    void tickHeartbeat();

    Channel *channelById(quint64 id) const;
    bool frameLinesKept() const;

    ApiConfig m_config;
    EventBus &m_bus;
    SeqTracker &m_seq;
    Clock &m_clock;

    State m_state = State::disconnected;
    std::unique_ptr<Channel> m_session;
    std::unique_ptr<Channel> m_auth;
    QList<Opening> m_opening;  // sockets whose handshake is under way
    std::optional<Completer<bool>> m_authOpening;
    quint64 m_nextChannelId = 1;
    bool m_lastConnectUnauthorized = false;
    quint64 m_connectGeneration = 0;  // bumped by every close, so a connect under way knows it lost

    QString m_url;
    std::optional<QString> m_token;
    bool m_autoReconnect = true;
    std::optional<QDateTime> m_disconnectedAt;
    std::optional<QDateTime> m_lastMessageAt;

    QHash<QString, std::shared_ptr<PendingRequest>> m_pending;
    quint64 m_nextPendingOrder = 0;

    DeferredTimer m_heartbeat;
    TokenRefreshCallback m_tokenRefresh;
    std::function<void()> m_onConnectionLost;
};

// Sets up TLS (Qt's backend and OpenSSL's own start) on a worker thread. Every QWebSocket asks for
// the default TLS configuration when it is made, for a plain connection too; left to the first
// one, that was about 8 ms of the UI thread in the middle of the start. Whoever gets there first
// waits for the other, as before.
void startTlsInitialisationInBackground();

} // namespace vintorra
