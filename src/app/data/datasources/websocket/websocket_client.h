#pragma once

#include "core/utils/clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The client's only channel to the service: requests matched to their replies, and the broadcast of
// every other inbound frame as a server event. Repositories call `send`; the connection manager
// alone decides when the session connection opens and closes.
//
// `connect`/`disconnect` keep the protocol's names; inside subclasses use QObject::connect.
class WebSocketClient : public QObject {
    Q_OBJECT
public:
    using TokenRefreshCallback = std::function<QCoro::Task<std::optional<QString>>()>;

    using QObject::QObject;
    ~WebSocketClient() override = default;

    // Opens the session connection when disconnected; fails with a kind of ApiException.
    virtual QCoro::Task<> connect(QString url, QString token) = 0;
    // Reconnect attempt for the connection manager: never throws, answers whether it is connected.
    virtual QCoro::Task<bool> tryConnect() = 0;
    // Opens the short-lived unauthenticated connection (sign-in, registration, refresh without a session).
    virtual QCoro::Task<> connectForAuth(QString url) = 0;

    // Sends {"type", "request_id", "payload"} and completes with the whole reply map. Without a
    // payload the frame carries no "payload" key.
    virtual QCoro::Task<QJsonObject> send(QString type, std::optional<QJsonObject> payload, Millis timeout) = 0;

    virtual void closeConnection() = 0;  // for a reconnect: keeps auto-reconnect and the token
    virtual void disconnect() = 0;       // ends the session connection for good
    virtual void disconnectAuth() = 0;   // closes the unauthenticated connection
    virtual bool isConnected() const = 0;
    // Whether the service refused the latest session connect attempt at the upgrade as unauthorized
    // (HTTP 401): the access token is no longer good, whatever its expiry says.
    virtual bool lastConnectUnauthorized() const { return false; }

    // Shared with the connection manager.
    virtual std::optional<QString> token() const = 0;
    virtual void setToken(std::optional<QString> token) = 0;
    virtual std::optional<QDateTime> lastMessageAt() const = 0;
    virtual void setTokenRefreshCallback(TokenRefreshCallback callback) = 0;
    virtual void setOnConnectionLost(std::function<void()> callback) = 0;

Q_SIGNALS:
    // Every inbound frame that answers no pending request (the server-event stream).
    void messageStream(const QJsonObject &frame);
    // A connection error passed on to the listeners of the server-event stream.
    void messageStreamError(const QString &error);
};

} // namespace vintorra
