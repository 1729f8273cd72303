/*
 * Turns the waits imposed on a room into deadlines on the monotonic clock, so a change of the wall
 * clock cannot stretch or cut them, and reads them back as time left; nothing here ticks, so a
 * caller that shows a countdown has to ask again.
 */
#include "presentation/providers/soundboard/soundboard_playback_guard.h"

#include "core/utils/clock.h"

namespace vintorra {

void SoundboardPlaybackGuard::applyCooldown(const QString &room, std::chrono::milliseconds duration) {
    // A zero or negative duration leaves an earlier deadline standing; a positive one replaces it,
    // even with a sooner end.
    if (duration.count() > 0) m_cooldownUntil.insert(room, m_clock.monotonicMs() + duration.count());
}

void SoundboardPlaybackGuard::applyRoomBusy(const QString &room, std::chrono::milliseconds duration) {
    if (duration.count() > 0) m_busyUntil.insert(room, m_clock.monotonicMs() + duration.count());
}

std::chrono::milliseconds SoundboardPlaybackGuard::remaining(const QHash<QString, qint64> &deadlines, const QString &room) const {
    const auto found = deadlines.constFind(room);
    if (found == deadlines.cend()) return std::chrono::milliseconds{0};
    // A deadline of 9000 read at 8200 leaves 800 ms, and read at 9500 it leaves 0.
    return std::chrono::milliseconds(std::max<qint64>(0, *found - m_clock.monotonicMs()));
}

std::chrono::milliseconds SoundboardPlaybackGuard::cooldownRemaining(const QString &room) const {
    return remaining(m_cooldownUntil, room);
}

std::chrono::milliseconds SoundboardPlaybackGuard::roomBusyRemaining(const QString &room) const {
    return remaining(m_busyUntil, room);
}

bool SoundboardPlaybackGuard::hasActiveTimers() const {
    const qint64 now = m_clock.monotonicMs();
    for (const QHash<QString, qint64> *deadlines : {&m_cooldownUntil, &m_busyUntil})
        for (qint64 until : *deadlines)
            if (until > now) return true;
    return false;
}

void SoundboardPlaybackGuard::reset() {
    m_inFlight.clear();
    m_cooldownUntil.clear();
    m_busyUntil.clear();
}

} // namespace vintorra
