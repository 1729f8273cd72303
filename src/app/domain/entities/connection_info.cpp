/*
 * Names the connection states and makes changed copies of the connection record; the original is
 * left untouched.
 */
#include "domain/entities/connection_info.h"

namespace vintorra {

QString toString(ConnectionState state) {
    switch (state) {
    case ConnectionState::disconnected: return QStringLiteral("ConnectionState.disconnected");
    case ConnectionState::connected: return QStringLiteral("ConnectionState.connected");
    case ConnectionState::reconnecting: return QStringLiteral("ConnectionState.reconnecting");
    case ConnectionState::error: return QStringLiteral("ConnectionState.error");
    }
    return QStringLiteral("ConnectionState.disconnected");
}

ConnectionInfo ConnectionInfo::copyWith(ConnectionState newState, std::optional<QDateTime> newLastConnectedAt,
                                        std::optional<QDateTime> newLastDisconnectedAt,
                                        std::optional<qint64> newReconnectAttempts, bool clearError) const {
    ConnectionInfo out = *this;
    out.state = newState;
    // An argument left out means keep, so a stored time can be replaced here but not erased. The
    // attempt count can go back to 0, because a given 0 is still a given value.
    if (newLastConnectedAt) out.lastConnectedAt = newLastConnectedAt;
    if (newLastDisconnectedAt) out.lastDisconnectedAt = newLastDisconnectedAt;
    if (newReconnectAttempts) out.reconnectAttempts = *newReconnectAttempts;
    if (clearError) out.error.reset();
    return out;
}

QString ConnectionInfo::toString() const {
    // The free toString is called by its qualified name because this member hides it inside the
    // class.
    return QStringLiteral("ConnectionInfo(state: %1, reconnectAttempts: %2, hasError: %3)")
        .arg(vintorra::toString(state))
        .arg(reconnectAttempts)
        .arg(error ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace vintorra
