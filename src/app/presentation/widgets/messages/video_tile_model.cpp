/*
 * Takes one video tile from a click to a playing source. start() raises the loading flag and
 * spawns a coroutine that fetches the address; storing it in m_source makes started() true. The
 * player reports back through setPlaying() and playbackFailed(), while a timer hides the controls.
 * Nothing here empties m_source again, so canStart() stays false after a successful fetch.
 */
#include "presentation/widgets/messages/video_tile_model.h"

#include "core/utils/task.h"
#include "presentation/services/attachment_files.h"
#include "presentation/services/media_playback_service.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/attachment_rules.h"
#include "presentation/utils/registered_service.h"

#include <QPointer>

namespace vintorra {

namespace {

constexpr Millis kControlsShown{3000};

} // namespace

VideoTileModel::VideoTileModel(QObject *parent)
    : VideoTileModel(registeredClock(), registeredService<MediaPlaybackService>(), registeredService<AttachmentFiles>(),
                     registeredService<SnackBarService>(), parent) {}

VideoTileModel::VideoTileModel(Clock &clock, MediaPlaybackService *playback, AttachmentFiles *files,
                               SnackBarService *snackBar, QObject *parent)
    : QObject(parent), m_clock(clock), m_playback(playback), m_files(files), m_snackBar(snackBar) {}

void VideoTileModel::start() {
    if (!canStart() || !m_files) return;
    // Raised before the coroutine is spawned, so canStart() is already false for a second click
    // during the fetch.
    m_loading = true;
    Q_EMIT changed();
    spawn(fetchAndStart(), "VideoTileModel.start");
}

QCoro::Task<> VideoTileModel::fetchAndStart() {
    // The tile may be destroyed while the address is awaited; members are touched again only after
    // this pointer is checked.
    QPointer<VideoTileModel> self(this);
    QUrl address;
    try {
        auto fetching = m_files->downloadUrl(m_fileId);
        address = attachmentrules::playableMediaUrl(co_await fetching);
    } catch (...) {
    }
    if (!self) co_return;
    m_loading = false;
    // A fetch that threw also lands here, because address then keeps its initial empty value.
    if (address.isEmpty()) {
        if (m_snackBar) m_snackBar->showMessage(QStringLiteral("Не удалось загрузить видео"), 4s, {}, {}, true);
        Q_EMIT changed();
        co_return;
    }
    if (m_playback) m_playback->stop();
    m_source = address;
    m_controlsVisible = true;
    Q_EMIT changed();
    scheduleHide();
}

void VideoTileModel::setPlaying(bool playing) {
    if (playing == m_playing) return;
    m_playing = playing;
    Q_EMIT changed();
}

void VideoTileModel::playbackFailed() {
    m_playing = false;
    m_controlsVisible = true;
    if (m_snackBar) m_snackBar->showMessage(QStringLiteral("Ошибка воспроизведения видео"), 4s, {}, {}, true);
    Q_EMIT changed();
}

void VideoTileModel::scheduleHide() {
    m_hideTimer = m_clock.startTimer(kControlsShown, false, this, [this] {
        m_hideTimer.reset();
        // Checked on expiry, not when scheduling: a video paused after 2 s still has its controls
        // at 3 s.
        if (!m_playing) return;
        m_controlsVisible = false;
        Q_EMIT changed();
    });
}

void VideoTileModel::showControls() {
    m_controlsVisible = true;
    Q_EMIT changed();
    scheduleHide();
}

void VideoTileModel::toggleControls() {
    m_controlsVisible = !m_controlsVisible;
    Q_EMIT changed();
    if (m_controlsVisible) scheduleHide();
}

} // namespace vintorra
