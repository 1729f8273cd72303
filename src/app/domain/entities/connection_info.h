#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vintorra {

enum class ConnectionState { disconnected, connected, reconnecting, error };

QString toString(ConnectionState state);  // "ConnectionState.connected", …

// What the connection-status holder knows about the session connection.
struct ConnectionInfo {
    ConnectionState state = ConnectionState::disconnected;
    std::optional<QDateTime> lastConnectedAt;
    std::optional<QDateTime> lastDisconnectedAt;
    qint64 reconnectAttempts = 0;
    std::optional<QString> error;  // no current caller sets it

    // A copy with the new state; fields not given are copied, `clearError` drops the error text.
    ConnectionInfo copyWith(ConnectionState newState, std::optional<QDateTime> newLastConnectedAt = {},
                            std::optional<QDateTime> newLastDisconnectedAt = {},
                            std::optional<qint64> newReconnectAttempts = {}, bool clearError = false) const;

    // "ConnectionInfo(state: ConnectionState.<state>, reconnectAttempts: <n>, hasError: <true|false>)"
    QString toString() const;

    bool operator==(const ConnectionInfo &) const = default;
};

} // namespace vintorra
