#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/presence_repository_impl.h"
#include "domain/use_cases/presence/get_multiple_presences_use_case.h"
#include "domain/use_cases/presence/set_focus_state_use_case.h"
#include "domain/use_cases/presence/update_last_seen_use_case.h"
#include "presentation/providers/conversation_info_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/screens/main_screen_model.h"
#include "presentation/providers/messages_fixture.h"
#include "support/async_helpers.h"
#include "support/conversations_fixture.h"
#include "support/fake_connection_manager.h"
#include "support/fake_start_sources.h"
#include "support/fake_websocket_client.h"
#include "support/frame_decoders.h"
#include "support/manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class MainScreenLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<SessionStateSource>(session);
        locator.registerSingleton<SpaceListSource>(spaces);
        session->sessionState = SessionState::Authenticated;
    }
    void TearDown() override { ServiceLocator::instance().reset(); }
    std::unique_ptr<MainScreenModel> openScreen() {
        auto model = std::make_unique<MainScreenModel>();
        model->componentComplete();
        return model;
    }

    std::shared_ptr<FakeSessionStateSource> session = std::make_shared<FakeSessionStateSource>();
    std::shared_ptr<FakeSpaceListSource> spaces = std::make_shared<FakeSpaceListSource>();
};

TEST_F(MainScreenLifecycleTest, BackInFrontChecksTheConnectionAndRetriesAFailedSessionAtOnce) {
    auto connection = std::make_shared<FakeConnectionManager>();
    ServiceLocator::instance().registerSingleton<ConnectionManager>(connection);
    auto screen = openScreen();

    for (Qt::ApplicationState away : {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended})
        screen->applicationStateChanged(away);
    EXPECT_EQ(connection->ensureConnectedCalls, 0) << "leaving the foreground checks nothing";

    screen->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(connection->ensureConnectedCalls, 1);
    EXPECT_EQ(session->retryCount, 0) << "a working session is left alone";

    session->sessionState = SessionState::ConnectionFailure;
    screen->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(connection->ensureConnectedCalls, 2);
    EXPECT_EQ(session->retryCount, 1);
}

TEST_F(MainScreenLifecycleTest, WithoutAConnectionManagerTheFailedSessionStillRetries) {
    auto screen = openScreen();
    session->sessionState = SessionState::ConnectionFailure;
    screen->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(session->retryCount, 1);
}

TEST_F(MainScreenLifecycleTest, TheFirstSpacePageStaysWhileItStillUploadsThePicture) {
    auto screen = openScreen();
    ASSERT_EQ(screen->content(), MainScreenModel::CreateFirstSpace);

    // The page creates the space; the list already holds it while the picture is still on its way.
    screen->setFirstSpaceBusy(true);
    spaces->ids = {"s1"};
    spaces->current = "s1";
    spaces->notify();
    EXPECT_EQ(screen->content(), MainScreenModel::CreateFirstSpace);
    spaces->loading = true;
    spaces->notify();
    EXPECT_EQ(screen->content(), MainScreenModel::CreateFirstSpace);
    spaces->loading = false;

    screen->setFirstSpaceBusy(false);
    EXPECT_EQ(screen->content(), MainScreenModel::Frame);

    // Busy again (a stale flag) does not bring the page back over the frame.
    screen->setFirstSpaceBusy(true);
    EXPECT_EQ(screen->content(), MainScreenModel::Frame);

    // Signed out: no page is kept.
    screen->setFirstSpaceBusy(false);
    spaces->ids.clear();
    spaces->current.reset();
    spaces->notify();
    screen->setFirstSpaceBusy(true);
    session->set(SessionState::Unauthenticated);
    EXPECT_EQ(screen->content(), MainScreenModel::Progress);
}

} // namespace

// Each of the frame's groups is told only when its value changes: a resize moves the width on
// every step but flips the layout once, and list changes that keep the content tell nothing.
TEST_F(MainScreenLifecycleTest, ResizesAndListChangesTellOnlyWhatChanged) {
    spaces->ids = {"s1"};
    spaces->current = "s1";
    auto screen = openScreen();
    ASSERT_EQ(screen->content(), MainScreenModel::Frame);
    QSignalSpy content(screen.get(), &MainScreenModel::contentChanged);
    QSignalSpy width(screen.get(), &MainScreenModel::windowWidthChanged);
    QSignalSpy narrow(screen.get(), &MainScreenModel::narrowChanged);
    QSignalSpy panel(screen.get(), &MainScreenModel::rightPanelChanged);

    screen->setWindowWidth(1280);
    narrow.clear();
    width.clear();
    for (double w = 1270; w >= 1000; w -= 10) screen->setWindowWidth(w);
    EXPECT_EQ(width.size(), 28);
    EXPECT_EQ(narrow.size(), 0);
    for (double w = 990; w >= 600; w -= 10) screen->setWindowWidth(w);
    EXPECT_EQ(narrow.size(), 1);

    screen->setWindowWidth(1280);
    panel.clear();
    screen->setHasRightPanelContent(true);
    EXPECT_EQ(panel.size(), 1);
    screen->dragRightPanel(-20);
    EXPECT_EQ(panel.size(), 2);

    spaces->ids = {"s1", "s2", "s3"};
    spaces->notify();
    EXPECT_EQ(content.size(), 0);
    spaces->ids.clear();
    spaces->current.reset();
    spaces->notify();
    EXPECT_EQ(content.size(), 1);
    EXPECT_EQ(screen->content(), MainScreenModel::CreateFirstSpace);
}

// The window's focus reaches the service as "user.focus.set": gained once the screen is up (after
// the focus has lasted a moment), lost at once when the window goes to the background.
TEST_F(MainScreenLifecycleTest, TheWindowsFocusIsReportedToPresence) {
    ManualClock clock;
    EventBus bus;
    ApiConfig config;
    ApiLogger logger;
    FakeWebSocketClient client;
    FrameDecoders frames{client};
    PresenceRepositoryImpl repository{client, config, logger};
    GetMultiplePresencesUseCase getPresences{repository};
    SetFocusStateUseCase setFocus{repository};
    UpdateLastSeenUseCase updateLastSeen{repository};
    auto presence = std::make_shared<PresenceProvider>(bus, getPresences, setFocus, updateLastSeen, frames.presence, clock);
    ServiceLocator::instance().registerSingleton<PresenceProvider>(presence);
    const auto sent = [&] {
        QList<bool> out;
        for (const auto &r : client.requestsOf("user.focus.set")) out << r.payload->value("focused").toBool();
        return out;
    };

    spaces->ids = {"s1"};
    spaces->current = "s1";
    auto screen = openScreen();
    pumpEvents();  // the first frame
    clock.advance(3s);
    pumpEvents();
    EXPECT_EQ(sent(), QList<bool>{true});

    screen->applicationStateChanged(Qt::ApplicationInactive);
    pumpEvents();
    EXPECT_EQ(sent(), (QList<bool>{true, false}));

    screen->applicationStateChanged(Qt::ApplicationActive);
    clock.advance(3s);
    pumpEvents();
    EXPECT_EQ(sent(), (QList<bool>{true, false, true}));

    screen->applicationStateChanged(Qt::ApplicationHidden);
    pumpEvents();
    EXPECT_EQ(sent(), (QList<bool>{true, false, true, false}));
    screen.reset();
    ServiceLocator::instance().reset();
}

// The frame loads the conversations of the space it shows, once per space: a list holder that is
// loading is left to finish, and it is asked again when it is done on another space.
TEST_F(MainScreenLifecycleTest, TheFrameLoadsTheCurrentSpacesConversationsOncePerSpace) {
    ConversationsFixture conversations;
    conversations.serveLists({conversationJson("c1")});
    ServiceLocator::instance().registerSingleton<ConversationsProvider>(
        std::shared_ptr<ConversationsProvider>(std::shared_ptr<void>(), &conversations.provider));
    spaces->ids = {"s1", "s2"};
    spaces->current = "s1";
    auto screen = openScreen();
    pumpEvents();
    EXPECT_EQ(conversations.client.requestsOf("conversation.list").size(), 1);
    EXPECT_EQ(conversations.provider.currentSpaceId(), "s1");

    spaces->notify();
    pumpEvents();
    EXPECT_EQ(conversations.client.requestsOf("conversation.list").size(), 1) << "the space's lists are held already";

    conversations.connection.holding = true;
    spaces->current = "s2";
    spaces->notify();
    pumpEvents();
    ASSERT_TRUE(conversations.provider.isLoading());
    spaces->current = "s1";
    spaces->notify();
    EXPECT_EQ(conversations.provider.currentSpaceId(), "s2") << "a running load is not overtaken by the frame";

    conversations.connection.holding = false;
    conversations.connection.settle(true);
    pumpEvents();
    EXPECT_EQ(conversations.provider.currentSpaceId(), "s1") << "once it is done, the frame's space is loaded";
    EXPECT_EQ(conversations.client.requestsOf("conversation.list").size(), 3);
    screen.reset();
    ServiceLocator::instance().reset();
}

// Selecting another conversation closes the panels of the one left: the information panel, and an
// open thread unless it belongs to the conversation now selected.
TEST_F(MainScreenLifecycleTest, AnotherSelectionClosesThePanelsOfTheConversationLeft) {
    ConversationsFixture conversations;
    conversations.serveLists({conversationJson("c1"), conversationJson("c2"), conversationJson("c3")});
    auto &locator = ServiceLocator::instance();
    locator.registerSingleton<ConversationsProvider>(
        std::shared_ptr<ConversationsProvider>(std::shared_ptr<void>(), &conversations.provider));
    locator.registerSingleton<ThreadProvider>(std::shared_ptr<ThreadProvider>(std::shared_ptr<void>(), &conversations.threads));
    auto info = std::make_shared<ConversationInfoProvider>(conversations.bus, nullptr);
    locator.registerSingleton<ConversationInfoProvider>(info);
    spaces->ids = {"s1"};
    spaces->current = "s1";
    auto screen = openScreen();
    pumpEvents();
    ASSERT_EQ(conversations.provider.selectedConversationId(), "c1");

    conversations.threads.openThread("t2", "c2", {});
    conversations.provider.selectConversation("c1");  // the same selection again
    conversations.provider.selectConversation("c2");
    EXPECT_TRUE(conversations.threads.isOpen()) << "the thread belongs to the conversation now selected";
    conversations.provider.selectConversation("c3");
    EXPECT_FALSE(conversations.threads.isOpen());

    info->open(conversations.conversation("c3"));
    conversations.provider.selectConversation("c3");
    EXPECT_TRUE(info->isOpen()) << "selecting the same conversation again keeps it";
    conversations.provider.selectConversation("c1");
    EXPECT_FALSE(info->isOpen());
    screen.reset();
    locator.reset();
}

namespace {

// The main screen over the real message list and the conversations holder, both in the registry.
class MainScreenMessagesTest : public MessagesFixture {
protected:
    void SetUp() override {
        MessagesFixture::SetUp();
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<SessionStateSource>(session);
        locator.registerSingleton<SpaceListSource>(spaces);
        locator.registerSingleton<MessagesProvider>(std::shared_ptr<MessagesProvider>(std::shared_ptr<void>(), provider.get()));
        locator.registerSingleton<ConversationsProvider>(
            std::shared_ptr<ConversationsProvider>(std::shared_ptr<void>(), &conversations.provider));
        session->sessionState = SessionState::Authenticated;
        spaces->ids = {"s1"};
        spaces->current = "s1";
        conversations.serveLists({conversationJson("c1")});
    }
    void TearDown() override {
        screen.reset();
        ServiceLocator::instance().reset();
    }
    void openScreen() {
        screen = std::make_unique<MainScreenModel>();
        screen->componentComplete();
        pumpEvents();
    }

    std::shared_ptr<FakeSessionStateSource> session = std::make_shared<FakeSessionStateSource>();
    std::shared_ptr<FakeSpaceListSource> spaces = std::make_shared<FakeSpaceListSource>();
    ConversationsFixture conversations;
    std::unique_ptr<MainScreenModel> screen;
};

} // namespace

// A conversation created here becomes the selection without its messages being asked for: the
// screen then shows its messages instead of keeping the previous conversation's, and the composer's
// target follows. A selection that loaded its messages itself is not loaded twice.
TEST_F(MainScreenMessagesTest, AConversationSelectedWithoutItsMessagesGetsThem) {
    history.fill("c1", 1, 5);
    history.fill("c9", 1, 2);
    openScreen();
    ASSERT_EQ(conversations.provider.selectedConversationId(), "c1");
    open("c1");
    ASSERT_EQ(ids().size(), 5);
    const int requestsBefore = history.listRequests;

    conversations.client.replyWith("conversation.create", conversationJson("c9"));
    const auto created = runTask(conversations.provider.createConversation(true, "c9", "s1", "me"));
    ASSERT_TRUE(created.isSuccess());
    pumpEvents();
    EXPECT_EQ(conversations.provider.selectedConversationId(), "c9");
    EXPECT_EQ(provider->currentConversationIdText(), "c9");
    EXPECT_EQ(ids(), (QStringList{"m2", "m1"}));
    EXPECT_EQ(provider->selectedConversation().value_or(Conversation()).id, "c9");
    EXPECT_EQ(history.listRequests, requestsBefore + 1);

    // Bound already (as a tap on a row binds it before the selection is told): nothing more is asked.
    provider->setSelectedConversation(conversations.conversation("c1"));
    pumpEvents();
    const int afterTap = history.listRequests;
    conversations.provider.selectConversation("c1", false);
    pumpEvents();
    EXPECT_EQ(history.listRequests, afterTap);
    EXPECT_EQ(provider->currentConversationIdText(), "c1");
}
