// A clicked notification opens its place: the space, the conversation and, for a reply in a
// thread, the thread, also in another space once its conversations are loaded; a user who goes
// elsewhere meanwhile is not pulled back.
#include "domain/events/notification_events.h"
#include "presentation/navigation/push_deep_link_handler.h"

#include "../spaces_fixture.h"
#include "conversations_fixture.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct PushDeepLinkTest : SpacesProviderFixture {
    ConversationsFixture lists;
    std::unique_ptr<PushDeepLinkHandler> handler;

    void SetUp() override {
        SpacesProviderFixture::SetUp();
        handler = std::make_unique<PushDeepLinkHandler>(bus, *provider, lists.provider, lists.threads);
        handler->initialize();
        lists.serveLists(QJsonArray{conversationJson("c1"), conversationJson("c2")});
        lists.client.replyWith("thread.get", QJsonObject{{"thread", QJsonObject{{"conversation_id", "t1"}}},
                                                         {"root_message", QJsonObject{{"message_id", "m1"},
                                                                                      {"conversation_id", "c2"},
                                                                                      {"text", "корень"}}}});
    }
    void TearDown() override { handler.reset(); }

    void tap(const QString &conversationId, const QString &spaceId, std::optional<QString> parent = std::nullopt) {
        bus.emit(PushNotificationTappedEvent(conversationId, spaceId, std::nullopt, std::move(parent)));
        pumpEvents();
    }
    // The user's spaces; `current` is then chosen as the user would.
    void loadSpaces(const QString &current = {}) {
        client.replyWith("space.list", spaceList({"s1", "s2"}));
        load();
        if (!current.isEmpty()) provider->selectSpace(current);
        pumpEvents();
    }
};

TEST_F(PushDeepLinkTest, AThreadInAnotherSpaceOpensOnceItsConversationsAreLoaded) {
    loadSpaces("s1");
    lists.load("s1");
    tap("t1", "s2", QStringLiteral("c2"));
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
    EXPECT_TRUE(handler->isWaitingForSpace());
    EXPECT_FALSE(lists.threads.isOpen());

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
    EXPECT_EQ(lists.client.count("thread.get"), 0);
}

TEST_F(PushDeepLinkTest, AClickBeforeTheSpacesAreLoadedWaitsForThemAndTheLastOneWins) {
    tap("c1", "s2");
    tap("c2", "s2");
    loadSpaces();
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
    EXPECT_EQ(lists.provider.pendingConversationId(), std::optional<QString>("c2"));

    tap("c9", "gone");  // a space the user left: nothing changes
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
}

} // namespace
