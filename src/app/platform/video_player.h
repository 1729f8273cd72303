#pragma once

#include "platform/audio_player.h"

#include <functional>
#include <memory>

namespace vintorra {

// A player of one video at a time: the audio player's operations and reports, plus where the
// picture goes and when it waits for data. QtMultimedia here; tests drive a fake.
class VideoPlayer : public AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;

    // The view that shows the picture (a QML VideoOutput); none leaves the picture undrawn.
    virtual void setVideoOutput(QObject *output) = 0;

signals:
    // True while the player waits for data before it can go on.
    void bufferingChanged(bool buffering);
};

// Makes a new video player for each screen that plays a video (the registry holds one).
struct VideoPlayerFactory {
    std::function<std::unique_ptr<VideoPlayer>()> make;
};

} // namespace vintorra
