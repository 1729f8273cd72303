#include "platform/qt_video_player.h"

namespace vintorra {

QtVideoPlayer::QtVideoPlayer(QObject *parent) : QtMediaPlayerBase<VideoPlayer>(parent) {
    QObject::connect(mediaPlayer(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // Waiting for data: while the media loads, and while the player refills its buffer.
        const bool buffering = status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::StalledMedia ||
                               status == QMediaPlayer::BufferingMedia;
        if (buffering == m_buffering) return;
        m_buffering = buffering;
        Q_EMIT bufferingChanged(buffering);
    });
}

void QtVideoPlayer::setVideoOutput(QObject *output) { mediaPlayer()->setVideoOutput(output); }

} // namespace vintorra
