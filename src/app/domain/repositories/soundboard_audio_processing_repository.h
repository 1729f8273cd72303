#pragma once

#include "domain/entities/soundboard_audio.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The source file and the fragment to keep, as the sound editor hands them over.
struct SoundboardAudioSource {
    QString path;
    QString fileName;
    qint64 sizeBytes = 0;
    QString mimeType;
    std::chrono::milliseconds duration{0};  // 0 when unknown: the range's end is then not bounded
    std::optional<SoundboardTrimRange> range;
};

// Reads and trims picked sound files on the local audio decoder. Decoder failures arrive as errors
// that are not kinds of ApiException.
class SoundboardAudioProcessingRepository {
public:
    virtual ~SoundboardAudioProcessingRepository() = default;
    virtual QCoro::Task<SoundboardAudioInfo> probeAudio(QString path, int waveformPoints) = 0;
    // The picked file unchanged when the range keeps all of it, else a trimmed ".m4a" copy.
    virtual QCoro::Task<PreparedSoundboardAudio> prepareAudio(SoundboardAudioSource source) = 0;
};

} // namespace vintorra
