#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <functional>

namespace vintorra::testing {

// A mono 16-bit PCM WAV of a 440 Hz tone whose loudness (0..1) follows `level` of the time in
// seconds: a file whose length and loudness a test knows exactly.
inline QByteArray toneWavBytes(int durationMs, int rate = 16000, const std::function<double(double)> &level = {}) {
    const qint64 samples = qint64(rate) * durationMs / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (qint64 i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double loudness = level ? level(t) : 0.5;
        qToLittleEndian<qint16>(qint16(32000 * loudness * std::sin(2 * M_PI * 440 * t)), pcm.data() + 2 * i);
    }
    QByteArray wav("RIFF");
    const auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16), u16(1), u16(1), u32(quint32(rate)), u32(quint32(rate * 2)), u16(2), u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    return wav + pcm;
}

inline bool writeToneWav(const QString &path, int durationMs, int rate = 16000, const std::function<double(double)> &level = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(toneWavBytes(durationMs, rate, level)) > 0;
}

} // namespace vintorra::testing
