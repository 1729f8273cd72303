/*
 * Pins down how ApiConfig derives its HTTP address from the socket address, and the production
 * values of ApiConfig and UpdateConfig. The derivation runs through a table of address pairs,
 * while the production values are compared one by one, so changing a default means changing the
 * test with it.
 */
#include "core/config/api_config.h"

#include <gtest/gtest.h>

using namespace vintorra;

TEST(ApiConfig, HttpBaseUrl) {
    struct Case {
        const char *ws;
        const char *http;
    };
    // The scheme maps wss to https and ws to http, and a final "/ws" is dropped. Only that exact
    // ending counts: "/v1/ws" becomes "/v1", while "/ws/" and "/wsx" stay whole.
    const std::vector<Case> cases = {
        {"wss://api.example.com/ws", "https://api.example.com"},
        {"ws://127.0.0.1:8080/ws", "http://127.0.0.1:8080"},
        {"wss://api.example.com/realtime", "https://api.example.com/realtime"},
        {"wss://api.example.com/ws/", "https://api.example.com/ws/"},
        {"wss://api.example.com/wsx", "https://api.example.com/wsx"},
        {"wss://api.example.com/v1/ws", "https://api.example.com/v1"},
    };
    for (const auto &c : cases) {
        ApiConfig config;
        config.wsUrl = c.ws;
        EXPECT_EQ(config.httpBaseUrl(), c.http) << c.ws;
    }
}

TEST(ApiConfig, ProductionValuesAndTextForm) {
    const ApiConfig config = ApiConfig::production();
    EXPECT_TRUE(config.wsUrl.startsWith("ws"));
    EXPECT_TRUE(config.wsUrl.endsWith("/ws"));
    EXPECT_EQ(config.retryPolicy.maxAttempts, 3);
    EXPECT_EQ(config.retryPolicy.initialDelay, 2s);
    EXPECT_EQ(config.retryPolicy.maxDelay, 16s);
    EXPECT_FALSE(config.retryPolicy.useJitter);
    EXPECT_EQ(config.maxReconnectAttempts, 10);
    EXPECT_EQ(config.requestTimeout, 45s);
    EXPECT_FALSE(config.isDevelopment);
    EXPECT_EQ(config.toString(),
              QStringLiteral("ApiConfig(wsUrl: %1, isDevelopment: false, connectTimeout: 15s, requestTimeout: 45s)")
                  .arg(config.wsUrl));

    const UpdateConfig update = UpdateConfig::production();
    EXPECT_TRUE(update.feedUrl.endsWith("/desktop/updates.json"));
    // 14400 seconds are four hours.
    EXPECT_EQ(update.checkInterval, 14400s);
    EXPECT_TRUE(update.autoCheckEnabled);
}
