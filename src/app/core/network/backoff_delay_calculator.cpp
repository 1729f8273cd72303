/*
 * Turns an attempt number or a token lifetime into a wait without keeping state: a result depends
 * on the arguments, the configuration and, for reconnects, one random draw. The two retry ladders
 * share one exponential helper; the refresh delay is arithmetic on whole seconds.
 */
#include "core/network/backoff_delay_calculator.h"

#include "core/config/api_config.h"
#include "core/utils/random_source.h"

#include <algorithm>
#include <cmath>

namespace vintorra {

namespace {
double exponential(Millis base, double multiplier, qint64 step) {
    return static_cast<double>(base.count()) * std::pow(multiplier, static_cast<double>(std::max<qint64>(step, 1) - 1));
}
} // namespace

Millis BackoffDelayCalculator::websocketReconnectDelay(qint64 attempt, const ApiConfig &config, Random &random) {
    const double maxMs = static_cast<double>(config.reconnectMaxDelay.count());
    const double m = std::min(exponential(config.reconnectBaseDelay, config.reconnectBackoffMultiplier, attempt), maxMs);
    // A draw of 0.5 leaves m as it is and a draw of 0 takes a quarter off, so 8000 ms becomes
    // 6000.
    const double jittered = std::round(m + (random.nextDouble() - 0.5) * 2.0 * 0.25 * m);
    return Millis(static_cast<qint64>(std::clamp(jittered, 100.0, maxMs)));
}

Millis BackoffDelayCalculator::authRetryDelay(qint64 retry, const ApiConfig &config) {
    const double ms = std::round(exponential(config.authRetryBaseDelay, config.authRetryBackoffMultiplier, retry));
    return Millis(static_cast<qint64>(std::clamp(ms, 0.0, static_cast<double>(config.authRetryMaxDelay.count()))));
}

Millis BackoffDelayCalculator::tokenRefreshDelay(qint64 lifetimeSeconds, const ApiConfig &config) {
    if (lifetimeSeconds <= 30) return Millis(0);
    const qint64 lead = std::chrono::duration_cast<std::chrono::seconds>(config.tokenRefreshLeadTime).count();
    // With a 60 s lead, a 45 s lifetime gives max(-15, 30) = 30, then min(30, 15) = 15 s.
    const qint64 seconds = std::min(std::max<qint64>(lifetimeSeconds - lead, 30), lifetimeSeconds - 30);
    return std::chrono::seconds(seconds);
}

} // namespace vintorra
