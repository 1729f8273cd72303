#pragma once

#include "domain/repositories/soundboard_audio_processing_repository.h"

namespace vintorra {

class AudioDecoder;
class Clock;

// Probes and trims picked sound files on the local decoder. Trimmed copies go to `tempFolder` under
// "<base name>_soundboard_<microseconds since the epoch>.m4a" and stay there.
class SoundboardAudioProcessingRepositoryImpl final : public SoundboardAudioProcessingRepository {
public:
    SoundboardAudioProcessingRepositoryImpl(AudioDecoder &decoder, Clock &clock, QString tempFolder);

    QCoro::Task<SoundboardAudioInfo> probeAudio(QString path, int waveformPoints) override;
    QCoro::Task<PreparedSoundboardAudio> prepareAudio(SoundboardAudioSource source) override;

    // The file name reduced to letters, digits, "_" and "-" without its extension; "sound" when
    // nothing is left.
    static QString baseName(const QString &fileName);

private:
    QString trimmedOutputPath(const QString &fileName);

    AudioDecoder &m_decoder;
    Clock &m_clock;
    QString m_tempFolder;
    qint64 m_lastStamp = 0;
};

} // namespace vintorra
