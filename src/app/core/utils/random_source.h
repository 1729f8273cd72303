#pragma once

#include <QtGlobal>

#include <random>

namespace vintorra {

// Source of randomness for jitter and random pauses. Production draws from the system generator;
// tests register a SeededRandom so every delay is reproducible.
class Random {
public:
    virtual ~Random() = default;
    // Uniform in [0, 1).
    virtual double nextDouble() = 0;
    // Uniform in [0, bound); bound <= 0 gives 0.
    qint64 nextInt(qint64 bound) {
        if (bound <= 0) return 0;
        const auto v = static_cast<qint64>(nextDouble() * static_cast<double>(bound));
        return v >= bound ? bound - 1 : v;
    }
};

class SystemRandom final : public Random {
public:
    double nextDouble() override;
};

class SeededRandom final : public Random {
public:
    explicit SeededRandom(quint64 seed) : m_engine(seed) {}
    double nextDouble() override { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }

private:
    std::mt19937_64 m_engine;
};

} // namespace vintorra
