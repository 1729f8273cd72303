/*
 * Drives the provider behind the connection banner with events published on a bus and a clock
 * moved by hand, then checks what the banner would show at that moment. Reconnection, success,
 * loss and exhaustion each arrive as an event, and the clock steps decide whether a strip is due.
 * A signal spy counts change notifications separately, because some state changes must stay
 * silent. Where the exact delay matters, a test checks one millisecond before the limit and again
 * on it.
 */
#include "domain/events/connection_events.h"
#include "presentation/providers/connection_status_provider.h"
#include "support/async_helpers.h"
#include "support/manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The provider is built from the bus, the clock and a callback that touches the retry counter, so
// those members must stay declared above it; the spy needs the provider and comes last.
struct ConnectionStatusTest : ::testing::Test {
    ManualClock clock;
    EventBus bus;
    int retries = 0;
    ConnectionStatusProvider status{bus, clock, [this] { ++retries; }};
    QSignalSpy notifications{&status, &ConnectionStatusProvider::changed};

    template <typename E>
    void publish(E event) {
        bus.emit(std::move(event));
        pumpEvents();
    }
    void reconnecting(qint64 attempt) { publish(WebSocketReconnectingEvent(attempt, 10)); }
    // The true flag marks a reconnection; with false the same event shows no success strip.
    void reconnected() { publish(WebSocketConnectedEvent(true, 5s)); }

    // What the banner shows right now.
    QString shown() const { return status.bannerKind() + ":" + status.bannerText(); }
};

TEST_F(ConnectionStatusTest, StartsHiddenAndDisconnected) {
    EXPECT_EQ(status.info().state, ConnectionState::disconnected);
    EXPECT_EQ(status.info().reconnectAttempts, 0);
    EXPECT_FALSE(status.bannerVisible());
    EXPECT_EQ(status.bannerId(), "connection_banner_hidden");
}

TEST_F(ConnectionStatusTest, AReconnectionWithinOneAndAHalfSecondsShowsNothing) {
    reconnecting(1);
    clock.advance(1s);
    reconnected();
    EXPECT_FALSE(status.bannerVisible());
    // Runs past the 1.5 s mark of the attempt, so a delay timer left running after the connection
    // would show itself here.
    clock.advance(5s);
    EXPECT_FALSE(status.bannerVisible());
    EXPECT_EQ(status.info().state, ConnectionState::connected);
    // Connected at 1 s and now at 6 s, hence the five seconds back.
    EXPECT_EQ(status.info().lastConnectedAt, clock.now().addSecs(-5));
}

TEST_F(ConnectionStatusTest, ALongReconnectShowsTheStripThenSuccessForOneSecond) {
    reconnecting(1);
    EXPECT_EQ(notifications.size(), 0);  // the event itself never notifies
    clock.advance(1499ms);
    EXPECT_FALSE(status.bannerVisible());
    clock.advance(1ms);
    EXPECT_EQ(shown(), "reconnecting:Подключение...");
    EXPECT_EQ(status.bannerColor(), "#FAA61A");
    EXPECT_EQ(status.reconnectAttempts(), 1);

    reconnected();
    EXPECT_EQ(shown(), "ok:Подключено");
    EXPECT_EQ(status.bannerId(), "connection_banner_ok");
    EXPECT_EQ(status.bannerColor(), "#57F287");
    EXPECT_EQ(status.reconnectAttempts(), 0);
    clock.advance(999ms);
    EXPECT_TRUE(status.bannerVisible());
    clock.advance(1ms);
    EXPECT_FALSE(status.bannerVisible());
}

TEST_F(ConnectionStatusTest, SeveralAttemptsKeepOneStripWithoutRestartingTheDelay) {
    reconnecting(1);
    clock.advance(1500ms);
    ASSERT_TRUE(status.isReconnectingVisible());
    const int before = notifications.size();
    reconnecting(2);
    reconnecting(3);
    EXPECT_EQ(notifications.size(), before);
    EXPECT_TRUE(status.isReconnectingVisible());
    EXPECT_EQ(status.reconnectAttempts(), 3);
    EXPECT_EQ(clock.activeTimerCount(), 0);  // no delay timer restarted
}

TEST_F(ConnectionStatusTest, ExhaustedSwitchesStraightToTheErrorAndRetryHidesItUntilTheNextLongAttempt) {
    reconnecting(1);
    clock.advance(2s);
    publish(WebSocketReconnectExhaustedEvent());
    EXPECT_EQ(shown(), "error:Ошибка подключения");
    EXPECT_EQ(status.bannerColor(), "#ED4245");

    status.retry();
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(status.bannerVisible());
    // Set by the retry itself, before any new attempt event arrives.
    EXPECT_EQ(status.info().state, ConnectionState::reconnecting);
    reconnecting(1);
    clock.advance(1500ms);
    EXPECT_EQ(shown(), "reconnecting:Подключение...");
}

TEST_F(ConnectionStatusTest, RetryOutsideTheErrorStateDoesNothing) {
    // Ignored while disconnected and again while an attempt is under way: the callback belongs to
    // the error state.
    status.retry();
    reconnecting(1);
    status.retry();
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(notifications.size(), 0);
}

TEST_F(ConnectionStatusTest, AFirstConnectionNeverShowsConnected) {
    reconnecting(1);
    clock.advance(2s);
    publish(WebSocketConnectedEvent(false));
    EXPECT_FALSE(status.bannerVisible());
    EXPECT_FALSE(status.isReconnected());
}

TEST_F(ConnectionStatusTest, ALossHidesTheBannerAndRecordsTheTime) {
    reconnecting(1);
    clock.advance(2s);
    publish(WebSocketDisconnectedEvent());
    EXPECT_FALSE(status.bannerVisible());
    EXPECT_EQ(status.info().state, ConnectionState::disconnected);
    EXPECT_EQ(status.info().lastDisconnectedAt, clock.now());
    EXPECT_EQ(status.bannerText(), "Нет соединения");
    // No timer is left that could bring a strip back after the loss.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(ConnectionStatusTest, ANewAttemptDuringTheSuccessStripClearsItsFlagWithoutNotifying) {
    reconnecting(1);
    clock.advance(2s);
    reconnected();
    const int before = notifications.size();
    reconnecting(1);
    EXPECT_EQ(notifications.size(), before);  // the view keeps showing "Подключено" …
    EXPECT_FALSE(status.isReconnected());
    clock.advance(1500ms);                   // … until the strip of the new attempt
    EXPECT_EQ(shown(), "reconnecting:Подключение...");
}

TEST_F(ConnectionStatusTest, DisposeStopsEverything) {
    reconnecting(1);
    // Disposed with the 1.5 s delay still pending: the 5 s step checks that the timer is gone, and
    // the later event that the subscription is.
    status.dispose();
    clock.advance(5s);
    publish(WebSocketReconnectExhaustedEvent());
    EXPECT_FALSE(status.bannerVisible());
    EXPECT_EQ(notifications.size(), 0);
}

} // namespace
