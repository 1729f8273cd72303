#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/soundboard_audio_processing_repository.h"

namespace vintorra {

// Duration and a 72-point waveform of a picked file, for the trim editor.
class ProbeSoundboardAudioUseCase {
public:
    static constexpr int kWaveformPoints = 72;
    // Files above this are not decoded at all (the service's own source limit is checked by the
    // editor; this holds when the service gives none).
    static constexpr qint64 kSourceSizeCeiling = 100LL * 1024 * 1024;

    explicit ProbeSoundboardAudioUseCase(SoundboardAudioProcessingRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SoundboardAudioInfo>> execute(QString path);

private:
    SoundboardAudioProcessingRepository &m_repository;
};

// The file to upload for a picked file and an optional fragment of it.
class PrepareSoundboardAudioUseCase {
public:
    explicit PrepareSoundboardAudioUseCase(SoundboardAudioProcessingRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<PreparedSoundboardAudio>> execute(SoundboardAudioSource source);

private:
    SoundboardAudioProcessingRepository &m_repository;
};

} // namespace vintorra
