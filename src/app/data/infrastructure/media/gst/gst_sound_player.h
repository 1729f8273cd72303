#pragma once

#include "data/services/soundboard/sound_player_service.h"

#include <memory>

namespace vintorra {

// Sound players on GStreamer's playbin. An output is a PulseAudio sink named as the call engine
// names its outputs; "auto" and no device play on the default output. `sinkOverride`, a bin
// description, replaces the output for every player (a machine without a sound server).
std::unique_ptr<SoundPlayerFactory> createGstSoundPlayerFactory(const QString &sinkOverride = {});

} // namespace vintorra
