/*
 * Drives the start gate's model without QML, with fake session and space sources, a real event bus
 * and a real navigator. State enters through the fakes or a bus event, the gate reacts in a later
 * event loop turn, and the outcome is read from its page number or the navigator's page names.
 * Tests therefore prepare the fakes, call open(), change state and pump events before checking a
 * deferred result. The service locator is shared by the whole process, so each test fills it and
 * empties it again.
 */
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "domain/events/space_events.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/app_initializer_model.h"
#include "support/async_helpers.h"
#include "support/fake_start_sources.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

constexpr int kLoading = 0, kError = 1, kMain = 2;

class AppInitializerTest : public ::testing::Test {
protected:
    // The model is constructed without arguments, so its sources are put in the locator before
    // open() builds it. Registering the page names lets the navigator move between them without
    // loading real QML.
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<SessionStateSource>(session);
        locator.registerSingleton<SpaceListSource>(spaces);
        locator.registerSingleton<EventBus>(bus);
        for (const char *page : {"/welcome", "AppInitializer", "ConnectionFailureScreen", "RegistrationFlowScreen"})
            navigator->registerPage(page, QUrl("qrc:/page.qml"));
        locator.registerSingleton<Navigator>(navigator);
        session->sessionState = SessionState::Authenticated;
    }
    void TearDown() override {
        // The gate is destroyed while the locator still holds its services; the reset then keeps
        // this test's fakes from reaching the next one.
        gate.reset();
        ServiceLocator::instance().reset();
    }
    void open() {
        // Repeats by hand what the QML engine does: the page is shown, the model is created, its
        // properties are set, and componentComplete() comes last. The id from replaceAll() ties
        // the gate to that navigator entry, so it has to be set before the gate starts.
        pageId = navigator->replaceAll("AppInitializer");
        gate = std::make_unique<AppInitializerModel>();
        gate->setProperty("pageId", pageId);
        gate->componentComplete();
    }
    std::shared_ptr<FakeSessionStateSource> session = std::make_shared<FakeSessionStateSource>();
    std::shared_ptr<FakeSpaceListSource> spaces = std::make_shared<FakeSpaceListSource>();
    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    std::shared_ptr<Navigator> navigator = std::make_shared<Navigator>(nullptr);
    std::unique_ptr<AppInitializerModel> gate;
    int pageId = 0;
};

TEST_F(AppInitializerTest, SpacesThatArrivedBeforeTheGateShowTheMainScreenAfterOneFrame) {
    spaces->ids = {"s1", "s2"};
    open();
    // Even with both spaces present, the gate still shows loading right after opening; the main
    // page appears once events have been pumped.
    EXPECT_EQ(gate->page(), kLoading);
    EXPECT_EQ(gate->message(), "Loading...");
    pumpEvents();
    EXPECT_TRUE(session->spacesLoaded());
    EXPECT_EQ(gate->page(), kMain);
}

TEST_F(AppInitializerTest, AnEmptyListIsRequestedOnceAndAnEmptyAnswerStillShowsTheMainScreen) {
    open();
    pumpEvents();
    EXPECT_EQ(spaces->loadCount, 1);
    // Announces a change while the list is still empty, which must not trigger a second request.
    spaces->notify();
    pumpEvents();
    EXPECT_EQ(spaces->loadCount, 1) << "asked once while empty";
    // The event tells "loaded, but there are none" apart from "not loaded yet"; the list itself is
    // empty in both cases.
    bus->emit(SpacesLoadedEvent({}));
    pumpEvents();
    EXPECT_EQ(gate->page(), kMain);
}

TEST_F(AppInitializerTest, AFailedLoadShowsTheMappedErrorAndRetryAsksAgain) {
    spaces->error = "Gateway Timeout";
    open();
    // The error is already set when the gate opens, so it shows without any pumping.
    EXPECT_EQ(gate->page(), kError);
    EXPECT_EQ(gate->message(), "Server error while loading spaces. Please try again later.");
    gate->retry();
    pumpEvents();
    // The count covers the whole test: opening on an existing error and then retrying make one
    // request in total.
    EXPECT_EQ(spaces->loadCount, 1);
}

TEST_F(AppInitializerTest, SignOutReturnsToTheWelcomeScreen) {
    // Emptying the user's state is the sign-out's own work (the session scope), not the gate's.
    spaces->ids = {"s1"};
    spaces->current = "s1";
    open();
    pumpEvents();
    session->set(SessionState::Unauthenticated);
    pumpEvents();
    EXPECT_EQ(navigator->pageNames(), QStringList{"/welcome"});
}

TEST_F(AppInitializerTest, ConnectionFailureGoesToItsScreen) {
    open();
    session->set(SessionState::ConnectionFailure);
    pumpEvents();
    EXPECT_EQ(navigator->pageNames(), QStringList{"ConnectionFailureScreen"});
}

TEST_F(AppInitializerTest, AnUnverifiedNewUserGoesToRegistrationEvenWhenSpacesArrive) {
    session->waitsForVerificationFlag = true;
    spaces->ids = {"s1"};
    open();
    // Spaces are both present and announced, yet the verification flag wins: they are not marked
    // as loaded and the main screen isn't reached.
    bus->emit(SpacesLoadedEvent({}));
    pumpEvents();
    EXPECT_FALSE(session->spacesLoaded());
    EXPECT_EQ(navigator->pageNames(), QStringList{"RegistrationFlowScreen"});
}

TEST_F(AppInitializerTest, PendingInvitationsAreWaitedForAfterTheFirstFrame) {
    session->pendingInvitations = true;
    spaces->ids = {"s1"};
    open();
    pumpEvents();
    EXPECT_EQ(session->activationWaits, 1);
    EXPECT_FALSE(session->isWaitingForInvitationActivation()) << "cleared once the wait is over";
}

TEST_F(AppInitializerTest, AGateNoLongerShownDoesNothing) {
    open();
    // The gate object stays alive and still shares the session, but its pageId no longer names the
    // shown page. Without that check the failure below would pull the user off the welcome screen.
    navigator->replaceAll("/welcome");
    session->set(SessionState::ConnectionFailure);
    pumpEvents();
    EXPECT_EQ(navigator->pageNames(), QStringList{"/welcome"});
}

TEST_F(AppInitializerTest, TheFrameRoutesToWhereTheLatestStatePoints) {
    open();
    pumpEvents();
    // Signed out, then the connection failed, both before the next frame: one navigation, to the
    // failure screen.
    session->set(SessionState::Unauthenticated);
    session->set(SessionState::ConnectionFailure);
    pumpEvents();
    EXPECT_EQ(navigator->pageNames(), QStringList{"ConnectionFailureScreen"});

    // A failure that heals before the frame leaves the gate where it is.
    pageId = navigator->replaceAll("AppInitializer");
    // Assigning the new model destroys the first gate, so the steps below have a single listener.
    gate = std::make_unique<AppInitializerModel>();
    gate->setProperty("pageId", pageId);
    // Written straight to the field, not through set(), so the new gate starts from a signed-in
    // session without an extra notification.
    session->sessionState = SessionState::Authenticated;
    gate->componentComplete();
    pumpEvents();
    session->set(SessionState::ConnectionFailure);
    session->set(SessionState::Authenticated);
    pumpEvents();
    EXPECT_EQ(navigator->pageNames(), QStringList{"AppInitializer"});
}

} // namespace
