// A clicked notification opens its place: the space, the conversation and, for a reply in a
// thread, the thread, also in another space once its conversations are loaded; a user who goes
// elsewhere meanwhile is not pulled back.
#include "domain/events/notification_events.h"
#include "core/di/service_locator.h"
#include "data/datasources/websocket/notification_frame_decoder.h"
#include "platform/desktop_notifications.h"
#include "presentation/navigation/push_deep_link_handler.h"
#include "presentation/providers/notifications/push_notification_handler.h"
#include "startup_sequence.h"

#include "../spaces_fixture.h"
#include "conversations_fixture.h"
#include "event_recorder.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Two fake clients stand behind this fixture: the inherited `client` answers for the spaces, while
// `lists.client` answers for conversations and threads. A test therefore decides separately when a
// space is chosen and when its conversations arrive, and the gap between the two is what the
// handler has to bridge.
struct PushDeepLinkTest : SpacesProviderFixture {
    ConversationsFixture lists;
    std::unique_ptr<PushDeepLinkHandler> handler;

    // The base set-up runs first because the handler is built on `*provider`. The handler is
    // initialized before a test loads spaces, so clicks that come earlier than the space list also
    // reach it.
    void SetUp() override {
        SpacesProviderFixture::SetUp();
        handler = std::make_unique<PushDeepLinkHandler>(bus, *provider, lists.provider, lists.threads);
        handler->initialize();
        lists.serveLists(QJsonArray{conversationJson("c1"), conversationJson("c2")});
        // The thread t1 hangs under the message m1 of conversation c2, which matches the parent c2
        // named by the thread clicks in the tests.
        lists.client.replyWith("thread.get", QJsonObject{{"thread", QJsonObject{{"conversation_id", "t1"}}},
                                                         {"root_message", QJsonObject{{"message_id", "m1"},
                                                                                      {"conversation_id", "c2"},
                                                                                      {"text", "корень"}}}});
    }
    // Drops the handler while the bus and the providers it was built on still exist.
    void TearDown() override { handler.reset(); }

    // Publishes the click straight on the bus, without a desktop notification or its payload.
    // Pumping before the return lets a test check the outcome right after the call.
    void tap(const QString &conversationId, const QString &spaceId, std::optional<QString> parent = std::nullopt) {
        bus.emit(PushNotificationTappedEvent(conversationId, spaceId, std::nullopt, std::move(parent)));
        pumpEvents();
    }
    // The user's spaces; `current` is then chosen as the user would.
    void loadSpaces(const QString &current = {}) {
        // The reply has to be scripted before `load()` asks for it. With `current` empty no space
        // is selected here, so a selection seen afterwards comes from the click or from the
        // provider itself.
        client.replyWith("space.list", spaceList({"s1", "s2"}));
        load();
        if (!current.isEmpty()) provider->selectSpace(current);
        pumpEvents();
    }
};

// The space changes at once, but the thread has to wait: its parent c2 can be selected once the
// list of s2 is there. Between the two steps the handler reports that it is waiting and no thread
// is open.
TEST_F(PushDeepLinkTest, AThreadInAnotherSpaceOpensOnceItsConversationsAreLoaded) {
    loadSpaces("s1");
    lists.load("s1");
    tap("t1", "s2", QStringLiteral("c2"));
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
    EXPECT_TRUE(handler->isWaitingForSpace());
    EXPECT_FALSE(lists.threads.isOpen());

    // The arriving list ends the wait: c2 becomes the selected conversation and t1 opens as its
    // thread.
    lists.load("s2");
    pumpEvents(10);
    EXPECT_EQ(lists.provider.selectedConversationId(), "c2");
    ASSERT_TRUE(lists.threads.isOpen());
    EXPECT_EQ(lists.threads.threadIdText(), "t1");
}

TEST_F(PushDeepLinkTest, AThreadWaitingForASpaceIsDroppedWhenTheUserGoesElsewhere) {
    loadSpaces("s1");
    lists.load("s1");
    tap("t1", "s2", QStringLiteral("c2"));
    ASSERT_TRUE(handler->isWaitingForSpace());

    provider->selectSpace("s1");  // the user went back before s2's conversations arrived
    pumpEvents();
    EXPECT_FALSE(handler->isWaitingForSpace());
    provider->selectSpace("s2");  // and later comes to s2 on their own
    lists.load("s2");
    pumpEvents(10);
    EXPECT_FALSE(lists.threads.isOpen());
    // The missing request shows that the click itself was forgotten. A closed thread alone could
    // also mean that opening it had been tried and had failed.
    EXPECT_EQ(lists.client.count("thread.get"), 0);
}

// Both clicks come while no space is known, so the later one replaces the earlier: c2 wins over
// c1. It stays pending instead of selected because this test never loads the conversations of s2.
TEST_F(PushDeepLinkTest, AClickBeforeTheSpacesAreLoadedWaitsForThemAndTheLastOneWins) {
    tap("c1", "s2");
    tap("c2", "s2");
    loadSpaces();
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
    EXPECT_EQ(lists.provider.pendingConversationId(), std::optional<QString>("c2"));

    tap("c9", "gone");  // a space the user left: nothing changes
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
}

// The program started by a click: the click's payload as the platform hands it over.
class LaunchedDesktopNotifications final : public DesktopNotifications {
public:
    // The tap callback is ignored below, so the launch payload is the one way a click can get from
    // this object into the program.
    explicit LaunchedDesktopNotifications(std::optional<QString> payload) : m_payload(std::move(payload)) {}
    void initialize(const Settings &, TapCallback) override {}
    void show(int, const QString &, const QString &, const QString &) override {}
    std::optional<QString> launchPayload() const override { return m_payload; }

private:
    std::optional<QString> m_payload;
};

// The cases run in order on one shared space provider, so the chosen space carries over: the first
// leaves s2, the second s1, and the remaining ones must leave s1 untouched.
TEST_F(PushDeepLinkTest, AProgramStartedByAClickOpensItsPlaceAfterTheFirstSpaceLoad) {
    const struct {
        const char *name;
        std::optional<QString> payload;
        QString space;         // chosen by the click after the space load; empty: the choice stays
        QString conversation;  // waiting in the conversations holder for that space's list
        int joinEvents;        // published
    } cases[] = {
        {"thread reply", R"({"conversation_id": "t1", "space_id": "s2", "parent_conversation_id": "c2"})", "s2", "c2", 0},
        {"message", R"({"conversation_id": "c1", "space_id": "s1", "message_id": "m9"})", "s1", "c1", 0},
        {"join approved", R"({"event_type": "join_approved", "space_id": "s7", "request_id": "r1"})", {}, {}, 1},
        {"without space", R"({"conversation_id": "c1"})", {}, {}, 0},
        {"not JSON", "{oops", {}, {}, 0},
        {"no click", std::nullopt, {}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh handler for each case keeps a place still waiting from the previous case from
        // opening in this one.
        handler = std::make_unique<PushDeepLinkHandler>(bus, *provider, lists.provider, lists.threads);
        handler->initialize();
        EventRecorder events(bus);
        NotificationFrameDecoder frames;
        ServiceLocator locator;
        auto launched = std::make_shared<LaunchedDesktopNotifications>(c.payload);
        locator.registerSingleton<DesktopNotifications>(launched);
        locator.registerSingleton<PushNotificationHandler>(std::make_shared<PushNotificationHandler>(*launched, bus, frames));
        // The fixture's `unique_ptr` keeps the ownership. The empty deleter stops the locator's
        // shared pointer from deleting the same handler a second time.
        locator.registerSingleton<PushDeepLinkHandler>(std::shared_ptr<PushDeepLinkHandler>(handler.get(), [](auto *) {}));
        const QString before = provider->selectedSpaceId();

        // The click is routed before the spaces are loaded, the order of a real start, so the
        // handler must keep the place until `loadSpaces()` delivers the list.
        routeLaunchNotification(locator);
        loadSpaces();
        EXPECT_EQ(events.count("SpaceJoinApprovedEvent"), c.joinEvents);
        EXPECT_EQ(provider->selectedSpaceId(), c.space.isEmpty() ? before : c.space);
        // Cases without a conversation are not checked here, since the shared conversations holder
        // may still have the one from an earlier case pending.
        if (!c.conversation.isEmpty()) {
            EXPECT_EQ(lists.provider.pendingConversationId(), std::optional<QString>(c.conversation));
        }
    }
}

} // namespace
