#pragma once

#include "data/services/soundboard/audio_decoder.h"

namespace vintorra {

// The audio decoder on GStreamer: every file is decoded (and encoded) on a worker thread, never on
// the UI thread.
std::unique_ptr<AudioDecoder> createGstAudioDecoder();

} // namespace vintorra
