#include "core/exceptions/retry_policy.h"

#include <cmath>

namespace vintorra {

bool RetryPolicy::isRetriedKind(const ApiException &error) {
    return dynamic_cast<const NetworkException *>(&error) || dynamic_cast<const TimeoutException *>(&error) ||
           dynamic_cast<const ServerException *>(&error) || dynamic_cast<const RateLimitException *>(&error);
}

Millis RetryPolicy::getRetryDelay(int failedAttempt, const ApiException &error, Random *random) const {
    if (auto *rateLimit = dynamic_cast<const RateLimitException *>(&error); rateLimit && rateLimit->retryAfter())
        return *rateLimit->retryAfter();
    const double raw = static_cast<double>(initialDelay.count()) * std::pow(backoffMultiplier, failedAttempt - 1);
    double delayMs = std::min(std::floor(raw), static_cast<double>(maxDelay.count()));
    if (useJitter) {
        const double r = random ? random->nextDouble() : 0.5;
        delayMs = std::max(0.0, std::round(delayMs + (r - 0.5) * 2 * 0.25 * delayMs));
    }
    return Millis{static_cast<qint64>(delayMs)};
}

} // namespace vintorra
