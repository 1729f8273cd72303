#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cmath>

namespace vintorra::testing {

// Energy of a tone in 16-bit mono samples at 48 kHz (Goertzel), relative to the total energy.
inline double toneShare(const QByteArray &pcm, double hz) {
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    if (n == 0) return 0;
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / 48000.0);
    double s1 = 0, s2 = 0, total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double x = samples[i] / 32768.0;
        total += x * x;
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return total > 0 ? power / (total * double(n) / 2.0) : 0.0;
}

} // namespace vintorra::testing
