#pragma once

#include "platform/qt_media_player_base.h"
#include "platform/video_player.h"

namespace vintorra {

// The video player over QMediaPlayer: the picture goes to the view it is given (a QML
// VideoOutput), the sound to the default audio output.
class QtVideoPlayer final : public QtMediaPlayerBase<VideoPlayer> {
public:
    explicit QtVideoPlayer(QObject *parent = nullptr);

    void setVideoOutput(QObject *output) override;

private:
    bool m_buffering = true;  // as a screen starts: waiting until the media says otherwise
};

} // namespace vintorra
