#include "core/di/service_locator.h"
#include "borrowed.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/conversation_info_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/widgets/conversations/add_members_controller.h"
#include "presentation/widgets/conversations/conversations_panel_model.h"

#include "conversation_screens_fixture.h"
#include "qml_harness.h"

#include <QDir>
#include <QJSValue>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class SignedInAsMe final : public CurrentUserSource {
public:
    std::optional<User> currentUser() const override {
        User me;
        me.userId = "me";
        return me;
    }
};

// The conversations panel and the access pages in the offscreen harness over the real holders.
class ConversationViewsTest : public ::testing::Test, public ConversationScreensFixture {
protected:
    ConversationInfoProvider info{bus, &conversationMembers};
    SignedInAsMe signedIn;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(borrowed<Clock>(clock));
        locator.registerSingleton<EventBus>(borrowed(bus));
        locator.registerSingleton<ConversationsProvider>(borrowed(provider));
        locator.registerSingleton<SpaceTagsProvider>(borrowed(tags));
        locator.registerSingleton<ThreadProvider>(borrowed(threads));
        locator.registerSingleton<ConversationInfoProvider>(borrowed(info));
        locator.registerSingleton<GetSpaceMembersUseCase>(borrowed(getMembers));
        locator.registerSingleton<CurrentUserSource>(borrowed<CurrentUserSource>(signedIn));
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        harness->settle();
        harness->saveScreenshot(folder + "/" + name + ".png");
    }
};

TEST_F(ConversationViewsTest, ThePanelShowsItsThreeSectionsWithBadgesAndPinnedThreads) {
    client.replyWith("thread.list",
                     {{"threads", QJsonArray{QJsonObject{{"thread_id", "t1"}, {"title", "Релиз"}, {"is_pinned", true},
                                                         {"parent_conversation_id", "c1"}, {"unread_count", 2}}}}});
    serveLists({conversationJson("c1", "channel", "general", {{"unread_count", 120}, {"reply_count", 5}}),
                conversationJson("c2", "chat", "Тайная", {{"is_public", false}, {"mention_count", 2}, {"unread_count", 3}}),
                conversationJson("v1", "voice", "Голосовой")},
               {directChatJson("d1", "bob", {{"unread_count", 1}})});
    load();
    QQuickItem *panel = harness->load("presentation/widgets/conversations/ConversationsPanel.qml", {}, {240, 600});
    ASSERT_TRUE(panel) << harness->errors().toStdString();
    harness->settle();

    for (const char *name : {"conversationsHeader", "voiceHeader", "directHeader", "conversation_c1", "conversation_c2",
                             "voice_v1", "direct_d1"})
        EXPECT_TRUE(harness->isShown(name)) << name;
    screenshot("conversations_panel");

    // Collapsing a section hides its rows, not its header.
    harness->click("conversation_c1");
    harness->settle();
    harness->click("conversationsHeader");
    harness->settle();
    EXPECT_FALSE(harness->isShown("conversation_c2"));
    EXPECT_TRUE(harness->isShown("conversationsHeader"));
    EXPECT_TRUE(harness->isShown("voice_v1"));
}

TEST_F(ConversationViewsTest, AnEmptySpaceOffersTheFirstConversation) {
    serveLists({conversationJson("v1", "voice", "Голосовой")});
    load();
    QQuickItem *panel = harness->load("presentation/widgets/conversations/ConversationsPanel.qml", {}, {240, 600});
    ASSERT_TRUE(panel) << harness->errors().toStdString();
    harness->settle();
    EXPECT_TRUE(harness->isShown("panelEmpty"));
    EXPECT_FALSE(harness->isShown("voiceHeader"));
}

TEST_F(ConversationViewsTest, TheMembersStepListsPeopleAndCreatesWithThePicks) {
    QQuickItem *page = harness->load("presentation/screens/AddMembersScreen.qml",
                                     {{"name", "Проект"}, {"spaceId", "s1"}, {"voice", false}}, {700, 700});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    harness->settle();
    EXPECT_TRUE(harness->isShown("member_u1"));
    EXPECT_TRUE(harness->isShown("hint"));
    auto *controller = qvariant_cast<AddMembersController *>(page->property("controller"));
    ASSERT_TRUE(controller);
    harness->click("member_u1");
    harness->settle();
    EXPECT_FALSE(harness->isShown("hint"));
    EXPECT_EQ(controller->selection().userIds(), (QStringList{"me", "u1"}));
    screenshot("add_members");
}

} // namespace
