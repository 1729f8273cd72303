#pragma once

#include "core/exceptions/retry_policy.h"
#include "core/utils/clock.h"

#include <QString>

#include <memory>

namespace vintorra {

class ApiLogger;

// The compiled-in service configuration. There is no configuration file and no environment switch:
// `production()` is the only configuration the product builds (its endpoint is a build-time value).
struct ApiConfig {
    QString wsUrl;
    Millis connectTimeout = 15s;
    Millis requestTimeout = 45s;
    Millis heartbeatInterval = 25s;
    Millis staleConnectionTimeout = 35s;
    // The largest inbound WebSocket message (and frame) the session and auth connections accept;
    // a larger one closes the connection (1009). The largest legitimate replies are list pages
    // (500 member profiles, a page of messages of up to 4,000 characters each) of well under
    // 1 MiB, so 8 MiB leaves ample room while one message can cost at most some tens of MB
    // once parsed, instead of whatever a broken or hostile service chose to send.
    qint64 maxIncomingMessageBytes = 8 * 1024 * 1024;
    RetryPolicy retryPolicy{};
    qint64 maxReconnectAttempts = 10;  // -1: no limit
    Millis reconnectBaseDelay = 1s;
    Millis reconnectMaxDelay = 32s;
    double reconnectBackoffMultiplier = 2.0;
    Millis syncMinDisconnectDuration = 3s;
    Millis syncMaxJitter = 5s;
    qint64 syncMaxPages = 5;
    Millis rateLimitRetryDelay = 12s;
    bool isDevelopment = false;
    std::shared_ptr<ApiLogger> logger;  // registered as ApiLogger and as LoggerInterface
    QString soundboardBundledCdnBase;
    Millis tokenRefreshLeadTime = 120s;
    qint64 defaultTokenLifetimeSeconds = 900;
    Millis connectivityDiagnosisTimeout = 5s;
    qint64 maxMessageLength = 4000;
    Millis authRetryBaseDelay = 5s;
    Millis authRetryMaxDelay = 60s;
    double authRetryBackoffMultiplier = 2.0;
    qint64 maxAuthRetryAttempts = 20;  // -1: no limit
    Millis stableConnectionResetAfter = 120s;
    qint64 circuitBreakerThreshold = 5;
    Millis circuitBreakerWindow = 900s;
    Millis connectivityDebounce = 2s;
    qint64 maxTokenRefreshFailures = 3;
    Millis tokenRefreshFailureWindow = 300s;
    // The support team's chat in an outside messenger (the profile menu's "Связаться с поддержкой").
    QString supportChatUrl = QStringLiteral("https://t.me/quorvalin_support");

    static ApiConfig production();

    // The endpoint with "wss://" → "https://", "ws://" → "http://" and a trailing "/ws" removed.
    QString httpBaseUrl() const;
    QString toString() const;
};

// Update feed configuration; an empty feed address turns the periodic check off.
struct UpdateConfig {
    QString feedUrl;
    Millis checkInterval = 14400s;
    bool autoCheckEnabled = true;

    static UpdateConfig production();
};

} // namespace vintorra
