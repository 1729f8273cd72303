#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AttachmentFiles;
class MediaPlaybackService;
class SnackBarService;

// An audio card's state over the one shared player: the card is active while its file is the
// player's, and then follows the player's reports; a card made while its file plays starts from
// the player's current values. Two cards of one file play and pause together.
class AudioCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileId READ fileId WRITE setFileId NOTIFY changed)
    Q_PROPERTY(QString status MEMBER m_status NOTIFY changed)
    Q_PROPERTY(double fileSize READ fileSizeValue WRITE setFileSizeValue NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY positionChanged)
    Q_PROPERTY(double seekMaximum READ seekMaximum NOTIFY positionChanged)
    Q_PROPERTY(double seekValue READ seekValue NOTIFY positionChanged)

public:
    explicit AudioCardModel(QObject *parent = nullptr);
    AudioCardModel(MediaPlaybackService *playback, AttachmentFiles *files, SnackBarService *snackBar,
                   QObject *parent = nullptr);

    const QString &fileId() const { return m_fileId; }
    void setFileId(const QString &fileId);
    qint64 fileSize() const { return m_fileSize; }
    void setFileSize(qint64 size);
    // QML numbers.
    double fileSizeValue() const { return static_cast<double>(m_fileSize); }
    void setFileSizeValue(double size) { setFileSize(static_cast<qint64>(size)); }
    bool active() const;
    bool playing() const { return m_playing; }
    bool loading() const { return m_loading; }
    QString timeText() const;
    double seekMaximum() const;
    double seekValue() const;

    // Play or pause: the active file toggles; another file is fetched and started in place of
    // whatever played ("Не удалось воспроизвести аудио" for 4 s when that fails, or when the
    // player fails while the file plays; the card is then idle, and a tap tries again).
    Q_INVOKABLE void toggle();
    // Only while active.
    Q_INVOKABLE void seek(double positionMs);

signals:
    void changed();
    void positionChanged();

private:
    QCoro::Task<> start();
    void follow(bool on);
    void onActiveFile(const QString &fileId);
    void onPlaybackFailed(const QString &fileId);
    void tellFailure();

    MediaPlaybackService *m_playback = nullptr;
    AttachmentFiles *m_files = nullptr;
    SnackBarService *m_snackBar = nullptr;
    QString m_fileId;
    QString m_status = QStringLiteral("ready");
    qint64 m_fileSize = 0;
    bool m_playing = false;
    bool m_loading = false;
    bool m_following = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    QList<QMetaObject::Connection> m_playerLinks;
};

} // namespace vintorra
