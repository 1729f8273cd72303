#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AttachmentFiles;
class MediaPlaybackService;
class SnackBarService;

// A video tile's state: a click fetches the file's download address (http(s) only), stops the
// shared audio and hands the address to the tile's own player; the controls hide 3 s after the
// last touch while the video plays and stay while it is paused. Each tile owns its player, so two
// videos may play at once; only the start of a video stops the shared audio.
class VideoTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileId MEMBER m_fileId NOTIFY changed)
    Q_PROPERTY(QString status MEMBER m_status NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(bool started READ started NOTIFY changed)  // the player has its address
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY changed)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)

public:
    explicit VideoTileModel(QObject *parent = nullptr);
    VideoTileModel(Clock &clock, MediaPlaybackService *playback, AttachmentFiles *files, SnackBarService *snackBar,
                   QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    const QUrl &source() const { return m_source; }
    bool started() const { return !m_source.isEmpty(); }
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    bool controlsVisible() const { return m_controlsVisible; }
    bool canStart() const { return !m_loading && m_source.isEmpty() && m_status == QLatin1StringView("ready"); }

    Q_INVOKABLE void start();
    // The player's error: "Ошибка воспроизведения видео" for 4 s; the player stays, stopped.
    Q_INVOKABLE void playbackFailed();
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void toggleControls();

signals:
    void changed();

private:
    QCoro::Task<> fetchAndStart();
    void scheduleHide();

    Clock &m_clock;
    MediaPlaybackService *m_playback = nullptr;
    AttachmentFiles *m_files = nullptr;
    SnackBarService *m_snackBar = nullptr;
    QString m_fileId;
    QString m_status = QStringLiteral("ready");
    bool m_loading = false;
    QUrl m_source;
    bool m_playing = false;
    bool m_controlsVisible = true;
    DeferredTimer m_hideTimer;
};

} // namespace vintorra
