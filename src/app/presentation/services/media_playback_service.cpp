/*
 * Runs all audio through one lazily made player and keeps track of the active file, its address
 * and whether it failed. playFromUrl and reopenActive both go through openActive, each with a new
 * generation number. A stop or a newer opening raises that number, so an older coroutine that
 * resumes can tell it was overtaken and leaves the shared flags alone.
 */
#include "presentation/services/media_playback_service.h"

#include "core/utils/task.h"
#include "domain/events/call_events.h"
#include "presentation/utils/attachment_rules.h"

#include <stdexcept>

namespace vintorra {

MediaPlaybackService::MediaPlaybackService(EventBus &bus, PlayerFactory makePlayer, QObject *parent)
    : QObject(parent), m_makePlayer(std::move(makePlayer)) {
    m_callScreenSub = bus.on<OpenCallScreenEvent>(this, [this](const OpenCallScreenEvent &) { stop(); });
}

MediaPlaybackService::~MediaPlaybackService() = default;

AudioPlayer &MediaPlaybackService::ensurePlayer() {
    if (!m_player) {
        m_player = m_makePlayer();
        connect(m_player.get(), &AudioPlayer::playingChanged, this, &MediaPlaybackService::playingChanged);
        connect(m_player.get(), &AudioPlayer::positionChanged, this, &MediaPlaybackService::positionChanged);
        connect(m_player.get(), &AudioPlayer::durationChanged, this, &MediaPlaybackService::durationChanged);
        connect(m_player.get(), &AudioPlayer::completedChanged, this, &MediaPlaybackService::completedChanged);
        connect(m_player.get(), &AudioPlayer::failed, this, &MediaPlaybackService::onPlayerFailed);
    }
    return *m_player;
}

QCoro::Task<> MediaPlaybackService::playFromUrl(QString fileId, QString url) {
    const QUrl address = attachmentrules::playableMediaUrl(url);
    if (address.isEmpty()) throw std::invalid_argument("audio address is not http(s)");
    if (m_activeFileId == fileId && isPlaying()) co_return;
    AudioPlayer &player = ensurePlayer();
    // The same file, paused or ended, skips this stop and is simply opened again.
    if (m_activeFileId != fileId) player.stop();
    m_activeFileId = fileId;
    m_activeUrl = address;
    Q_EMIT activeFileIdChanged(fileId);
    const quint64 generation = ++m_generation;
    auto opening = openActive(address, generation);
    co_await opening;
}

QCoro::Task<> MediaPlaybackService::openActive(QUrl address, quint64 generation) {
    // The service lives as long as the process; the player it opens in is never replaced.
    AudioPlayer &player = *m_player;
    m_opening = true;
    m_failed = false;
    try {
        co_await player.open(address);
    } catch (...) {
        // An overtaken opening must not mark the newer file as failed, but its caller still gets
        // the exception.
        if (generation == m_generation) {
            m_opening = false;
            m_failed = true;
        }
        throw;
    }
    // Example: an opening holds 1 and stop raises the number to 2. On resuming, 1 differs from 2
    // and no file is active, so the player is stopped. Had another file been started instead, that
    // file would be active and the player left to it.
    if (generation == m_generation) m_opening = false;
    // A stop while it opened wins: the file must not start playing behind the stop.
    else if (!m_activeFileId) player.stop();
}

void MediaPlaybackService::onPlayerFailed() {
    // An opening's failure is its caller's; a second report of one failure changes nothing.
    if (!m_activeFileId || m_opening || m_failed) return;
    // Set before the stop below, so a failure reported during that stop returns at the guard
    // above.
    m_failed = true;
    // The player may still count itself as playing; stopped, every card of the file shows it idle.
    m_player->stop();
    Q_EMIT playbackFailed(*m_activeFileId);
}

void MediaPlaybackService::playOrPause() {
    // openActive clears m_failed and sets m_opening, so a second press during the reopening goes
    // to the player and starts no second one.
    if (m_failed && m_activeFileId && !m_opening) {
        spawn(reopenActive(), "MediaPlaybackService.reopen");
        return;
    }
    ensurePlayer().playOrPause();
}

QCoro::Task<> MediaPlaybackService::reopenActive() {
    const QString fileId = *m_activeFileId;
    const quint64 generation = ++m_generation;
    try {
        auto opening = openActive(m_activeUrl, generation);
        co_await opening;
    } catch (...) {
        // No caller awaits this result, so the failure goes out as a signal, unless a stop or
        // another file came in between.
        if (generation == m_generation && m_activeFileId == fileId) Q_EMIT playbackFailed(fileId);
    }
}

void MediaPlaybackService::seek(std::chrono::milliseconds position) { ensurePlayer().seek(position); }

void MediaPlaybackService::stop() {
    // Raised even when nothing is active, so any opening still under way counts as overtaken.
    ++m_generation;
    m_opening = false;
    m_failed = false;
    if (m_player) m_player->stop();
    m_activeFileId.reset();
    Q_EMIT activeFileIdChanged(QString());
}

QCoro::Task<> MediaPlaybackService::resetForSignOut() {
    stop();
    co_return;
}

std::chrono::milliseconds MediaPlaybackService::position() const {
    // Zero until a player exists; reading the position does not create one.
    return m_player ? m_player->position() : std::chrono::milliseconds::zero();
}

std::chrono::milliseconds MediaPlaybackService::duration() const {
    return m_player ? m_player->duration() : std::chrono::milliseconds::zero();
}

} // namespace vintorra
