#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AttachmentFiles;
class MediaPlaybackService;
class VideoPlayer;
struct VideoPlayerFactory;

namespace videoplayer {

// What a key does on the full-screen player. Only a fresh press counts (a held key acts once);
// keys held with Ctrl, Alt or Meta are left to the window.
enum class KeyAction { none, togglePlay, seekBack, seekForward, close };
KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);

// A seek target inside the video: never before its start, never past its end once the length is known.
std::chrono::milliseconds clampedSeekTarget(std::chrono::milliseconds target, std::chrono::milliseconds duration);

} // namespace videoplayer

// The full-screen video player's state: its own player (the shared audio stops when it opens), the
// player's reports, the keys, seeks kept inside the video, bars that a tap shows or hides (they stay
// as they are otherwise), and the error path. A file's address is pre-signed and may expire
// while it plays: on a playback error the player asks for a fresh address of the file and goes on
// where it stopped, at most three times in a row (the count starts again once playback has gone
// 10 s past the point it resumed from); a clip without a file id, a failed refresh or one too many
// shows the error view, whose retry opens the address again.
class VideoPlayerScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url MEMBER m_url NOTIFY changed)
    Q_PROPERTY(QString fileId MEMBER m_fileId NOTIFY changed)
    Q_PROPERTY(QString fileName MEMBER m_fileName NOTIFY changed)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY changed)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool spinnerShown READ spinnerShown NOTIFY changed)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText CONSTANT)
    // Milliseconds, as the seek bar counts them.
    Q_PROPERTY(double position READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(double duration READ durationMs NOTIFY progressChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
    Q_PROPERTY(double seekMaximum READ seekMaximum NOTIFY progressChanged)
    Q_PROPERTY(double seekValue READ seekValue NOTIFY progressChanged)

public:
    static constexpr int kMaxRefreshesInRow = 3;
    static constexpr std::chrono::milliseconds kProgressThatEndsARun{10000};
    static constexpr std::chrono::milliseconds kKeySeekStep{5000};
    static constexpr std::chrono::milliseconds kButtonSeekStep{10000};

    explicit VideoPlayerScreenModel(QObject *parent = nullptr);
    VideoPlayerScreenModel(const VideoPlayerFactory *players, MediaPlaybackService *playback,
                           AttachmentFiles *files, QObject *parent = nullptr);
    ~VideoPlayerScreenModel() override;

    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);
    const QString &currentUrl() const { return m_currentUrl; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool hasError() const { return m_hasError; }
    bool spinnerShown() const { return (m_buffering || m_recovering) && !m_hasError; }
    bool controlsVisible() const { return m_controlsVisible; }
    static QString errorText() { return QStringLiteral("Не удалось воспроизвести видео"); }
    double positionMs() const { return double(m_position.count()); }
    double durationMs() const { return double(m_duration.count()); }
    QString positionText() const;
    QString durationText() const;
    double seekMaximum() const;
    double seekValue() const;

    // Stops the shared audio, makes the player and plays `url`. Once; later calls do nothing.
    Q_INVOKABLE void open();
    Q_INVOKABLE void togglePlayPause();
    // To that many milliseconds from the start (the seek bar's value, cut to whole milliseconds).
    Q_INVOKABLE void seekTo(double positionMs);
    // From the last position the player reported (not from where a seek still on its way goes).
    Q_INVOKABLE void seekBy(double deltaMs);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleControls();
    // Handled or not; a handled key is not passed on.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat);
    // Stops the video and asks the host to close the screen.
    Q_INVOKABLE void close();

signals:
    void changed();
    void progressChanged();
    void closeRequested();

private:
    QCoro::Task<> openCurrent(quint64 generation);
    QCoro::Task<> openIn(const QUrl &address);
    QCoro::Task<> refreshAddress(quint64 generation);
    void onPlayerFailed(const QString &text);
    void onPosition(qint64 positionMs);
    void onPlaying(bool playing);
    void showError();

    const VideoPlayerFactory *m_players = nullptr;
    MediaPlaybackService *m_playback = nullptr;
    AttachmentFiles *m_files = nullptr;
    std::unique_ptr<VideoPlayer> m_player;
    QPointer<QObject> m_videoOutput;

    QString m_url;
    QString m_fileId;
    QString m_fileName;
    QString m_currentUrl;
    bool m_opened = false;
    bool m_closed = false;
    bool m_opening = false;     // the player's own failure reports of an opening arrive as its exception
    bool m_recovering = false;  // a fresh address is on its way; reports meanwhile change nothing
    int m_refreshesInRow = 0;
    std::chrono::milliseconds m_resumedAt{0};
    quint64 m_generation = 0;   // each retry and the close; work of an older one drops its result

    bool m_playing = false;
    bool m_buffering = true;
    bool m_hasError = false;
    bool m_controlsVisible = true;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
};

} // namespace vintorra
