/*
 * Checks three waiting times against exact values: reconnecting a websocket, retrying
 * authentication and refreshing a token. Only the reconnect delay is random, and its random source
 * is passed in, so a test can fix the draw or repeat it from a seed. The limits come from a
 * default ApiConfig except where a test changes one.
 */
#include "core/config/api_config.h"
#include "core/network/backoff_delay_calculator.h"
#include "core/utils/random_source.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// The draw sets the jitter factor: 0.5 leaves the delay as it is, 0.0 takes a quarter off and a
// value just under 1 adds a quarter.
class FixedRandom final : public Random {
public:
    explicit FixedRandom(double v) : value(v) {}
    double nextDouble() override { return value; }
    double value;
};

struct ReconnectCase {
    qint64 attempt;
    double random;
    qint64 expectedMs;
};

class ReconnectDelay : public ::testing::TestWithParam<ReconnectCase> {};

TEST_P(ReconnectDelay, DoublesFromOneSecondWithQuarterJitterWithin100msAnd32s) {
    FixedRandom random(GetParam().random);
    EXPECT_EQ(BackoffDelayCalculator::websocketReconnectDelay(GetParam().attempt, ApiConfig{}, random).count(),
              GetParam().expectedMs);
}

// Attempt 5 with draw 0.0 gives 16000 * 0.75 = 12000. Attempt 60 guards against overflow: 1000 *
// 2^59 does not fit in 64 bits, yet the result must be the cap.
INSTANTIATE_TEST_SUITE_P(
    Table, ReconnectDelay,
    ::testing::Values(ReconnectCase{1, 0.5, 1000}, ReconnectCase{1, 0.0, 750}, ReconnectCase{1, 0.999999, 1250},
                      ReconnectCase{2, 0.5, 2000}, ReconnectCase{3, 0.5, 4000}, ReconnectCase{4, 0.5, 8000},
                      ReconnectCase{5, 0.5, 16000}, ReconnectCase{5, 0.0, 12000}, ReconnectCase{6, 0.5, 32000},
                      // At the cap the jitter only goes down.
                      ReconnectCase{6, 0.999999, 32000}, ReconnectCase{6, 0.0, 24000}, ReconnectCase{10, 0.5, 32000},
                      ReconnectCase{60, 0.5, 32000}));

TEST(ReconnectDelay, SeededJitterStaysWithinBoundsAndRepeats) {
    // Equal seeds give equal draws as long as both generators are used in step, once per attempt.
    SeededRandom a(7), b(7);
    for (qint64 attempt = 1; attempt <= 10; ++attempt) {
        // The delay before jitter: 1000 for attempt 1, 16000 for attempt 5 and the 32000 cap from
        // attempt 6 on.
        const double m = std::min(1000.0 * std::pow(2.0, double(attempt - 1)), 32000.0);
        const qint64 d = BackoffDelayCalculator::websocketReconnectDelay(attempt, ApiConfig{}, a).count();
        EXPECT_GE(d, std::max<qint64>(100, qint64(m * 0.75))) << attempt;
        EXPECT_LE(d, std::min<qint64>(32000, qint64(m * 1.25))) << attempt;
        EXPECT_EQ(d, BackoffDelayCalculator::websocketReconnectDelay(attempt, ApiConfig{}, b).count()) << attempt;
    }
}

TEST(ReconnectDelay, NeverBelow100ms) {
    ApiConfig config;
    config.reconnectBaseDelay = Millis(50);
    FixedRandom random(0.0);
    // 50 ms less a quarter is 37.5 ms, which the floor raises to 100.
    EXPECT_EQ(BackoffDelayCalculator::websocketReconnectDelay(1, config, random).count(), 100);
}

TEST(AuthRetryDelay, FiveSecondsDoublingToOneMinuteWithoutJitter) {
    // Retries count from 1, hence the index retry - 1. The fifth would be 80 s without the cap.
    const std::vector<qint64> expected{5, 10, 20, 40, 60, 60, 60};
    for (qint64 retry = 1; retry <= 7; ++retry)
        EXPECT_EQ(BackoffDelayCalculator::authRetryDelay(retry, ApiConfig{}), std::chrono::seconds(expected[retry - 1]))
            << retry;
}

struct RefreshCase {
    qint64 lifetime;
    qint64 delaySeconds;
};

class TokenRefreshDelay : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(TokenRefreshDelay, LeadTimeWithinThirtySecondBounds) {
    EXPECT_EQ(BackoffDelayCalculator::tokenRefreshDelay(GetParam().lifetime, ApiConfig{}),
              std::chrono::seconds(GetParam().delaySeconds))
        << GetParam().lifetime;
}

// The long lifetimes lose 120 s: 900 gives 780. At 100 that would be negative, so the 30 s minimum
// applies. Expired or nearly expired tokens give 0, not a negative delay.
INSTANTIATE_TEST_SUITE_P(Table, TokenRefreshDelay,
                         ::testing::Values(RefreshCase{900, 780}, RefreshCase{3600, 3480}, RefreshCase{150, 30},
                                           RefreshCase{100, 30}, RefreshCase{60, 30},
                                           // Between 31 and 59 s "30 s before expiry" wins, so it is in time.
                                           RefreshCase{45, 15}, RefreshCase{31, 1}, RefreshCase{30, 0},
                                           RefreshCase{5, 0}, RefreshCase{0, 0}, RefreshCase{-10, 0}));

} // namespace
