/*
 * Tests the connection failure page's model with a hand-moved clock and a fake session, so
 * countdowns run without real waiting. The model takes the next retry time and the failure reason
 * from the session, counts whole seconds on the clock's timers, and hands navigation to a later
 * event loop turn. Countdown checks can therefore follow clock->advance() directly, while
 * navigation checks need pumpEvents() first.
 */
#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/connection_failure_model.h"
#include "support/async_helpers.h"
#include "support/fake_start_sources.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class ConnectionFailureScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<Clock>(clock);
        locator.registerSingleton<SessionStateSource>(session);
        navigator->registerPage("ConnectionFailureScreen", QUrl("qrc:/x.qml"));
        navigator->registerPage("AppInitializer", QUrl("qrc:/y.qml"));
        locator.registerSingleton<Navigator>(navigator);
        session->sessionState = SessionState::ConnectionFailure;
    }
    void TearDown() override {
        // The model goes first, while the clock and session it uses are still registered.
        model.reset();
        ServiceLocator::instance().reset();
    }
    void open() {
        pageId = navigator->replaceAll("ConnectionFailureScreen");
        model = std::make_unique<ConnectionFailureModel>();
        // The page id has to be in place before componentComplete() starts the model, as it would
        // be when QML creates it.
        model->setProperty("pageId", pageId);
        model->componentComplete();
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeSessionStateSource> session = std::make_shared<FakeSessionStateSource>();
    std::shared_ptr<Navigator> navigator = std::make_shared<Navigator>(nullptr);
    std::unique_ptr<ConnectionFailureModel> model;
    int pageId = 0;
};

TEST_F(ConnectionFailureScreenTest, CountsDownToTheAutomaticRetryAndThenStops) {
    // Part seconds are dropped: 4.6 s shows 4, and 3.6 s shows 3. After four seconds 0.6 s
    // remains, which shows 0 and ends the timer although the retry time itself hasn't come yet.
    session->nextRetry = clock->now().addMSecs(4600);
    open();
    EXPECT_EQ(model->secondsRemaining(), 4);
    clock->advance(1s);
    EXPECT_EQ(model->secondsRemaining(), 3);
    clock->advance(3s);
    EXPECT_EQ(model->secondsRemaining(), 0);
    EXPECT_EQ(clock->activeTimerCount(), 0) << "the countdown stops once it reaches zero";
}

TEST_F(ConnectionFailureScreenTest, ANewFailureRestartsTheCountdownWithItsNextRetry) {
    session->nextRetry = clock->now().addSecs(2);
    open();
    clock->advance(2s);
    EXPECT_EQ(model->secondsRemaining(), 0);
    session->nextRetry = clock->now().addSecs(10);
    // The state is the same as before, so the model must react to the notification itself and not
    // just to a change of state; otherwise the finished countdown would stay at 0.
    session->set(SessionState::ConnectionFailure);
    EXPECT_EQ(model->secondsRemaining(), 10);
}

TEST_F(ConnectionFailureScreenTest, ShowsTheDiagnosedReasonAndRetriesOnRequest) {
    session->failureReason = ConnectionFailureReason::noInternet;
    open();
    EXPECT_TRUE(model->noInternet());
    session->failureReason = ConnectionFailureReason::serverUnavailable;
    // The reason changes while the state does not, so the fake has to announce it by hand.
    session->notify();
    EXPECT_FALSE(model->noInternet());
    model->retry();
    EXPECT_EQ(session->retryCount, 1);
    session->set(SessionState::Checking);
    EXPECT_TRUE(model->checking());
}

TEST_F(ConnectionFailureScreenTest, LeavesForTheGateWhenTheSessionResumesOrEnds) {
    for (const SessionState end : {SessionState::Authenticated, SessionState::Unauthenticated}) {
        session->sessionState = SessionState::ConnectionFailure;
        // Thirty seconds keep the countdown running when the session changes, so zero timers
        // afterwards means that the model stopped it, not that it ran out.
        session->nextRetry = clock->now().addSecs(30);
        // Each pass shows a fresh page and replaces the model, so the second ending isn't affected
        // by the first one's navigation.
        open();
        session->set(end);
        EXPECT_EQ(clock->activeTimerCount(), 0);
        EXPECT_EQ(navigator->currentPage(), "ConnectionFailureScreen") << "navigation waits for the frame";
        pumpEvents();
        EXPECT_EQ(navigator->currentPage(), "AppInitializer");
        EXPECT_EQ(session->retryCount, 0) << "never retries or signs out by itself";
    }
}

} // namespace
