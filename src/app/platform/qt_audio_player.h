#pragma once

#include "platform/audio_player.h"
#include "platform/qt_media_player_base.h"

namespace vintorra {

// The audio player over QMediaPlayer with the default audio output.
class QtAudioPlayer final : public QtMediaPlayerBase<AudioPlayer> {
public:
    explicit QtAudioPlayer(QObject *parent = nullptr) : QtMediaPlayerBase<AudioPlayer>(parent) {}
};

} // namespace vintorra
