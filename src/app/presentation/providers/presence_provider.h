#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/entities/user_presence.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class GetMultiplePresencesUseCase;
class SetFocusStateUseCase;
class UpdateLastSeenUseCase;
class PresenceFrameDecoder;
class WebSocketConnectedEvent;

// Tells the service this client is alive and whether its window has the focus, and keeps for the
// views a cache of other users' presence. One per process.
//
// The heartbeat runs while the session connection is up (last-seen sent at most every 30 s); a gain
// of focus is reported once it has lasted 3 s, a loss at once, one request at a time with the newest
// wish winning; batch loads are limited to 10 requests in any 60 s window.
//
// A busy holder: presence changes arrive all the time for many users, so its signal names the
// users whose presence changed, and a list shows the change on their rows alone.
class PresenceProvider : public QObject, public SessionScoped {
    Q_OBJECT
public:
    static constexpr Millis kHeartbeatInterval = 60s;
    static constexpr Millis kLastSeenMinInterval = 30s;
    static constexpr Millis kFocusDebounce = 3s;
    static constexpr Millis kBatchWindow = 60s;
    static constexpr int kBatchesPerWindow = 10;

    PresenceProvider(EventBus &bus, GetMultiplePresencesUseCase &getPresences, SetFocusStateUseCase &setFocusState,
                     UpdateLastSeenUseCase &updateLastSeen, PresenceFrameDecoder &frames, Clock &clock,
                     QObject *parent = nullptr);
    ~PresenceProvider() override;

    Q_INVOKABLE bool isOnline(const QString &userId) const;
    std::optional<UserPresence> getPresence(const QString &userId) const;
    // Loads the presences not yet cached; ids stay remembered so a reconnection reloads them.
    QCoro::Task<> fetchPresences(QStringList userIds);
    Q_INVOKABLE void requestPresences(const QStringList &userIds);

    Q_INVOKABLE void setFocused(bool focused);
    bool isFocused() const { return m_focused; }

    void startHeartbeat();
    void stopHeartbeat();
    bool isHeartbeatRunning() const;
    // Forgets everything learnt for the signed-in user (sign-out).
    void clearCache();
    // Stops the heartbeat and forgets everything (the two above).
    QCoro::Task<> resetForSignOut() override;
    void dispose();

Q_SIGNALS:
    // The presence of these users changed; an empty list: of every user (the cache was cleared).
    void presencesChanged(const QStringList &userIds);

private:
    void handleConnect(const WebSocketConnectedEvent &event);
    void onPresenceChanged(const UserPresence &presence);
    QCoro::Task<> sendHeartbeat();
    QCoro::Task<> sendFocusState(bool focused);
    bool allowBatch();

    EventBus &m_bus;
    GetMultiplePresencesUseCase &m_getPresences;
    SetFocusStateUseCase &m_setFocusState;
    UpdateLastSeenUseCase &m_updateLastSeen;
    Clock &m_clock;

    QHash<QString, UserPresence> m_cache;
    QSet<QString> m_requested;
    std::unique_ptr<ClockTimer> m_heartbeat;
    bool m_lastSeenInFlight = false;
    std::optional<qint64> m_lastSeenAtMs;
    bool m_focused = false;
    std::unique_ptr<ClockTimer> m_focusDebounce;
    bool m_focusInFlight = false;
    std::optional<bool> m_pendingFocus;
    std::optional<qint64> m_batchWindowStartMs;
    int m_batchesInWindow = 0;
    Subscription m_connected;
    Subscription m_disconnected;
    QMetaObject::Connection m_serverEvents;
};

} // namespace vintorra
