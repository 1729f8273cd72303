#pragma once

#include "core/utils/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

enum class ConnectionPhase {
    idle,                // before the first connect; also silent between a failure and the next series
    connecting,
    connected,
    reconnecting,
    retrying,            // a reconnect series is exhausted; an authentication retry is pending
    circuitBreakerOpen,
    disconnected,        // after disconnect (sign-out)
};

enum class ConnectionFailureReason { serverUnavailable, noInternet, circuitBreakerOpen };

struct ConnectionFailureInfo {
    ConnectionFailureReason reason = ConnectionFailureReason::serverUnavailable;
    std::optional<QDateTime> nextRetryAt;  // next automatic attempt, if one is scheduled

    bool operator==(const ConnectionFailureInfo &) const = default;
};

// "connecting", "circuitBreakerOpen", … as the values are named in logs.
QString toString(ConnectionPhase phase);
QString toString(ConnectionFailureReason reason);

// Decides alone when the session WebSocket connects, reconnects, waits or gives up, and keeps the
// access token fresh. The authentication state holder drives it; lists that must not load before
// the connection stands wait on it.
//
// `connect`/`disconnect` keep the protocol's names; inside subclasses use QObject::connect.
class ConnectionManager : public QObject {
    Q_OBJECT
public:
    // Called, and awaited, when the session must end; the banner text is shown on the welcome screen.
    using SessionInvalidatedHandler = std::function<QCoro::Task<>(std::optional<QString> bannerMessage)>;

    using QObject::QObject;
    ~ConnectionManager() override = default;

    // Starts the managed session; completes after the first attempt and passes its failure on (a
    // reconnect is scheduled first).
    virtual QCoro::Task<> connect(QString url, QString token) = 0;
    // Ends the managed session; completes when the client is closed.
    virtual QCoro::Task<> disconnect() = 0;
    // Manual retry: resets the counters and the breaker and starts a new series at once.
    virtual void retryConnection() = 0;
    // Foreground check: connected and alive? May force or trigger a reconnect.
    virtual bool ensureConnected() = 0;
    // Closes the socket and starts a new series.
    virtual void forceReconnect() = 0;
    // Waits for the connected phase; false on time-out, sign-out or an open circuit.
    virtual QCoro::Task<bool> waitUntilConnected(Millis timeout = 10s) = 0;

    virtual ConnectionPhase phase() const = 0;
    // Present only while retrying or with the circuit open.
    virtual std::optional<ConnectionFailureInfo> failureInfo() const = 0;

    // Token side.
    virtual void updateToken(QString accessToken) = 0;
    virtual void scheduleTokenRefresh(qint64 lifetimeSeconds) = 0;
    virtual void setOnSessionInvalidated(SessionInvalidatedHandler handler) = 0;

Q_SIGNALS:
    // Every phase change (a set to the same phase publishes nothing).
    void phaseStream(vintorra::ConnectionPhase phase);
};

} // namespace vintorra

Q_DECLARE_METATYPE(vintorra::ConnectionPhase)
