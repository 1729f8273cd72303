/*
 * Decides which kinds of failure may be tried again and how long to wait first, growing the pause
 * exponentially.
 */
#include "core/exceptions/retry_policy.h"

#include <algorithm>
#include <cmath>

namespace vintorra {

bool RetryPolicy::isRetriedKind(const ApiException &error) {
    return dynamic_cast<const NetworkException *>(&error) || dynamic_cast<const TimeoutException *>(&error) ||
           dynamic_cast<const ServerException *>(&error) || dynamic_cast<const RateLimitException *>(&error);
}

Millis RetryPolicy::getRetryDelay(int failedAttempt, const ApiException &error, Random *random) const {
    // A server's retry-after wins, even above maxDelay; a negative one means "now".
    if (auto *rateLimit = dynamic_cast<const RateLimitException *>(&error); rateLimit && rateLimit->retryAfter())
        return std::max(*rateLimit->retryAfter(), Millis{0});
    // With the defaults, failed attempts 1, 2 and 3 give 2000, 4000 and 8000 ms; attempt 5 gives
    // 32000, capped to 16000 below.
    const double raw = static_cast<double>(initialDelay.count()) * std::pow(backoffMultiplier, failedAttempt - 1);
    double delayMs = std::min(std::floor(raw), static_cast<double>(maxDelay.count()));
    if (useJitter) {
        static SystemRandom fallback;
        const double r = (random ? random : &fallback)->nextDouble();
        // Jitter is applied after the cap, so the result can exceed maxDelay: r = 0.75 turns 16000
        // into 18000.
        delayMs = std::max(0.0, std::round(delayMs + (r - 0.5) * 2 * 0.25 * delayMs));
    }
    return Millis{static_cast<qint64>(delayMs)};
}

} // namespace vintorra
