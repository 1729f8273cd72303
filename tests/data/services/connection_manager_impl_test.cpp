// The connection manager's ladders, breaker, liveness and connectivity handling, all on the
// ManualClock with a seeded Random.
#include "domain/events/connection_events.h"
#include "data/services/connection_manager_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// All of this is in place before any connect(): the constructor starts the monitor and installs
// the client's callbacks.
TEST_F(ConnectionManagerTest, StartsIdleListeningToConnectivityAndDrivingTheClient) {
    EXPECT_EQ(manager->phase(), ConnectionPhase::idle);
    EXPECT_EQ(monitor.starts, 1);
    EXPECT_TRUE(static_cast<bool>(client.connectionLostCallback()));
    EXPECT_TRUE(static_cast<bool>(client.tokenRefreshCallback()));
    EXPECT_FALSE(manager->failureInfo().has_value());
}

TEST_F(ConnectionManagerTest, FirstConnectPublishesConnectingThenConnectedAndNoReconnectionEvent) {
    connectNow();
    EXPECT_EQ(phases, (QList<ConnectionPhase>{ConnectionPhase::connecting, ConnectionPhase::connected}));
    pumpEvents();
    EXPECT_EQ(events.count("WebSocketConnectedEvent"), 0);  // the client announces a first connection
}

// connect() itself returns after its one failed attempt, and the series then runs on timers.
// tryConnectCount covers the attempts of that series and not the one made by connect(), hence ten
// tries for ten waits.
TEST_F(ConnectionManagerTest, TenFailedAttemptsTakeAbout191sThenRetryWithADiagnosedReason) {
    checker.reason = ConnectionFailureReason::noInternet;
    client.defaultOutcome = false;
    const QDateTime start = clock.now();
    Pending<void> connecting(manager->connect(kUrl, "tok"));
    ASSERT_TRUE(connecting.done());
    EXPECT_FALSE(connecting.failed());  // a failed attempt without an error is no failure of connect
    // Seen by a listener: connecting, then straight to reconnecting (the idle step is silent).
    EXPECT_EQ(phases.mid(0, 2), (QList<ConnectionPhase>{ConnectionPhase::connecting, ConnectionPhase::reconnecting}));

    ASSERT_TRUE(untilNext(ConnectionPhase::retrying));
    // 1, 2, 4, 8, 16 and five times 32 s, each ±25 % (downwards only at the cap): 143 to 191 s.
    const qint64 waited = start.secsTo(lastRetryingAt);
    // The nominal waits add up to 31 + 160 = 191 s, and a quarter less on each gives 143.25 s.
    EXPECT_GE(waited, 143);
    EXPECT_LE(waited, 191);
    EXPECT_EQ(client.tryConnectCount, 10);
    const auto info = manager->failureInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->reason, ConnectionFailureReason::noInternet);
    ASSERT_TRUE(info->nextRetryAt.has_value());
    // The wait is counted from the moment the phase was published, not from when the test reads
    // it.
    EXPECT_EQ(lastRetryingAt.msecsTo(*info->nextRetryAt), 5000);
    EXPECT_EQ(reconnectingEvents(), 10);
    EXPECT_EQ(events.count("WebSocketReconnectExhaustedEvent"), 1);
    EXPECT_EQ(manager->authRetries(), 1);
}

TEST_F(ConnectionManagerTest, AuthRetryLadderWaits5_10_20_40sBetweenSeries) {
    // By default the fifth failed series would open the circuit and end the ladder before its
    // later steps. The manager is built again so that it starts with this threshold.
    config.circuitBreakerThreshold = 100;  // keep the breaker out of this ladder
    makeManager();
    failFirstSeries();
    // The wait doubles from 5 s up to 40 s; the next step would be 80 s but is held at 60 s, which
    // the repeated last value confirms.
    for (const qint64 wait : {5000, 10000, 20000, 40000, 60000, 60000}) {
        ASSERT_EQ(manager->phase(), ConnectionPhase::retrying);
        EXPECT_EQ(lastRetryingAt.msecsTo(*manager->failureInfo()->nextRetryAt), wait);
        const int before = client.tryConnectCount;
        // Stops one millisecond short to pin the exact moment at which the wait ends.
        clock.advance(Millis(wait - 1));
        EXPECT_EQ(manager->phase(), ConnectionPhase::retrying);
        clock.advance(1ms);
        EXPECT_EQ(manager->phase(), ConnectionPhase::reconnecting);  // retrying → reconnecting
        EXPECT_EQ(manager->reconnectAttempts(), 1);
        // The phase changes before anything is tried: the new series begins with its own wait of
        // about 1 s, so attempt 1 is scheduled but not yet made.
        EXPECT_EQ(client.tryConnectCount, before);
        // Runs the whole failing series through, so the next round of the loop starts in the
        // retrying phase with the following wait.
        ASSERT_TRUE(untilNext(ConnectionPhase::retrying));
    }
}

TEST_F(ConnectionManagerTest, FifthExhaustedSeriesWithin900sOpensTheCircuitAndTheProbeRetries) {
    // This is cycle 1; the loop adds cycles 2 to 4, one short of opening the circuit.
    failFirstSeries();
    for (int cycle = 2; cycle <= 4; ++cycle) {
        ASSERT_TRUE(untilNext(ConnectionPhase::retrying));  // the auth retry, then a whole series
        EXPECT_EQ(manager->exhaustedCycles(), cycle);
    }
    LogCapture log;
    ASSERT_TRUE(untilNext(ConnectionPhase::circuitBreakerOpen));
    EXPECT_EQ(manager->exhaustedCycles(), 5);
    EXPECT_TRUE(manager->isCircuitOpen());
    EXPECT_TRUE(log.contains("ConnectionManager: CIRCUIT BREAKER OPEN. Scheduling recovery probe."));
    const auto info = manager->failureInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->reason, ConnectionFailureReason::circuitBreakerOpen);
    ASSERT_TRUE(info->nextRetryAt.has_value());
    const qint64 probeIn = clock.now().msecsTo(*info->nextRetryAt);
    EXPECT_GT(probeIn, 0);
    // The probe is due at most five minutes ahead. The exact delay is read from failureInfo() and
    // used below to stop just before it.
    EXPECT_LE(probeIn, 300000);

    // Nothing is attempted while the circuit is open.
    const int calls = client.tryConnectCount;
    clock.advance(Millis(probeIn - 1));
    EXPECT_EQ(client.tryConnectCount, calls);
    clock.advance(1ms);
    EXPECT_TRUE(log.contains("ConnectionManager: Recovery probe firing."));
    EXPECT_EQ(manager->phase(), ConnectionPhase::reconnecting);
    EXPECT_FALSE(manager->isCircuitOpen());
    // The cycles are kept: a probe series that fails again while they are still in the window
    // reopens the circuit at once (here they have partly aged out: cycles from more than 900 s ago
    // do not count).
    ASSERT_TRUE(advanceUntil([&] { return manager->phase() == ConnectionPhase::retrying ||
                                          manager->phase() == ConnectionPhase::circuitBreakerOpen; }));
    // At least the probe series and one earlier cycle still count. Staying below 6 shows that some
    // of the five old ones have dropped out of the window.
    EXPECT_GE(manager->exhaustedCycles(), 2);
    EXPECT_LT(manager->exhaustedCycles(), 6);
}

TEST_F(ConnectionManagerTest, WhoeverHearsAWaitingPhaseAlreadyReadsWhenTheNextAttemptComes) {
    // The failure page counts down from what it reads when the phase is published; a retry time
    // set only after that left it at nothing, so no countdown ever showed.
    failFirstSeries();
    for (int cycle = 2; cycle <= 4; ++cycle) ASSERT_TRUE(untilNext(ConnectionPhase::retrying));
    ASSERT_TRUE(untilNext(ConnectionPhase::circuitBreakerOpen));
    QList<qint64> waits;
    for (qsizetype i = 0; i < phases.size(); ++i) {
        if (phases[i] != ConnectionPhase::retrying && phases[i] != ConnectionPhase::circuitBreakerOpen) continue;
        // phases and toldNextRetryIn are filled together in the fixture's listener, so the same
        // index belongs to the same publication.
        ASSERT_TRUE(toldNextRetryIn[i].has_value()) << "phase #" << i << " was told without its retry time";
        waits << *toldNextRetryIn[i];
    }
    // Four failed series give the doubling waits, and the fifth opens the circuit with its probe
    // five minutes later.
    EXPECT_EQ(waits, (QList<qint64>{5000, 10000, 20000, 40000, 300000}));
}

TEST_F(ConnectionManagerTest, AProbeSeriesFailingWithTheCyclesStillInTheWindowReopensTheCircuit) {
    // Wide enough for all six series: about 6 × 191 s of attempts, 75 s of waits between series
    // and 300 s until the probe make roughly 1,520 s. At 900 s the oldest cycles would have
    // dropped out.
    config.circuitBreakerWindow = 3600s;
    makeManager();
    failFirstSeries();
    ASSERT_TRUE(untilNext(ConnectionPhase::circuitBreakerOpen));
    ASSERT_TRUE(untilNext(ConnectionPhase::reconnecting));  // the probe
    ASSERT_TRUE(untilNext(ConnectionPhase::circuitBreakerOpen));
    // These come from the first four series. The failed probe series is the sixth cycle, already
    // above the threshold, so it goes straight back to an open circuit.
    EXPECT_EQ(phases.count(ConnectionPhase::retrying), 4);  // no retrying step in between
    EXPECT_EQ(manager->exhaustedCycles(), 6);
}

struct StabilityCase {
    Millis connectedFor;
    // Whether both counters, auth retries and exhausted cycles, read 0 after the connection is
    // lost again.
    bool countersCleared;
};

class Stability : public ConnectionManagerTest, public ::testing::WithParamInterface<StabilityCase> {};

// Reaching connected is not enough to forget earlier failures; otherwise a connection that keeps
// dropping after a few seconds would start at the shortest wait each time and never open the
// circuit.
TEST_P(Stability, OnlyAConnectionThatStands120sClearsTheCounters) {
    failFirstSeries();
    ASSERT_EQ(manager->authRetries(), 1);
    ASSERT_EQ(manager->exhaustedCycles(), 1);
    client.defaultOutcome = true;
    ASSERT_TRUE(untilNext(ConnectionPhase::connected));  // the auth retry, then the first attempt
    // Frames have to keep arriving, or the health check would end the connection for silence
    // before the 120 s are over.
    stayConnected(GetParam().connectedFor);
    ASSERT_EQ(manager->phase(), ConnectionPhase::connected);
    client.loseConnection();
    // One failed series left each counter at 1, so 1 means kept and 0 means cleared.
    EXPECT_EQ(manager->authRetries(), GetParam().countersCleared ? 0 : 1);
    EXPECT_EQ(manager->exhaustedCycles(), GetParam().countersCleared ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Stability,
                         ::testing::Values(StabilityCase{60s, false}, StabilityCase{119s, false}, StabilityCase{121s, true}));

TEST_F(ConnectionManagerTest, LossWhileConnectedReconnectsAndReportsTheOutage) {
    connectNow();
    client.setLastMessageAt(clock.now());
    std::optional<Millis> offline;
    bool reconnected = false;
    auto sub = bus.on<WebSocketConnectedEvent>([&](const WebSocketConnectedEvent &e) {
        reconnected = e.isReconnected;
        offline = e.disconnectDuration;
    });
    client.loseConnection();
    EXPECT_EQ(manager->phase(), ConnectionPhase::reconnecting);
    // The first reconnect attempt fails and the second succeeds, which makes the outage span two
    // waits.
    client.outcomes = {false, true};
    clock.advance(10s);
    ASSERT_EQ(manager->phase(), ConnectionPhase::connected);
    pumpEvents();
    EXPECT_TRUE(reconnected);
    ASSERT_TRUE(offline.has_value());
    // Nominally 1 s + 2 s = 3 s; with 25 % either way that is 2.25 s to 3.75 s, so the 10 s
    // advanced above are enough.
    EXPECT_GE(*offline, 2250ms);  // two attempts: ≥ 0.75 s + 1.5 s
    EXPECT_LE(*offline, 3750ms);
}

TEST_F(ConnectionManagerTest, LossReportsDuringAReconnectDoNotStartASecondSeries) {
    connectNow();
    client.loseConnection();
    const qint64 attempts = manager->reconnectAttempts();
    // The client may report the same loss more than once. Each further report has to be ignored
    // while a reconnect is pending, or several series would run side by side.
    client.loseConnection();
    client.loseConnection();
    EXPECT_EQ(manager->reconnectAttempts(), attempts);
    EXPECT_EQ(clock.activeTimerCount() > 0, true);
    client.defaultOutcome = true;
    clock.advance(2s);
    // One attempt within 2 s, as the first wait is 1.25 s at most. A second series would have
    // added its own.
    EXPECT_EQ(client.tryConnectCount, 1);
}

TEST_F(ConnectionManagerTest, FirstConnectFailureIsPassedOnAfterSchedulingAReconnect) {
    // A thrown error, unlike an attempt that merely answers false, reaches the caller of
    // connect(). The manager still goes on reconnecting by itself, so the caller need not try
    // again.
    client.failConnect = [] { throw NetworkException::fromError("Connection refused"); };
    Pending<void> connecting(manager->connect(kUrl, "tok"));
    ASSERT_TRUE(connecting.failed());
    EXPECT_EQ(manager->phase(), ConnectionPhase::reconnecting);
    client.defaultOutcome = true;
    clock.advance(2s);
    EXPECT_EQ(manager->phase(), ConnectionPhase::connected);
}

// --- liveness ------------------------------------------------------------------------------------------

TEST_F(ConnectionManagerTest, HealthCheckForcesAReconnectWhenTheConnectionFallsSilentFor35s) {
    connectNow();
    client.setLastMessageAt(clock.now());
    clock.advance(34s);  // ticks at 17 and 34 s: not stale yet
    EXPECT_EQ(client.closeCount, 0);
    LogCapture log;
    // The 35 s limit is passed between two ticks, so the silence is noticed at the next one.
    // Detection can therefore lag the limit by up to one 17 s interval.
    clock.advance(17s);  // tick at 51 s: 51 s of silence
    EXPECT_EQ(client.closeCount, 1);
    EXPECT_TRUE(log.contains("ConnectionManager: Health check — stale (51s). Force reconnect."));
    EXPECT_EQ(manager->phase(), ConnectionPhase::reconnecting);
    pumpEvents();
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), 1);
}

TEST_F(ConnectionManagerTest, HealthCheckIsHappyWhileFramesKeepComing) {
    connectNow();
    for (int i = 0; i < 20; ++i) {
        client.setLastMessageAt(clock.now());
        // At 25 s between frames the silence stays below the 35 s limit at whatever moment a tick
        // falls, over 500 s in total.
        clock.advance(25s);
    }
    EXPECT_EQ(client.closeCount, 0);
    EXPECT_EQ(manager->phase(), ConnectionPhase::connected);
}

struct EnsureCase {
    Millis silence;
    bool alive;
};

class EnsureConnected : public ConnectionManagerTest, public ::testing::WithParamInterface<EnsureCase> {};

TEST_P(EnsureConnected, AnswersFromTheLastFrameAndForcesAReconnectWhenStale) {
    config.staleConnectionTimeout = 35s;
    connectNow();
    // Dates the last frame back instead of moving the clock, so no health check tick runs and the
    // close can come from ensureConnected() alone.
    client.setLastMessageAt(clock.now().addMSecs(-GetParam().silence.count()));
    EXPECT_EQ(manager->ensureConnected(), GetParam().alive);
    EXPECT_EQ(client.closeCount, GetParam().alive ? 0 : 1);
}

// The limit itself still counts as alive: 35 s of silence passes, 36 s does not.
INSTANTIATE_TEST_SUITE_P(Table, EnsureConnected,
                         ::testing::Values(EnsureCase{0s, true}, EnsureCase{35s, true}, EnsureCase{36s, false}));

TEST_F(ConnectionManagerTest, EnsureConnectedRetriesAFailedConnectionAndTriggersAnIdleOne) {
    failFirstSeries();
    // The answer is about this moment, so it is false even though the call has just started a new
    // series.
    EXPECT_FALSE(manager->ensureConnected());  // retrying → manual retry
    EXPECT_EQ(manager->phase(), ConnectionPhase::reconnecting);
    // The failed series had left this at 1. A manual retry starts over, so the next failure waits
    // 5 s again.
    EXPECT_EQ(manager->authRetries(), 0);
    EXPECT_FALSE(manager->ensureConnected());  // reconnecting: just false
}

TEST_F(ConnectionManagerTest, ForceReconnectDoesNothingUnconfiguredOrWhileConnecting) {
    // No connect() has been made yet, so there is no address to reconnect to.
    manager->forceReconnect();
    EXPECT_EQ(client.closeCount, 0);
    // With an expired token whose refresh is held back, connect() stays suspended and the phase
    // remains connecting for as long as the test needs.
    tokens.holding = true;
    tokens.expired = true;
    Pending<void> connecting(manager->connect(kUrl, "tok"));
    ASSERT_EQ(manager->phase(), ConnectionPhase::connecting);
    manager->forceReconnect();
    EXPECT_EQ(client.closeCount, 0);
    // Lets the suspended connect() go on before the test's objects are destroyed.
    tokens.release();
}

// --- manual retry and sign-out --------------------------------------------------------------------------

TEST_F(ConnectionManagerTest, RetryConnectionResetsEverythingAndTriesWithinAboutOneSecond) {
    failFirstSeries();
    ASSERT_TRUE(untilNext(ConnectionPhase::circuitBreakerOpen));
    LogCapture log;
    manager->retryConnection();
    EXPECT_TRUE(log.contains("ConnectionManager: Circuit breaker reset."));
    EXPECT_FALSE(manager->isCircuitOpen());
    EXPECT_EQ(manager->exhaustedCycles(), 0);
    EXPECT_EQ(manager->authRetries(), 0);
    // The old reason goes too, so a listener does not go on showing a failure and countdown that
    // no longer apply.
    EXPECT_FALSE(manager->failureInfo().has_value());
    const int calls = client.tryConnectCount;
    client.defaultOutcome = true;
    // The longest possible first wait: 1 s plus 25 %.
    clock.advance(1250ms);
    EXPECT_EQ(client.tryConnectCount, calls + 1);
    EXPECT_EQ(manager->phase(), ConnectionPhase::connected);
}

TEST_F(ConnectionManagerTest, DisconnectCancelsAPendingReconnectAndNothingReconnects) {
    connectNow();
    client.loseConnection();
    ASSERT_EQ(manager->phase(), ConnectionPhase::reconnecting);
    runTask(manager->disconnect());
    EXPECT_EQ(manager->phase(), ConnectionPhase::disconnected);
    EXPECT_EQ(client.disconnectCount, 1);
    // With the callback removed, a loss reported late by the client cannot start a new series
    // after sign-out.
    EXPECT_FALSE(static_cast<bool>(client.connectionLostCallback()));
    client.defaultOutcome = true;
    clock.advance(1000s);
    EXPECT_EQ(client.tryConnectCount, 0);
    // Covers every timer on the clock, so neither the pending reconnect nor the health check
    // survives the disconnect.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    manager->retryConnection();  // unconfigured: nothing
    manager->forceReconnect();
    clock.advance(10s);
    EXPECT_EQ(client.tryConnectCount, 0);
}

TEST_F(ConnectionManagerTest, DisconnectWhileTheExhaustionIsDiagnosedWins) {
    // Holds back the answer to why the series failed, which leaves the manager suspended in the
    // middle of handling the exhaustion.
    checker.holding = true;
    client.defaultOutcome = false;
    Pending<void> connecting(manager->connect(kUrl, "tok"));
    ASSERT_TRUE(advanceUntil([&] { return checker.calls == 1; }));
    runTask(manager->disconnect());
    // The diagnosis arrives after the disconnect. It has to be dropped, or the resumed code would
    // publish a failure and schedule a retry for a signed-out user.
    checker.release(ConnectionFailureReason::noInternet);
    EXPECT_EQ(manager->phase(), ConnectionPhase::disconnected);
    EXPECT_FALSE(manager->failureInfo().has_value());
}

// --- waitUntilConnected -------------------------------------------------------------------------------

TEST_F(ConnectionManagerTest, WaitUntilConnectedAnswers) {
    // Before any connect: false at once.
    Pending<bool> idle(manager->waitUntilConnected(10s));
    ASSERT_TRUE(idle.done());
    EXPECT_FALSE(idle.value());

    client.defaultOutcome = false;
    Pending<void> connecting(manager->connect(kUrl, "tok"));
    Pending<bool> waiting(manager->waitUntilConnected(10s));
    // The first attempt has failed, but a reconnect is scheduled, so the wait goes on instead of
    // answering false.
    EXPECT_FALSE(waiting.done());
    client.defaultOutcome = true;
    clock.advance(2s);
    ASSERT_TRUE(waiting.done());
    EXPECT_TRUE(waiting.value());

    // Already connected, so the answer is there without moving the clock.
    Pending<bool> now(manager->waitUntilConnected(10s));
    EXPECT_TRUE(now.value());
}

TEST_F(ConnectionManagerTest, WaitUntilConnectedTimesOutAfterItsLimit) {
    client.defaultOutcome = false;
    Pending<void> connecting(manager->connect(kUrl, "tok"));
    Pending<bool> waiting(manager->waitUntilConnected(10s));
    clock.advance(9999ms);
    EXPECT_FALSE(waiting.done());
    clock.advance(1ms);
    ASSERT_TRUE(waiting.done());
    EXPECT_FALSE(waiting.value());
}

TEST_F(ConnectionManagerTest, WaitersGetFalseWhenTheCircuitOpensButANewCallWaitsTheFullLimit) {
    failFirstSeries();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(untilNext(ConnectionPhase::retrying));
    ASSERT_EQ(manager->exhaustedCycles(), 4);
    // Far longer than the 40 s wait and the series of about 191 s that follow, so the false below
    // comes from the opening circuit and not from the time limit.
    Pending<bool> waiting(manager->waitUntilConnected(1000s));
    EXPECT_FALSE(waiting.done());  // retrying keeps the wait going
    ASSERT_TRUE(untilNext(ConnectionPhase::circuitBreakerOpen));
    ASSERT_TRUE(waiting.done());
    EXPECT_FALSE(waiting.value());

    // The opening answers those already waiting, while the open state does not turn new callers
    // away. The probe is 300 s off, so this wait runs to its limit.
    Pending<bool> late(manager->waitUntilConnected(10s));
    clock.advance(9s);
    EXPECT_FALSE(late.done());
    clock.advance(1s);
    ASSERT_TRUE(late.done());
    EXPECT_FALSE(late.value());
}

TEST_F(ConnectionManagerTest, WaitersGetFalseOnDisconnect) {
    client.defaultOutcome = false;
    Pending<void> connecting(manager->connect(kUrl, "tok"));
    Pending<bool> waiting(manager->waitUntilConnected(10s));
    runTask(manager->disconnect());
    // Done without moving the clock: the disconnect itself answers the waiters rather than leaving
    // them to their 10 s limit.
    ASSERT_TRUE(waiting.done());
    EXPECT_FALSE(waiting.value());
    Pending<bool> after(manager->waitUntilConnected(10s));
    ASSERT_TRUE(after.done());
    EXPECT_FALSE(after.value());
}

// --- connectivity --------------------------------------------------------------------------------------

using Kinds = QList<ConnectionKind>;
const Kinds kWifi{ConnectionKind::wifi};
const Kinds kWifiEthernet{ConnectionKind::wifi, ConnectionKind::ethernet};
const Kinds kEthernet{ConnectionKind::ethernet};
const Kinds kOffline{ConnectionKind::none};

struct ConnectivityCase {
    const char *name;
    // Each wait counts from the report before it, so {0s, …}, {1s, …}, {500ms, …} means reports at
    // 0, 1 and 1.5 s.
    std::vector<std::pair<Millis, Kinds>> reports;  // wait, then report
    Millis settle;                                  // wait after the last report
    int forcedReconnects;                           // closeConnection calls seen
};

class Connectivity : public ConnectionManagerTest, public ::testing::WithParamInterface<ConnectivityCase> {};

TEST_P(Connectivity, ReconnectsOnlyWhenTheNetworkReallyChanged) {
    const auto &c = GetParam();
    connectNow();
    client.defaultOutcome = true;
    for (const auto &[wait, kinds] : c.reports) {
        clock.advance(wait);
        // Keeps the connection fresh, so that a close seen here is due to the network reports and
        // not to the health check.
        client.setLastMessageAt(clock.now());
        monitor.report(kinds);
    }
    clock.advance(c.settle);
    EXPECT_EQ(client.closeCount, c.forcedReconnects) << c.name;
}

// Worked through for the quick succession: wifi and ethernet at 0 s, then changes at 1, 1.5 and 2
// s. Each change restarts the 2 s debounce, which ends at 4 s and compares wifi with the first
// set. Ethernet is missing, so one reconnect is forced, inside the 3 s settle time that lasts
// until 5 s.
INSTANTIATE_TEST_SUITE_P(
    Table, Connectivity,
    ::testing::Values(
        ConnectivityCase{"the first online report after start never forces", {{0s, kEthernet}}, 10s, 0},
        ConnectivityCase{"a kind added while connected forces nothing", {{0s, kWifi}, {1s, kWifiEthernet}}, 10s, 0},
        ConnectivityCase{"a kind removed forces one reconnect after 2 s", {{0s, kWifiEthernet}, {1s, kWifi}}, 3s, 1},
        ConnectivityCase{"offline and back with the same kinds within 2 s closes nothing",
                         {{0s, kWifi}, {1s, kOffline}, {1500ms, kWifi}}, 10s, 0},
        ConnectivityCase{"reports in quick succession are debounced into one",
                         {{0s, kWifiEthernet}, {1s, kWifi}, {500ms, kEthernet}, {500ms, kWifi}}, 3s, 1},
        ConnectivityCase{"an empty report counts as offline", {{0s, kWifi}, {1s, Kinds{}}}, 3s, 1}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

TEST_F(ConnectionManagerTest, ConfirmedOfflineClosesWithoutSchedulingUntilTheNetworkReturns) {
    connectNow();
    monitor.report(kWifi);
    // Offline has to last for the full 2 s before the connection is closed, so a short dropout
    // costs nothing.
    monitor.report(kOffline);
    clock.advance(1999ms);
    EXPECT_EQ(client.closeCount, 0);
    clock.advance(1ms);
    EXPECT_EQ(client.closeCount, 1);
    // The phase says reconnecting although no attempt is scheduled; it is the next online report
    // that starts one.
    EXPECT_EQ(manager->phase(), ConnectionPhase::reconnecting);
    pumpEvents();
    EXPECT_EQ(events.count("WebSocketDisconnectedEvent"), 1);
    client.defaultOutcome = true;
    // Attempts would succeed by now, so staying at zero shows that none was made, not that they
    // failed.
    clock.advance(600s);
    EXPECT_EQ(client.tryConnectCount, 0);  // nothing scheduled while offline

    monitor.report(kWifi);
    clock.advance(2s);  // debounce, then forceReconnect schedules attempt 1
    // Covers the wait before attempt 1, at most 1.25 s.
    clock.advance(2s);
    EXPECT_EQ(client.tryConnectCount, 1);
    EXPECT_EQ(manager->phase(), ConnectionPhase::connected);
}

} // namespace
