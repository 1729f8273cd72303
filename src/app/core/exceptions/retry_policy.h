#pragma once

#include "core/exceptions/api_exception.h"
#include "core/utils/clock.h"
#include "core/utils/random_source.h"

#include <QDebug>

#include <functional>
#include <stdexcept>

namespace vintorra {

// Bounded retry with exponential delay for best-effort writes and the token refresh. Only the
// transient kinds (network, timeout, server, rate limit) are retried; a rate limit's retry-after wins.
struct RetryPolicy {
    int maxAttempts = 3;
    Millis initialDelay = 2s;
    double backoffMultiplier = 2.0;
    Millis maxDelay = 16s;
    bool useJitter = false;

    // Delay before the attempt after attempt `failedAttempt` (1 for the first) failed with `error`.
    // `random` is only consulted when jitter is on (the system generator when none is given).
    Millis getRetryDelay(int failedAttempt, const ApiException &error, Random *random = nullptr) const;

    static bool isRetriedKind(const ApiException &error);

    // `clock` (and `random`, when given) must outlive the returned task; the policy itself is copied.
    template <typename T>
    QCoro::Task<T> execute(Clock &clock, std::function<QCoro::Task<T>()> operation, Random *random = nullptr) const {
        // The coroutine keeps its own copy: the caller's policy may be a temporary.
        return run<T>(*this, clock, std::move(operation), random);
    }

private:
    template <typename T>
    static QCoro::Task<T> run(RetryPolicy policy, Clock &clock, std::function<QCoro::Task<T>()> operation,
                              Random *random) {
        const int maxAttempts = policy.maxAttempts;
        if (maxAttempts <= 0)
            throw std::runtime_error(QStringLiteral("Retry failed after %1 attempts").arg(maxAttempts).toStdString());
        for (int attempt = 1;; ++attempt) {
            ApiError failure;
            try {
                co_return co_await operation();
            } catch (const ApiException &e) {
                if (attempt >= maxAttempts || !e.isRetryable() || !isRetriedKind(e)) throw;
                failure = e.clone();
            }
            const Millis wait = policy.getRetryDelay(attempt, *failure, random);
            qDebug().noquote() << QStringLiteral("Retry attempt %1/%2 after %3ms: %4")
                                      .arg(attempt)
                                      .arg(maxAttempts)
                                      .arg(wait.count())
                                      .arg(failure->message());
            co_await clock.delay(wait);
        }
    }
};

} // namespace vintorra
