#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>

namespace vintorra {

class Clock;

// Per room: whether this client's play is being raced, and the waits the service imposed (the
// user's cooldown, the room's busy time). A deadline in the past counts as none.
class SoundboardPlaybackGuard {
public:
    explicit SoundboardPlaybackGuard(const Clock &clock) : m_clock(clock) {}

    void markInFlight(const QString &room) { m_inFlight.insert(room); }
    void clearInFlight(const QString &room) { m_inFlight.remove(room); }
    bool isInFlight(const QString &room) const { return m_inFlight.contains(room); }

    void applyCooldown(const QString &room, std::chrono::milliseconds duration);
    void applyRoomBusy(const QString &room, std::chrono::milliseconds duration);
    std::chrono::milliseconds cooldownRemaining(const QString &room) const;
    std::chrono::milliseconds roomBusyRemaining(const QString &room) const;
    bool hasActiveTimers() const;
    void reset();

private:
    std::chrono::milliseconds remaining(const QHash<QString, qint64> &deadlines, const QString &room) const;

    const Clock &m_clock;
    QSet<QString> m_inFlight;
    QHash<QString, qint64> m_cooldownUntil;  // monotonic ms
    QHash<QString, qint64> m_busyUntil;
};

} // namespace vintorra
