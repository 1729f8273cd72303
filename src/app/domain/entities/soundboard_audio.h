#pragma once

#include <QList>
#include <QString>

#include <chrono>

namespace vintorra {

// What a probe of a picked sound file learns: its length and a short waveform (normalised per file,
// empty when the decoder could not compute one).
struct SoundboardAudioInfo {
    std::chrono::milliseconds duration{0};
    QList<double> waveform;
};

// The part of a source file to keep, as offsets from its beginning. Microseconds, so that the
// 150 ms tolerance of `differsFromFull` is exact.
struct SoundboardTrimRange {
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};

    std::chrono::microseconds duration() const { return end - start; }
    // A range that starts at most 150 ms in and ends within 150 ms of the file's end keeps the
    // whole file: the picked file is then uploaded as it is.
    bool differsFromFull(std::chrono::microseconds fullDuration) const;
    bool operator==(const SoundboardTrimRange &) const = default;
};

// The file that is uploaded: the picked one, or a trimmed copy in the MPEG-4 audio container.
struct PreparedSoundboardAudio {
    QString path;
    QString fileName;
    QString mimeType;
    qint64 sizeBytes = 0;
    bool operator==(const PreparedSoundboardAudio &) const = default;
};

} // namespace vintorra
