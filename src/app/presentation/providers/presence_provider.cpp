/*
 * Reports this client's liveness and window focus to the service and caches other users' presence
 * for the views. A connection starts the heartbeat and, after an outage, reloads the users asked
 * about; a disconnection stops the heartbeat. Batch loads and pushed changes both feed the cache
 * and are announced on the bus. Heartbeat and focus reports each have an in-flight flag against
 * overlapping requests, and the coroutines check after a wait that the holder still exists before
 * they touch it.
 */
#include "presentation/providers/presence_provider.h"

#include "domain/events/connection_events.h"
#include "domain/events/presence_events.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/presence_frame_decoder.h"
#include "domain/use_cases/presence/get_multiple_presences_use_case.h"
#include "domain/use_cases/presence/set_focus_state_use_case.h"
#include "domain/use_cases/presence/update_last_seen_use_case.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

PresenceProvider::PresenceProvider(EventBus &bus, GetMultiplePresencesUseCase &getPresences,
                                   SetFocusStateUseCase &setFocusState, UpdateLastSeenUseCase &updateLastSeen,
                                   PresenceFrameDecoder &frames, Clock &clock, QObject *parent)
    : QObject(parent),
      m_bus(bus),
      m_getPresences(getPresences),
      m_setFocusState(setFocusState),
      m_updateLastSeen(updateLastSeen),
      m_clock(clock) {
    m_serverEvents = QObject::connect(&frames, &PresenceFrameDecoder::presenceChanged, this,
                                      [this](const UserPresence &presence) { onPresenceChanged(presence); });
    m_connected = bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &e) { handleConnect(e); });
    m_disconnected = bus.on<WebSocketDisconnectedEvent>(this, [this](const WebSocketDisconnectedEvent &) { stopHeartbeat(); });
}

PresenceProvider::~PresenceProvider() = default;

// A user who is not cached counts as offline here; getPresence() tells unknown from offline.
bool PresenceProvider::isOnline(const QString &userId) const {
    const auto it = m_cache.constFind(userId);
    return it != m_cache.cend() && it->online;
}

std::optional<UserPresence> PresenceProvider::getPresence(const QString &userId) const {
    const auto it = m_cache.constFind(userId);
    if (it == m_cache.cend()) return std::nullopt;
    return *it;
}

void PresenceProvider::handleConnect(const WebSocketConnectedEvent &event) {
    startHeartbeat();
    if (m_focused) spawn(sendFocusState(true), "PresenceProvider focus after connect");
    if (event.isReconnected && !m_requested.isEmpty()) {
        // Changes during the outage were not pushed; reload everyone the views asked about.
        m_cache.clear();
        // Needs the cache emptied first, because fetchPresences() skips the ids it finds there.
        // The reload counts against the batch limit like other loads.
        spawn(fetchPresences(m_requested.values()), "PresenceProvider reload after reconnect");
    }
}

void PresenceProvider::startHeartbeat() {
    // Replacing the pointer destroys a timer that still runs, so a repeated connection leaves a
    // single heartbeat.
    m_heartbeat = m_clock.periodicTimer(kHeartbeatInterval);
    QObject::connect(m_heartbeat.get(), &ClockTimer::timeout, this,
                     [this] { spawn(sendHeartbeat(), "PresenceProvider heartbeat"); });
    m_heartbeat->start();
    // The timer first fires after 60 s, so one report is tried now.
    spawn(sendHeartbeat(), "PresenceProvider heartbeat");
}

void PresenceProvider::stopHeartbeat() { m_heartbeat.reset(); }

bool PresenceProvider::isHeartbeatRunning() const { return m_heartbeat && m_heartbeat->isActive(); }

QCoro::Task<> PresenceProvider::sendHeartbeat() {
    if (m_lastSeenInFlight) co_return;
    const qint64 now = m_clock.monotonicMs();
    // Keeps quick reconnections from sending extra reports: with the last one at 100000 ms and a
    // connection at 110000 ms, 10000 < 30000 and nothing is sent.
    if (m_lastSeenAtMs && now - *m_lastSeenAtMs < kLastSeenMinInterval.count()) co_return;
    m_lastSeenInFlight = true;
    QPointer<PresenceProvider> self(this);
    co_await m_updateLastSeen.execute();
    if (!self) co_return;
    // Read anew after the wait, so the 30 s count from the reply and not from the sending.
    m_lastSeenAtMs = m_clock.monotonicMs();
    if (m_focused) co_await sendFocusState(true);
    if (!self) co_return;
    m_lastSeenInFlight = false;
}

void PresenceProvider::setFocused(bool focused) {
    if (focused == m_focused) return;
    m_focused = focused;
    // Drops a gain still waiting to be reported: with focus at 0 s and loss at 2 s the 3 s timer
    // is destroyed and cannot report "focused" after the loss.
    m_focusDebounce.reset();
    if (focused) {
        m_focusDebounce = m_clock.singleShotTimer(kFocusDebounce);
        QObject::connect(m_focusDebounce.get(), &ClockTimer::timeout, this,
                         [this] { spawn(sendFocusState(true), "PresenceProvider focus gained"); });
        m_focusDebounce->start();
    } else {
        spawn(sendFocusState(false), "PresenceProvider focus lost");
    }
    m_bus.emit(AppFocusChangedEvent(focused));
}

QCoro::Task<> PresenceProvider::sendFocusState(bool focused) {
    if (m_focusInFlight) {
        // A newer wish overwrites an older one. With true under way, false and then true leave
        // true, which equals what was sent, so nothing follows; false alone is sent next.
        m_pendingFocus = focused;
        co_return;
    }
    m_focusInFlight = true;
    QPointer<PresenceProvider> self(this);
    co_await m_setFocusState.execute(focused);
    if (!self) co_return;
    // Cleared before the pending wish is sent, or that call would only store it again.
    m_focusInFlight = false;
    const std::optional<bool> pending = std::exchange(m_pendingFocus, std::nullopt);
    if (pending && *pending != focused) spawn(sendFocusState(*pending), "PresenceProvider pending focus");
}

bool PresenceProvider::allowBatch() {
    const qint64 now = m_clock.monotonicMs();
    // The window opens with its first batch and does not slide: if that was at 0 ms, an eleventh
    // batch at 60000 ms is refused and one at 60001 ms opens a new window.
    if (!m_batchWindowStartMs || now - *m_batchWindowStartMs > kBatchWindow.count()) {
        m_batchWindowStartMs = now;
        m_batchesInWindow = 0;
    }
    if (m_batchesInWindow >= kBatchesPerWindow) return false;
    ++m_batchesInWindow;
    return true;
}

void PresenceProvider::requestPresences(const QStringList &userIds) {
    spawn(fetchPresences(userIds), "PresenceProvider fetch");
}

QCoro::Task<> PresenceProvider::fetchPresences(QStringList userIds) {
    if (userIds.isEmpty()) co_return;
    // Remembered before the cache and the limit are consulted, so ids skipped by the limit or lost
    // to a failed load are still asked for after a reconnection.
    for (const QString &id : userIds) m_requested.insert(id);
    QStringList missing;
    QSet<QString> seen;
    for (const QString &id : userIds) {
        if (m_cache.contains(id) || seen.contains(id)) continue;
        seen.insert(id);
        missing.append(id);
    }
    if (missing.isEmpty()) co_return;
    // Asked last, so calls the cache can answer use up no batch.
    if (!allowBatch()) {
        qDebug().noquote() << "PresenceProvider: rate limit reached, skipping batch fetch";
        co_return;
    }
    QPointer<PresenceProvider> self(this);
    const auto result = co_await m_getPresences.execute(missing);
    if (!self || result.isFailure()) co_return;
    for (const UserPresence &presence : result.value()) m_cache.insert(presence.userId, presence);
    m_bus.emit(PresencesBatchLoadedEvent(result.value()));
    // Every asked user: one the service did not answer for is now known to be unknown.
    Q_EMIT presencesChanged(missing);
}

void PresenceProvider::onPresenceChanged(const UserPresence &presence) {
    const auto cached = m_cache.constFind(presence.userId);
    // Compared before the insert, which overwrites the old value. A repeated presence still goes
    // out on the bus, but the views are signalled only on a difference.
    const bool isNew = cached == m_cache.cend() || !(*cached == presence);
    m_cache.insert(presence.userId, presence);
    m_bus.emit(UserPresenceChangedEvent(presence));
    if (isNew) Q_EMIT presencesChanged({presence.userId});
}

void PresenceProvider::clearCache() {
    m_focusDebounce.reset();
    if (m_focused) spawn(sendFocusState(false), "PresenceProvider focus cleared");
    m_cache.clear();
    m_requested.clear();
    m_batchWindowStartMs.reset();
    m_batchesInWindow = 0;
    m_lastSeenAtMs.reset();
    // Set directly and not through setFocused(): no AppFocusChangedEvent goes out, and the next
    // setFocused(true) counts as a gain again.
    m_focused = false;
    Q_EMIT presencesChanged({});
}

QCoro::Task<> PresenceProvider::resetForSignOut() {
    stopHeartbeat();
    clearCache();
    co_return;
}

// Cuts the sources that start work by themselves: both timers, the bus and the frame decoder. The
// cache stays readable.
void PresenceProvider::dispose() {
    m_heartbeat.reset();
    m_focusDebounce.reset();
    m_connected.cancel();
    m_disconnected.cancel();
    QObject::disconnect(m_serverEvents);
}

} // namespace vintorra
