#pragma once

#include "core/utils/clock.h"

namespace vintorra {

struct ApiConfig;
class Random;

// The waits of the connection manager's ladders.
class BackoffDelayCalculator {
public:
    BackoffDelayCalculator() = delete;

    // Attempt n (from 1): base × multiplier^(n−1), at most the maximum, ±25 % jitter, kept within
    // 100 ms and the maximum (1, 2, 4, 8, 16, 32, 32 … s by default).
    static Millis websocketReconnectDelay(qint64 attempt, const ApiConfig &config, Random &random);
    // Retry n (from 1): base × multiplier^(n−1) within 0 and the maximum, no jitter (5, 10, 20, 40, 60 s).
    static Millis authRetryDelay(qint64 retry, const ApiConfig &config);
    // When to refresh a token that lives `lifetimeSeconds`: the lead time before expiry, never sooner
    // than 30 s from now and never later than 30 s before expiry (which wins for lifetimes between
    // 31 and 59 s, so the token is still renewed in time); at once for 30 s or less.
    static Millis tokenRefreshDelay(qint64 lifetimeSeconds, const ApiConfig &config);
};

} // namespace vintorra
