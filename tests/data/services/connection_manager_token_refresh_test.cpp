// When the connection manager refreshes the access token, how the proactive and the reactive refresh
// share one flight, and what failures lead to.
#include "domain/events/auth_events.h"
#include "data/services/connection_manager_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Records each banner passed to the handler installed in SetUp, so an empty list means the session
// was kept and a size of 1 means one sign-out was started.
struct TokenRefreshTest : ConnectionManagerTest {
    QList<std::optional<QString>> banners;

    void SetUp() override {
        ConnectionManagerTest::SetUp();
        manager->setOnSessionInvalidated([this](std::optional<QString> banner) -> QCoro::Task<> {
            banners << banner;
            co_return;
        });
    }

    static NetworkException transient() { return NetworkException("Auth-service unavailable"); }

    // One proactive refresh that fails now; its 30 s retry is pushed far out of the way.
    void failOnce() {
        tokens.outcomes.push_back(FakeAccessTokenSource::failure(transient()));
        manager->scheduleTokenRefresh(0);
        clock.runDue();
        // Once the circuit is open the token timer has been cancelled. Scheduling here would arm
        // it again and disturb what the test is about to check, so the retry is pushed back only
        // while the circuit is closed.
        if (manager->phase() != ConnectionPhase::circuitBreakerOpen) manager->scheduleTokenRefresh(1000000);
    }
};

struct DelayCase {
    qint64 lifetime;
    Millis delay;
};

class RefreshSchedule : public TokenRefreshTest, public ::testing::WithParamInterface<DelayCase> {};

// For the longer lifetimes the delay is the lifetime less a 120 s margin: 900 gives 780 s and 150
// gives 30 s. Lifetimes of 30 and 10 leave no room for a wait and are due at once. Stopping 1 ms
// short and then moving 1 ms pins the timer to the exact millisecond.
TEST_P(RefreshSchedule, RefreshesAtTheComputedTimeAndNotBefore) {
    connectNow();
    manager->scheduleTokenRefresh(GetParam().lifetime);
    if (GetParam().delay > 0s) {
        stayConnected(GetParam().delay - 1ms);
        EXPECT_EQ(tokens.refreshCalls, 0);
    }
    clock.advance(GetParam().delay > 0s ? 1ms : 0ms);
    EXPECT_EQ(tokens.refreshCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RefreshSchedule,
                         ::testing::Values(DelayCase{900, 780s}, DelayCase{150, 30s}, DelayCase{30, 0s}, DelayCase{10, 0s}));

// The reply carries no lifetime, so the next refresh rests on the default and is due 900 − 120 =
// 780 s after the first. Waiting 779 s and then 1 s shows that it comes neither early nor late.
TEST_F(TokenRefreshTest, ProactiveSuccessAdoptsTheTokenAnnouncesItAndSchedulesTheNext) {
    connectNow();
    tokens.outcomes.push_back(FakeAccessTokenSource::success("new-1", std::nullopt));
    manager->scheduleTokenRefresh(900);
    stayConnected(780s);
    EXPECT_EQ(client.token(), QString("new-1"));
    // Events reach the recorder through the event loop, so it must be pumped before they are
    // counted.
    pumpEvents();
    ASSERT_EQ(events.count("TokenRefreshedEvent"), 1);
    EXPECT_TRUE(events.texts().last().contains("expiresIn: 900"));  // absent lifetime counts as 900
    stayConnected(779s);
    EXPECT_EQ(tokens.refreshCalls, 1);
    stayConnected(1s);
    EXPECT_EQ(tokens.refreshCalls, 2);
}

TEST_F(TokenRefreshTest, ReactiveRefreshOnlyWhenTheTokenHasExpired) {
    connectNow();
    EXPECT_EQ(client.tokensUsed, QStringList{"stored-token"});  // not expired: the stored token
    EXPECT_EQ(tokens.refreshCalls, 0);

    tokens.expired = true;
    tokens.outcomes.push_back(FakeAccessTokenSource::success("fresh", 600));
    client.loseConnection();
    client.defaultOutcome = true;
    ASSERT_TRUE(untilNext(ConnectionPhase::connected));
    EXPECT_EQ(client.tokensUsed.last(), "fresh");
    EXPECT_EQ(tokens.refreshCalls, 1);
    pumpEvents();
    EXPECT_EQ(events.count("TokenRefreshedEvent"), 0);  // only the proactive refresh announces
    // …but the next proactive refresh is scheduled for the new lifetime (600 − 120 s).
    tokens.expired = false;
    stayConnected(480s);
    EXPECT_EQ(tokens.refreshCalls, 2);
}

TEST_F(TokenRefreshTest, ASessionRefusedOnReconnectRenewsTheTokenAtOnceAndReconnectsWithIt) {
    // The token has not expired, but the service no longer takes it (401 at the upgrade): waiting
    // for its expiry kept the user on "no connection" for minutes.
    connectNow();
    manager->scheduleTokenRefresh(900);
    client.refusedTokens = {"stored-token"};
    client.defaultOutcome = true;
    tokens.outcomes.push_back(FakeAccessTokenSource::success("renewed", 600));
    client.loseConnection();
    ASSERT_TRUE(advanceUntil([&] { return manager->phase() == ConnectionPhase::connected; }, 10s));
    EXPECT_EQ(tokens.refreshCalls, 1);
    EXPECT_EQ(client.tokensUsed.last(), "renewed");
    EXPECT_EQ(client.token(), QString("renewed"));
    EXPECT_TRUE(banners.isEmpty());
    // The renewed token's own refresh is scheduled (600 − 120 s), not the old one's (780 s).
    stayConnected(470s);
    EXPECT_EQ(tokens.refreshCalls, 1);
    // The 480 s run from the renewal, and the reconnect may already have used up part of them, so
    // the check brackets the moment: nothing after 470 s, a refresh by 490 s. The old timer, set
    // for 780 s, is too far off to account for it.
    stayConnected(20s);
    EXPECT_EQ(tokens.refreshCalls, 2);
}

TEST_F(TokenRefreshTest, ASessionRefusedOnReconnectWhoseRenewalIsRefusedSignsOutWithTheNotice) {
    const std::pair<const char *, const char *> cases[] = {
        {"SESSION_REVOKED", "Сессия завершена"},
        {"INVALID_REFRESH_TOKEN", "Войдите в аккаунт ещё раз"},
        {"ACCOUNT_DELETED", "Этот аккаунт был удалён"},
    };
    for (const auto &[code, banner] : cases) {
        banners.clear();
        // Each case gets a fresh manager, while tokens and client are shared by all cases. That is
        // why the handler is installed again, the banner list emptied, the call count compared
        // with its value before, and the refusals cleared at the end so that the next connectNow
        // is accepted.
        makeManager();
        manager->setOnSessionInvalidated([this](std::optional<QString> b) -> QCoro::Task<> {
            banners << b;
            co_return;
        });
        connectNow();
        client.refusedTokens = {client.tokensUsed.last()};
        tokens.outcomes.push_back(FakeAccessTokenSource::failure(AuthException::unauthorized("refused", QString(code))));
        const int before = tokens.refreshCalls;
        client.loseConnection();
        ASSERT_TRUE(advanceUntil([&] { return !banners.isEmpty(); }, 10s)) << code;
        EXPECT_EQ(banners, (QList<std::optional<QString>>{QString(banner)})) << code;
        EXPECT_EQ(tokens.refreshCalls, before + 1) << code;
        client.refusedTokens.clear();
    }
}

TEST_F(TokenRefreshTest, ATokenRefusedAgainAfterItsRenewalFollowsTheLadderWithoutRefreshingEachAttempt) {
    connectNow();
    // No outcome is queued, so the fake answers the first refresh with refreshed-1, and that is
    // refused too. One renewal is allowed per series of attempts; without that bound, each step of
    // the ladder would call the auth service again.
    client.refusedTokens = {"stored-token", "refreshed-1"};
    client.loseConnection();
    ASSERT_TRUE(untilNext(ConnectionPhase::retrying));
    EXPECT_EQ(tokens.refreshCalls, 1) << "one renewal for the series";
    EXPECT_TRUE(banners.isEmpty());
    EXPECT_EQ(manager->failureInfo().has_value(), true);
}

TEST_F(TokenRefreshTest, ARefusedSessionWhoseRenewalFailsForTheNetworkKeepsTryingAndKeepsTheSession) {
    connectNow();
    client.refusedTokens = {"stored-token"};
    // A renewal that failed for the network yields no new token, so it does not use up the one
    // renewal of the series: the next refused attempt may ask again. The second call has no queued
    // outcome and returns refreshed-2, which is not on the refused list.
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(transient()));
    client.loseConnection();
    ASSERT_TRUE(advanceUntil([&] { return tokens.refreshCalls == 1; }, 5s));
    EXPECT_TRUE(banners.isEmpty());
    // The next attempt is refused again and renews again; this time it works.
    client.defaultOutcome = true;
    ASSERT_TRUE(advanceUntil([&] { return manager->phase() == ConnectionPhase::connected; }, 60s));
    EXPECT_EQ(tokens.refreshCalls, 2);
    EXPECT_EQ(client.tokensUsed.last(), "refreshed-2");
}

TEST_F(TokenRefreshTest, ProactiveTimerDuringAReconnectRefreshShareOneRequest) {
    connectNow();
    manager->scheduleTokenRefresh(100);  // due in 30 s
    stayConnected(20s);
    tokens.expired = true;
    // Holding keeps the reconnect's refresh in flight. The proactive timer has at most 10 s left
    // at this point, so the later advance of 10 s is sure to make it fire while the request is
    // still open.
    tokens.holding = true;
    client.loseConnection();
    ASSERT_TRUE(advanceUntil([&] { return tokens.refreshCalls == 1; }, 5s));  // the reconnect's refresh
    LogCapture log;
    clock.advance(10s);  // the proactive timer fires meanwhile
    EXPECT_TRUE(log.contains("ConnectionManager: Proactive — another refresh in-flight, waiting"));
    EXPECT_EQ(tokens.refreshCalls, 1);

    tokens.holding = false;
    // The outcome is queued after the call began but before the release, and the held call takes
    // it when it is let go. Both waiters see that one failure, so the count must be 1, not 2.
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(transient()));
    tokens.release();
    EXPECT_TRUE(log.contains("ConnectionManager: Proactive — shared refresh failed, scheduling retry in 30s"));
    EXPECT_EQ(manager->refreshFailures(), 1);  // one failure, judged once
}

TEST_F(TokenRefreshTest, SharedFailureThatOpensTheCircuitLeavesTheRetryToTheProbe) {
    connectNow();
    for (int i = 0; i < 2; ++i) failOnce();
    tokens.expired = true;
    tokens.holding = true;
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(transient()));
    client.loseConnection();
    ASSERT_TRUE(advanceUntil([&] { return tokens.refreshCalls == 3; }, 5s));
    manager->scheduleTokenRefresh(0);
    clock.runDue();  // the proactive refresh joins the reconnect's flight
    LogCapture log;
    tokens.holding = false;
    tokens.release();  // the third failure within 300 s: the circuit opens
    EXPECT_EQ(manager->phase(), ConnectionPhase::circuitBreakerOpen);
    EXPECT_TRUE(log.contains("ConnectionManager: Proactive — shared refresh failed and circuit is open, deferring to "
                             "recovery probe (no 30s retry)"));
    // 299 s is well past the usual 30 s retry yet 1 s short of the recovery probe, so a fourth
    // call here could only be the retry that the open circuit rules out.
    clock.advance(299s);
    EXPECT_EQ(tokens.refreshCalls, 3);
}

struct VerdictStep {
    Millis waitBefore;  // clock moves this far before the refresh is due
    bool ok;
};

struct VerdictCase {
    const char *name;
    std::vector<VerdictStep> steps;
    // Opening the circuit also resets the count, so a case that ends with it open expects 0 here
    // rather than 3.
    qint64 failuresAfter;
    bool circuitOpened;
};

class Verdicts : public TokenRefreshTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdicts, CountFailuresWithinTheirMemory) {
    const auto &c = GetParam();
    connectNow();
    for (const auto &step : c.steps) {
        stayConnected(step.waitBefore);
        if (step.ok) {
            tokens.outcomes.push_back(FakeAccessTokenSource::success("t"));
            manager->scheduleTokenRefresh(0);
            clock.runDue();
            // A success schedules its own next refresh. Moving that out of reach keeps it from
            // firing during a later wait and adding a verdict the case did not list.
            manager->scheduleTokenRefresh(1000000);
        } else {
            failOnce();
        }
    }
    EXPECT_EQ(manager->refreshFailures(), c.failuresAfter) << c.name;
    EXPECT_EQ(manager->phase() == ConnectionPhase::circuitBreakerOpen, c.circuitOpened) << c.name;
    EXPECT_TRUE(banners.isEmpty()) << c.name;  // transient failures never end the session
    pumpEvents();
    EXPECT_EQ(events.count("TokenRefreshCircuitOpenedEvent"), c.circuitOpened ? 1 : 0) << c.name;
}

// The threshold is three. In the first case the count goes 1, 2, 0, 1, 2, since a success clears
// it. With a 301 s gap it goes 1, 1, 2, as the second failure starts over; with exactly 300 s it
// goes 1, 2, 3, so the circuit opens and the count returns to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Verdicts,
    ::testing::Values(
        VerdictCase{"two failures, a success, two failures never reach the threshold",
                    {{0s, false}, {10s, false}, {10s, true}, {10s, false}, {10s, false}}, 2, false},
        VerdictCase{"three failures within 300 s open the circuit", {{0s, false}, {10s, false}, {10s, false}}, 0, true},
        VerdictCase{"more than 300 s after the last failure the count restarts",
                    {{0s, false}, {301s, false}, {10s, false}}, 2, false},
        VerdictCase{"300 s exactly is still remembered", {{0s, false}, {300s, false}, {10s, false}}, 0, true}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

TEST_F(TokenRefreshTest, ThresholdWithoutFatalFailuresOpensTheCircuitInsteadOfSigningOut) {
    connectNow();
    // A lifetime of 100 is below the 120 s margin but still waits 30 s. Each failure then plans
    // the next try 30 s later, so the three failures fall at 30, 60 and 90 s without the test
    // scheduling anything more.
    manager->scheduleTokenRefresh(100);
    for (int i = 0; i < 3; ++i) tokens.outcomes.push_back(FakeAccessTokenSource::failure(transient()));
    LogCapture log;
    stayConnected(30s);  // failure 1, retry in 30 s
    stayConnected(30s);  // failure 2
    stayConnected(30s);  // failure 3
    EXPECT_TRUE(log.contains("ConnectionManager: threshold reached but no fatal failures (proactive refresh) — entering "
                             "circuitBreakerOpen instead of logout"));
    EXPECT_EQ(manager->phase(), ConnectionPhase::circuitBreakerOpen);
    const auto info = manager->failureInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->reason, ConnectionFailureReason::circuitBreakerOpen);
    EXPECT_EQ(clock.now().msecsTo(*info->nextRetryAt), 300000);
    pumpEvents();
    EXPECT_TRUE(events.texts().filter("TokenRefreshCircuitOpenedEvent").first().contains("failures: 3"));
    EXPECT_EQ(events.count("TokenRefreshFailedEvent"), 3);
    // The token timer is cancelled: no 30 s retry follows.
    const int calls = tokens.refreshCalls;
    clock.advance(299s);
    EXPECT_EQ(tokens.refreshCalls, calls);
    EXPECT_TRUE(banners.isEmpty());
}

struct WipeCase {
    const char *code;
    const char *banner;
};

class WipeCodes : public TokenRefreshTest, public ::testing::WithParamInterface<WipeCase> {};

TEST_P(WipeCodes, SignOutAtOnceWithTheBannerAndWithoutAConnectivityCheck) {
    connectNow();
    checker.reason = ConnectionFailureReason::noInternet;  // would demote, but a wipe code is believed
    tokens.outcomes.push_back(
        FakeAccessTokenSource::failure(AuthException::unauthorized(QString("refused"), QString(GetParam().code))));
    LogCapture log;
    manager->scheduleTokenRefresh(0);
    clock.runDue();
    ASSERT_EQ(banners.size(), 1);
    EXPECT_EQ(banners.first(), QString::fromUtf8(GetParam().banner));
    EXPECT_EQ(checker.calls, 0);
    // The log line tells why the session ended: the code alone decided it (classifier), after one
    // fatal failure and with the threshold not reached.
    EXPECT_TRUE(log.contains("invalidating session (classifier=true, threshold=false, fatal-count=1)"));
    EXPECT_EQ(manager->refreshFailures(), 0);
    // No 30 s retry after a sign-out.
    const int calls = tokens.refreshCalls;
    stayConnected(60s);
    EXPECT_EQ(tokens.refreshCalls, calls);
}

INSTANTIATE_TEST_SUITE_P(Table, WipeCodes,
                         ::testing::Values(WipeCase{"SESSION_REVOKED", "Сессия завершена"},
                                           WipeCase{"ACCOUNT_DELETED", "Этот аккаунт был удалён"},
                                           WipeCase{"SESSION_EXPIRED", "Срок сессии истёк, войдите снова"},
                                           WipeCase{"INVALID_REFRESH_TOKEN", "Войдите в аккаунт ещё раз"}));

TEST_F(TokenRefreshTest, AnAuthRefusalWithoutAWipeCodeIsTransient) {
    connectNow();
    // The exception type is the same as for a wipe code; only the code string differs. A code that
    // is not a wipe code is counted like a network failure and keeps the session.
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(AuthException::unauthorized(QString("nope"), QString("OTHER"))));
    manager->scheduleTokenRefresh(0);
    clock.runDue();
    EXPECT_TRUE(banners.isEmpty());
    EXPECT_EQ(manager->refreshFailures(), 1);
}

TEST_F(TokenRefreshTest, AFailingSessionInvalidatedHandlerIsLoggedAndChangesNothing) {
    manager->setOnSessionInvalidated([](std::optional<QString>) -> QCoro::Task<> {
        throw UnknownApiException("holder gone");
        // This is not reached, but its presence makes the lambda a coroutine. Without it the
        // exception would leave the call directly instead of arriving through the returned task.
        co_return;
    });
    connectNow();
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(AuthException::unauthorized(QString("x"), QString("TOKEN_INVALID"))));
    LogCapture log;
    manager->scheduleTokenRefresh(0);
    clock.runDue();
    EXPECT_TRUE(log.contains("ConnectionManager: onSessionInvalidated threw: UnknownApiException: holder gone"));
    stayConnected(60s);
    EXPECT_EQ(tokens.refreshCalls, 1);
}

TEST_F(TokenRefreshTest, ReactiveWipeCodeSignsOutAndTheConnectAttemptEnds) {
    connectNow();
    tokens.expired = true;
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(AuthException::unauthorized(QString("x"), QString("SESSION_REVOKED"))));
    client.defaultOutcome = true;
    client.loseConnection();
    ASSERT_TRUE(advanceUntil([&] { return tokens.refreshCalls == 1; }, 5s));
    EXPECT_EQ(banners, QList<std::optional<QString>>{QString("Сессия завершена")});
    EXPECT_FALSE(client.isConnected());
}

TEST_F(TokenRefreshTest, SignOutDuringTheReactiveRefreshIgnoresTheNewToken) {
    connectNow();
    tokens.expired = true;
    tokens.holding = true;
    client.defaultOutcome = true;
    client.loseConnection();
    ASSERT_TRUE(advanceUntil([&] { return tokens.refreshCalls == 1; }, 5s));
    runTask(manager->disconnect());
    LogCapture log;
    // The held refresh now finishes with a good token, but disconnect has already run. Using the
    // token would connect a signed-out user and arm a new timer; the 1000 s wait confirms that
    // neither happens, and the only connect attempt is the first one.
    tokens.release();
    EXPECT_TRUE(log.contains("ConnectionManager: Token refresh completed after logout — ignoring"));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(manager->phase(), ConnectionPhase::disconnected);
    clock.advance(1000s);
    EXPECT_EQ(tokens.refreshCalls, 1);
    EXPECT_EQ(client.tryConnectCount, 1);
}

// The refresh that ends the session waits for the sign-out it starts; that sign-out's goodbye
// connects (with the token it has) while the refresh is still in flight, and must not wait for it.
TEST_F(TokenRefreshTest, TheSignOutARefusedRenewalStartsSaysGoodbyeWithoutWaitingForThatRenewal) {
    bool saidGoodbye = false;
    manager->setOnSessionInvalidated([this, &saidGoodbye](std::optional<QString> banner) -> QCoro::Task<> {
        banners << banner;
        // The renewal is still waiting for this handler to finish. If the callback below joined
        // that flight, each would wait for the other and saidGoodbye would stay false.
        co_await manager->disconnect();
        // What the client asks before the goodbye's connect.
        co_await client.tokenRefreshCallback()();
        saidGoodbye = true;
    });
    connectNow();
    client.refusedTokens = {client.tokensUsed.last()};
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(AuthException::unauthorized("refused", "SESSION_REVOKED")));
    client.loseConnection();
    ASSERT_TRUE(advanceUntil([&] { return !banners.isEmpty(); }, 10s));
    EXPECT_TRUE(advanceUntil([&] { return saidGoodbye; }, 10s)) << "the sign-out waits for the renewal that started it";
    EXPECT_EQ(banners, (QList<std::optional<QString>>{QString("Сессия завершена")}));
}

TEST_F(TokenRefreshTest, ReactiveRefreshWhileSignedOutAsksNothing) {
    const auto token = runTask(client.tokenRefreshCallback()());
    EXPECT_FALSE(token.has_value());
    EXPECT_EQ(tokens.refreshCalls, 0);
}

TEST_F(TokenRefreshTest, RetryConnectionForgetsFailuresAndCancelsTheScheduledRefresh) {
    connectNow();
    tokens.outcomes.push_back(FakeAccessTokenSource::failure(transient()));
    manager->scheduleTokenRefresh(0);
    clock.runDue();
    ASSERT_EQ(manager->refreshFailures(), 1);
    manager->retryConnection();
    EXPECT_EQ(manager->refreshFailures(), 0);
    client.defaultOutcome = true;
    // 100 s is more than three times the 30 s delay, and the stored token has not expired, so the
    // reconnect itself adds no refresh either. A second call would have to be the old retry.
    stayConnected(100s);
    EXPECT_EQ(tokens.refreshCalls, 1);  // the 30 s retry is gone
}

} // namespace
