/*
 * Plays one sound at a time through a player created for each request, and reports how far it got
 * from the clock. A request first stops whatever was running and then opens its player; only once
 * the open completes do the repeating position tick and, with a known length, the one-shot end
 * timer start. A generation number raised by starting, stopping and destruction tells a coroutine
 * that resumes from the open whether its request is still the current one.
 */
#include "presentation/providers/soundboard/sound_preview.h"

#include "data/services/soundboard/sound_player_service.h"

#include <QPointer>

#include <algorithm>
#include <cstdlib>

#include <stdexcept>

namespace vintorra {

SoundPreview::SoundPreview(SoundPlayerFactory *players, Clock *clock, QObject *parent)
    : QObject(parent), m_players(players), m_clock(clock) {}

SoundPreview::~SoundPreview() {
    ++m_generation;
    if (m_player) m_player->stop();
}

QCoro::Task<> SoundPreview::play(QString path, std::optional<qint64> startMs, std::optional<qint64> endMs,
                                 std::optional<qint64> lengthMs, double volumePercent) {
    stop();
    if (!m_players || !m_clock) throw std::runtime_error("no local player");
    const quint64 generation = ++m_generation;
    m_player = m_players->create();
    m_player->setVolumePercent(volumePercent);
    m_lengthMs = lengthMs ? std::optional<qint64>(std::max<qint64>(0, *lengthMs)) : std::nullopt;
    m_playing = true;
    m_started = false;
    m_positionMs = 0;
    Q_EMIT changed();
    QPointer<SoundPreview> self(this);
    SoundPlayer *player = m_player.get();
    try {
        co_await player->open(path, startMs, endMs);
    } catch (...) {
        // A failure of a request that was stopped or replaced is swallowed. The pointer is tested
        // first because reading m_generation needs a live object.
        if (!self || generation != m_generation) co_return;
        stop();
        throw;
    }
    if (!self || generation != m_generation) co_return;
    m_started = true;
    m_startedAt = m_clock->monotonicMs();
    m_ticker = m_clock->startTimer(kPositionTick, true, this, [this] { tick(); });
    if (m_lengthMs) m_stopTimer = m_clock->startTimer(Millis(std::max<qint64>(1, *m_lengthMs)), false, this, [this] { stop(); });
}

void SoundPreview::setVolumePercent(double percent) {
    if (m_player) m_player->setVolumePercent(percent);
}

void SoundPreview::tick() {
    if (!m_player || !m_started) return;
    // A player that reached the end on its own ends the preview.
    if (!m_player->isPlaying()) return stop();
    qint64 elapsed = std::max<qint64>(0, m_clock->monotonicMs() - m_startedAt);
    if (m_lengthMs) elapsed = std::min(elapsed, *m_lengthMs);
    const bool atEnd = m_lengthMs && elapsed == *m_lengthMs;
    // With 80 ms shown, a tick at 120 ms is dropped and one at 160 ms goes out; the end is let
    // through even when the last step is shorter.
    if (elapsed == m_positionMs || (std::abs(elapsed - m_positionMs) < kShownStepMs && !atEnd)) return;
    m_positionMs = elapsed;
    Q_EMIT changed();
}

void SoundPreview::stop() {
    ++m_generation;
    m_ticker.reset();
    m_stopTimer.reset();
    const bool wasPlaying = m_playing;
    m_playing = false;
    m_started = false;
    m_positionMs = 0;
    // The player's own stop wakes an open still waiting, which sees the newer generation and ends.
    if (std::unique_ptr<SoundPlayer> player = std::move(m_player)) player->stop();
    // Nothing is signalled when the preview was idle, so the stop at the start of play adds no
    // extra signal.
    if (wasPlaying) Q_EMIT changed();
}

} // namespace vintorra
