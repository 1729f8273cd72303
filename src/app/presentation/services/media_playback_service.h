#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "platform/audio_player.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The one audio player of the client: every audio attachment plays through it, so starting one
// file stops the one before, and every view can tell which file is loaded. The player is made on
// first need and kept. Opening the call screen stops it. Its reports are forwarded as they come;
// nothing is replayed, so a view made later reads the current values first. A sign-out stops it:
// the next user must not hear the last one's audio message.
class MediaPlaybackService : public QObject, public SessionScoped {
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

    MediaPlaybackService(EventBus &bus, PlayerFactory makePlayer, QObject *parent = nullptr);
    ~MediaPlaybackService() override;

    // Starts the audio at `url` as the file `fileId`: nothing when that file already plays; a
    // different file stops the one before first; then the file becomes the active one (announced)
    // and is opened from its beginning. Failures of the opening reach the caller, the file staying
    // active. An address other than http(s) is refused (std::invalid_argument) before anything changes.
    QCoro::Task<> playFromUrl(QString fileId, QString url);
    // Toggles the player; when the active file's playback failed, opens its address anew instead
    // (a failed player plays nothing however often it is told to play).
    void playOrPause();
    void seek(std::chrono::milliseconds position);
    // Stops the player when there is one; no file is active afterwards (announced).
    void stop();
    QCoro::Task<> resetForSignOut() override;

    bool isPlaying() const { return m_player && m_player->isPlaying(); }
    std::chrono::milliseconds position() const;
    std::chrono::milliseconds duration() const;
    const std::optional<QString> &activeFileId() const { return m_activeFileId; }
    // The active file's playback failed (its opening or later) and was not opened anew since.
    bool hasFailed() const { return m_failed; }
    bool hasPlayer() const { return m_player != nullptr; }

signals:
    // The new active file's id, empty after a stop.
    void activeFileIdChanged(const QString &fileId);
    void playingChanged(bool playing);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void completedChanged(bool completed);
    // The active file stopped on a failure the player reported after its opening (the output or the
    // stream broke), or its opening anew failed; the player is stopped, the file stays active.
    void playbackFailed(const QString &fileId);

private:
    AudioPlayer &ensurePlayer();
    QCoro::Task<> openActive(QUrl address, quint64 generation);
    QCoro::Task<> reopenActive();
    void onPlayerFailed();

    PlayerFactory m_makePlayer;
    std::unique_ptr<AudioPlayer> m_player;
    std::optional<QString> m_activeFileId;
    QUrl m_activeUrl;
    bool m_opening = false;  // the current opening reports its own failure to its caller
    bool m_failed = false;   // the active file's playback failed; nothing plays
    quint64 m_generation = 0;  // every play and stop; an opening that finds it moved was overtaken
    Subscription m_callScreenSub;
};

} // namespace vintorra
