/*
 * Runs one video from opening through playback, failure and recovery to closing. open() makes the
 * player and starts openCurrent(); that coroutine and refreshAddress() both load an address
 * through openIn(). Playback and opening failures meet in onPlayerFailed(), which either starts a
 * refresh or shows the error. Coroutines can outlive the model or be overtaken by a retry or
 * close, so after waiting they check a QPointer, m_generation and m_closed before acting on the
 * result.
 */
#include "presentation/widgets/media/video_player_screen_model.h"

#include "core/utils/file_utils.h"
#include "core/utils/task.h"
#include "platform/video_player.h"
#include "presentation/services/attachment_files.h"
#include "presentation/services/media_playback_service.h"
#include "presentation/utils/attachment_rules.h"
#include "presentation/utils/registered_service.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace vintorra {

namespace videoplayer {

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    if (autoRepeat) return KeyAction::none;
    // Shift is not in this mask, so Shift+Space still toggles playback.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return KeyAction::none;
    switch (key) {
    case Qt::Key_Space:
        return KeyAction::togglePlay;
    case Qt::Key_Left:
        return KeyAction::seekBack;
    case Qt::Key_Right:
        return KeyAction::seekForward;
    case Qt::Key_Escape:
        return KeyAction::close;
    default:
        return KeyAction::none;
    }
}

// A duration of zero means the length is not known yet, so only the start limits the target. With
// 60 s known, 63 s becomes 60 s.
std::chrono::milliseconds clampedSeekTarget(std::chrono::milliseconds target, std::chrono::milliseconds duration) {
    if (target < std::chrono::milliseconds::zero()) return std::chrono::milliseconds::zero();
    if (duration > std::chrono::milliseconds::zero() && target > duration) return duration;
    return target;
}

} // namespace videoplayer

namespace {

const VideoPlayerFactory *registeredPlayers() { return registeredService<VideoPlayerFactory>(); }

} // namespace

VideoPlayerScreenModel::VideoPlayerScreenModel(QObject *parent)
    : VideoPlayerScreenModel(registeredPlayers(), registeredService<MediaPlaybackService>(),
                             registeredService<AttachmentFiles>(), parent) {}

// Each service may be null: without players open() ends in the error view, without playback there
// is no shared audio to stop, and without files a failure is never refreshed. The model does not
// own them.
VideoPlayerScreenModel::VideoPlayerScreenModel(const VideoPlayerFactory *players, MediaPlaybackService *playback,
                                               AttachmentFiles *files, QObject *parent)
    : QObject(parent), m_players(players), m_playback(playback), m_files(files) {}

VideoPlayerScreenModel::~VideoPlayerScreenModel() {
    // The player goes first, so none of its last reports reaches a half-destroyed model.
    if (m_player) m_player->disconnect(this);
}

// The output may arrive before or after open(): it is kept here and given to the player once there
// is one.
void VideoPlayerScreenModel::setVideoOutput(QObject *output) {
    if (output == m_videoOutput) return;
    m_videoOutput = output;
    if (m_player) m_player->setVideoOutput(output);
    Q_EMIT changed();
}

QString VideoPlayerScreenModel::positionText() const { return FileUtils::formatMediaDuration(m_position); }

QString VideoPlayerScreenModel::durationText() const { return FileUtils::formatMediaDuration(m_duration); }

double VideoPlayerScreenModel::seekMaximum() const { return attachmentrules::seekMaximum(m_duration); }

double VideoPlayerScreenModel::seekValue() const { return attachmentrules::seekValue(m_position, m_duration); }

void VideoPlayerScreenModel::open() {
    if (m_opened || m_closed) return;
    // Set before anything can fail, so a failed opening is not repeated by a second call; retry()
    // is the way back.
    m_opened = true;
    // Kept apart from `url` because a refresh replaces it, and a later retry opens the
    // replacement.
    m_currentUrl = m_url;
    // A full-screen video and an audio message never sound together.
    if (m_playback) m_playback->stop();
    if (!m_players || !m_players->make) {
        showError();
        return;
    }
    m_player = m_players->make();
    VideoPlayer *player = m_player.get();
    // The reports are connected before the address is opened, so none from the opening is missed.
    connect(player, &AudioPlayer::playingChanged, this, &VideoPlayerScreenModel::onPlaying);
    connect(player, &AudioPlayer::positionChanged, this, &VideoPlayerScreenModel::onPosition);
    connect(player, &AudioPlayer::durationChanged, this, [this](qint64 durationMs) {
        // A negative length becomes 0, which clampedSeekTarget() reads as unknown.
        m_duration = std::chrono::milliseconds(std::max<qint64>(0, durationMs));
        Q_EMIT progressChanged();
    });
    connect(player, &VideoPlayer::bufferingChanged, this, [this](bool buffering) {
        if (buffering == m_buffering) return;
        m_buffering = buffering;
        Q_EMIT changed();
    });
    connect(player, &AudioPlayer::failed, this, &VideoPlayerScreenModel::onPlayerFailed);
    player->setVideoOutput(m_videoOutput);
    Q_EMIT changed();
    spawn(openCurrent(m_generation), "VideoPlayerScreenModel.open");
}

// The address is taken by reference across a suspension, so the caller has to keep it alive; both
// callers hold it in their own coroutine frame while they wait.
QCoro::Task<> VideoPlayerScreenModel::openIn(const QUrl &address) {
    // The player reports an opening's failure twice, as a report and through the opening itself;
    // the opening's caller handles it once.
    m_opening = true;
    QPointer<VideoPlayerScreenModel> self(this);
    try {
        co_await m_player->open(address);
    } catch (...) {
        // The flag is cleared before the exception goes on, because onPlayerFailed() ignores
        // failures while it is set.
        if (self) m_opening = false;
        throw;
    }
    if (self) m_opening = false;
}

QCoro::Task<> VideoPlayerScreenModel::openCurrent(quint64 generation) {
    QPointer<VideoPlayerScreenModel> self(this);
    const QUrl address = attachmentrules::playableMediaUrl(m_currentUrl);
    QString failure;
    if (address.isEmpty()) {
        failure = QStringLiteral("not a web address");
    } else {
        try {
            co_await openIn(address);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            // An empty text stands for success below, so a failure without a message needs one of
            // its own.
            if (failure.isEmpty()) failure = QStringLiteral("playback error");
        }
    }
    // The test for `self` comes first, since the others read members of a model that may be gone.
    if (!self || generation != m_generation || m_closed || failure.isEmpty()) co_return;
    onPlayerFailed(failure);
}

void VideoPlayerScreenModel::onPlayerFailed(const QString &text) {
    // Reports are dropped while something else deals with the failure: the opening's exception, a
    // running refresh or the error view already shown.
    if (text.isEmpty() || m_closed || m_opening || m_recovering || m_hasError) return;
    // The count is tested before it is raised, so failures at 0, 1 and 2 refresh and the next one
    // in the same run shows the error.
    const bool canRefresh = !m_fileId.isEmpty() && m_files && m_refreshesInRow < kMaxRefreshesInRow;
    qWarning().noquote() << "VideoPlayer: playback failed" << (m_fileId.isEmpty() ? QString() : "for file " + m_fileId)
                         << "(" + text + ")" << (canRefresh ? "- asking for a fresh address" : "");
    if (!canRefresh) {
        showError();
        return;
    }
    // Set before the coroutine starts, so a second report of the same failure cannot start another
    // refresh.
    m_recovering = true;
    ++m_refreshesInRow;
    Q_EMIT changed();
    spawn(refreshAddress(m_generation), "VideoPlayerScreenModel.refreshAddress");
}

// Fetches a new address for the file, opens it and seeks to where playback stopped. A failure on
// the way goes straight to the error view instead of through onPlayerFailed(), so it does not
// start another refresh.
QCoro::Task<> VideoPlayerScreenModel::refreshAddress(quint64 generation) {
    QPointer<VideoPlayerScreenModel> self(this);
    const auto stale = [&] { return !self || generation != m_generation || m_closed; };
    // Where it stopped: the last position the player reported before it failed.
    const std::chrono::milliseconds resumeAt = m_position;
    bool ok = false;
    try {
        auto fetching = m_files->freshDownloadUrl(m_fileId);
        const QString fresh = co_await fetching;
        // Each wait can end after a close or the model's destruction, so this is repeated before
        // members are used again.
        if (stale()) co_return;
        const QUrl address = attachmentrules::playableMediaUrl(fresh);
        if (address.isEmpty()) throw std::runtime_error("not a web address");
        m_currentUrl = fresh;
        co_await openIn(address);
        if (stale()) co_return;
        if (resumeAt > std::chrono::milliseconds::zero()) m_player->seek(resumeAt);
        ok = true;
    } catch (...) {
    }
    // Also covers the path through the catch, where the exception may arrive after the model has
    // gone or closed.
    if (stale()) co_return;
    m_recovering = false;
    if (!ok) {
        showError();
        co_return;
    }
    // onPosition() measures progress from here: resumed at 42 s, the run of refreshes ends at 52
    // s.
    m_resumedAt = resumeAt;
    Q_EMIT changed();
}

void VideoPlayerScreenModel::showError() {
    m_hasError = true;
    m_recovering = false;
    Q_EMIT changed();
}

// Works only from the error view and with a player made by open(). The refresh count returns to 0,
// so the retry has the full number of refreshes again.
void VideoPlayerScreenModel::retry() {
    if (!m_hasError || !m_player || m_closed) return;
    m_hasError = false;
    m_refreshesInRow = 0;
    // Shows the spinner at once, without waiting for the player to report buffering.
    m_buffering = true;
    // Work started before the retry now carries an old number and drops its result.
    ++m_generation;
    Q_EMIT changed();
    spawn(openCurrent(m_generation), "VideoPlayerScreenModel.retry");
}

// Keeps the position that a refresh resumes from and seekBy() counts from. While a refresh is
// running the count is left alone, because m_resumedAt still belongs to an earlier one.
void VideoPlayerScreenModel::onPosition(qint64 positionMs) {
    m_position = std::chrono::milliseconds(std::max<qint64>(0, positionMs));
    // Playback went on well past the point of the last refresh: a later expiry is a new run.
    if (m_refreshesInRow > 0 && !m_recovering && m_position >= m_resumedAt + kProgressThatEndsARun) m_refreshesInRow = 0;
    Q_EMIT progressChanged();
}

void VideoPlayerScreenModel::onPlaying(bool playing) {
    if (playing == m_playing) return;
    m_playing = playing;
    Q_EMIT changed();
}

void VideoPlayerScreenModel::togglePlayPause() {
    if (!m_player || m_hasError || m_closed) return;
    m_player->playOrPause();
}

void VideoPlayerScreenModel::seekTo(double positionMs) {
    if (!m_player || m_hasError || m_closed) return;
    const auto target = videoplayer::clampedSeekTarget(std::chrono::milliseconds(qint64(positionMs)), m_duration);
    m_player->seek(target);
}

// The sum may fall outside the video, and seekTo() brings it back: 3 s minus 5 s becomes 0.
void VideoPlayerScreenModel::seekBy(double deltaMs) { seekTo(double(m_position.count()) + deltaMs); }

void VideoPlayerScreenModel::toggleControls() {
    m_controlsVisible = !m_controlsVisible;
    Q_EMIT changed();
}

// For a held Space the first lookup gives none, but the second, asked as a fresh press, gives
// togglePlay, so the key counts as handled. A held letter gives none both times and is passed on.
bool VideoPlayerScreenModel::handleKey(int key, int modifiers, bool autoRepeat) {
    using videoplayer::KeyAction;
    const KeyAction action = videoplayer::keyAction(key, Qt::KeyboardModifiers(modifiers), autoRepeat);
    switch (action) {
    case KeyAction::none:
        // A held key that would act is still taken, so it does not reach the views behind.
        return autoRepeat && videoplayer::keyAction(key, Qt::KeyboardModifiers(modifiers), false) != KeyAction::none;
    // The key counts as handled even when the call does nothing, as in the error view.
    case KeyAction::togglePlay:
        togglePlayPause();
        return true;
    case KeyAction::seekBack:
        seekBy(-double(kKeySeekStep.count()));
        return true;
    case KeyAction::seekForward:
        seekBy(double(kKeySeekStep.count()));
        return true;
    case KeyAction::close:
        close();
        return true;
    }
    return false;
}

void VideoPlayerScreenModel::close() {
    if (m_closed) return;
    // Set before the player stops, so a failure reported while stopping is ignored. It also makes
    // a second close do nothing, and closeRequested is sent once.
    m_closed = true;
    ++m_generation;
    if (m_player) m_player->stop();
    Q_EMIT closeRequested();
}

} // namespace vintorra
