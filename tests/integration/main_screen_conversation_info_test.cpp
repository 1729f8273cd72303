// The information of a private channel as its member reaches it on the real main screen against the
// devservice: the members with their presence, a member's profile from a tap, and the page the
// narrow window shows instead of the side panel. Bob is the other member, online while his own
// connection is open. Time is a ManualClock; only loopback I/O runs on the event loop.
#include "composed_app.h"
#include "devservice_test_fixture.h"

#include "families/conversation_store.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/qml_harness.h"

#include <QJsonArray>
#include <QQuickItem>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class ConversationInfoOnMainScreenTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    DevUser *ann = nullptr;
    DevUser *bob = nullptr;
    QString releaseChannel;  // private: ann and bob
    QString directWithBob;
    std::unique_ptr<MemberConnection> bobOnline;
    bool annVerified = true;

    static QString idOf(const QJsonObject &reply) {
        const QString top = reply.value("conversation_id").toString();
        return top.isEmpty() ? reply.value("conversation").toObject().value("conversation_id").toString() : top;
    }

    void SetUp() override {
        locator.reset();
        service.setConsole([](const QString &) {});
        ASSERT_TRUE(service.listen());
        ann = &newVerifiedUser(service, "ann");
        bob = &newVerifiedUser(service, "bob");
        ann->emailVerified = annVerified;
        const QString space = shareASpace(service, ann->id, {bob->id});
        auto &store = service.stores().get<ConversationStore>();
        releaseChannel = idOf(store.create(ann->id, {{"space_id", space}, {"type", "channel"}, {"name", "release"},
                                                     {"is_public", false}, {"member_ids", QJsonArray{bob->id}}})
                                  .payload);
        directWithBob = idOf(store.create(ann->id, {{"space_id", space}, {"is_direct", true}, {"member_ids", QJsonArray{bob->id}}})
                                 .payload);
        ASSERT_FALSE(releaseChannel.isEmpty());
        ASSERT_FALSE(directWithBob.isEmpty());

        ApiConfig config;
        config.wsUrl = service.wsUrl().toString();
        bobOnline = std::make_unique<MemberConnection>(service, clock, *bob, config);

        startApp(service.wsUrl().toString(), standardAreaModules());
        ASSERT_TRUE(spinUntil([&] { return locator.get<AuthProvider>().state() == AuthState::unauthenticated; }));
        runTask(locator.get<AuthProvider>().login("ann@example.org", "password1"));
        ASSERT_EQ(locator.get<AuthProvider>().state(), AuthState::authenticated);
        ASSERT_TRUE(spinUntil([&] { return !locator.get<SpacesProvider>().selectedSpaceId().isEmpty(); }));
    }

    void TearDown() override {
        harness.reset();
        bobOnline.reset();
        endApp();
    }

    bool settledUntil(const std::function<bool()> &done) {
        return spinUntil([&] {
            harness->settle();
            return done();
        });
    }

    // The release channel opened from the list, as a user opens it, then the window at that size.
    void openReleaseChannel(QSize size) {
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        const QString row = "conversation_" + releaseChannel;
        ASSERT_TRUE(settledUntil([&] { return harness->find(row) != nullptr; })) << "the list shows the channel";
        harness->click(row);
        ASSERT_TRUE(settledUntil([&] {
            return locator.get<ConversationsProvider>().selectedConversationId() == releaseChannel;
        }));
        harness->resize(size);
        harness->settle();
    }

    // Whether bob's row in the named panel shows the green dot.
    bool bobShownOnlineIn(const QString &panel) const {
        QQuickItem *row = QmlHarness::shownIn(harness->find(panel), "memberRow_" + bob->id);
        return QmlHarness::shownIn(row, "onlineDot") != nullptr;
    }
};

// Wide: the channel's name opens the side panel, whose member rows carry the presence the service
// tells (bob's dot goes when his connection closes); tapping bob shows his profile in its place.
TEST_F(ConversationInfoOnMainScreenTest, TheSidePanelShowsWhoIsOnlineAndATappedMemberOpensTheirProfile) {
    openReleaseChannel({1280, 800});
    harness->click("conversationTitle");
    ASSERT_TRUE(settledUntil([&] { return harness->isShown("conversationInfoPanel"); }));
    ASSERT_TRUE(settledUntil([&] { return QmlHarness::shownIn(harness->find("conversationInfoPanel"), "memberRow_" + bob->id); }))
        << "bob is listed";
    EXPECT_TRUE(settledUntil([&] { return bobShownOnlineIn("conversationInfoPanel"); })) << "bob is connected";
    EXPECT_FALSE(QmlHarness::shownIn(QmlHarness::shownIn(harness->find("conversationInfoPanel"), "memberRow_" + ann->id), "guestAvatar"))
        << "a member is no guest";
    EXPECT_FALSE(harness->isShown("verificationBanner")) << "ann's address is verified";
    harness->saveForReview("conversation_info_1280");

    bobOnline.reset();
    EXPECT_TRUE(settledUntil([&] { return !bobShownOnlineIn("conversationInfoPanel"); })) << "bob went offline";

    harness->click(QmlHarness::shownIn(harness->find("conversationInfoPanel"), "memberRow_" + bob->id));
    ASSERT_TRUE(settledUntil([&] { return harness->isShown("memberProfilePanel"); })) << "the profile beside the chat";
    EXPECT_FALSE(harness->isShown("conversationInfoPanel")) << "one right-hand panel at a time";
    EXPECT_EQ(locator.get<MemberProfileProvider>().profile()->userId, bob->id);
    QQuickItem *name = QmlHarness::shownIn(harness->find("memberProfilePanel"), "memberDisplayName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), "bob");
    EXPECT_FALSE(harness->isShown("memberProfileSheet"));
    harness->saveForReview("member_profile_1280");

    harness->click(QmlHarness::shownIn(harness->find("memberProfilePanel"), "closeProfile"));
    EXPECT_TRUE(settledUntil([&] { return !harness->isShown("memberProfilePanel"); }));
}

// Narrow: the channel's name opens the information as a page; bob opens in the profile sheet over it,
// the sheet closes back to the page, and the page's back arrow returns to the chat.
TEST_F(ConversationInfoOnMainScreenTest, ANarrowWindowOpensTheInformationAsAPageAndTheProfileAsASheet) {
    openReleaseChannel({900, 800});
    harness->click("conversationTitle");
    ASSERT_TRUE(settledUntil([&] { return harness->isShown("conversationInfoPagePanel"); })) << "the page is pushed";
    EXPECT_FALSE(harness->isShown("messagesPanel")) << "the page covers the chat";
    ASSERT_TRUE(settledUntil([&] { return bobShownOnlineIn("conversationInfoPagePanel"); }));
    harness->saveForReview("conversation_info_900");

    harness->click(QmlHarness::shownIn(harness->find("conversationInfoPagePanel"), "memberRow_" + bob->id));
    ASSERT_TRUE(settledUntil([&] { return harness->isShown("infoPageProfileSheet"); })) << "the profile sheet";
    EXPECT_EQ(locator.get<MemberProfileProvider>().profile()->userId, bob->id);
    EXPECT_FALSE(QmlHarness::shownIn(harness->find("infoPageProfileSheet"), "writeButton")) << "the page's sheet offers no actions";
    EXPECT_TRUE(harness->isShown("conversationInfoPagePanel")) << "the page stays under the sheet";
    harness->saveForReview("member_profile_900");

    harness->click(QmlHarness::shownIn(harness->find("infoPageProfileSheet"), "closeProfile"));
    ASSERT_TRUE(settledUntil([&] { return !harness->isShown("infoPageProfileSheet"); }));
    EXPECT_FALSE(locator.get<MemberProfileProvider>().hasProfile());
    EXPECT_TRUE(harness->isShown("conversationInfoPagePanel"));

    harness->click(QmlHarness::shownIn(harness->find("conversationInfoBar"), "appBarBack"));
    ASSERT_TRUE(settledUntil([&] { return harness->isShown("messagesPanel"); })) << "back in the chat";
    EXPECT_FALSE(harness->isShown("conversationInfoPagePanel"));
    EXPECT_EQ(locator.get<ConversationsProvider>().selectedConversationId(), releaseChannel);
}

// The direct chat with bob shows his dot in the conversation list, asked for when the list loads and
// taken away when the service says he left.
TEST_F(ConversationInfoOnMainScreenTest, ADirectChatRowShowsWhetherTheCompanionIsOnline) {
    ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
    const auto bobsDot = [&] { return QmlHarness::shownIn(harness->find("direct_" + directWithBob), "onlineDot"); };
    ASSERT_TRUE(settledUntil([&] { return bobsDot() != nullptr; })) << "bob is connected";
    bobOnline.reset();
    EXPECT_TRUE(settledUntil([&] { return bobsDot() == nullptr; })) << "bob went offline";
}

// The companion's avatar in the list opens his profile, wide beside the chat and narrow in the sheet,
// without opening the chat itself.
TEST_F(ConversationInfoOnMainScreenTest, ADirectChatsAvatarOpensTheCompanionsProfileNotTheChat) {
    openReleaseChannel({1280, 800});
    const auto bobsAvatar = [&] { return QmlHarness::shownIn(harness->find("direct_" + directWithBob), "directAvatarTap"); };
    ASSERT_TRUE(settledUntil([&] { return bobsAvatar() != nullptr; }));
    harness->click(bobsAvatar());
    ASSERT_TRUE(settledUntil([&] { return harness->isShown("memberProfilePanel"); })) << "the profile beside the chat";
    EXPECT_EQ(locator.get<MemberProfileProvider>().profile()->userId, bob->id);
    EXPECT_EQ(locator.get<ConversationsProvider>().selectedConversationId(), releaseChannel) << "the chat stays as it was";
    harness->saveForReview("direct_avatar_profile_1280");
    harness->click(QmlHarness::shownIn(harness->find("memberProfilePanel"), "closeProfile"));
    ASSERT_TRUE(settledUntil([&] { return !harness->isShown("memberProfilePanel"); }));

    // Narrow, the list is a drawer: it gives way to the profile sheet.
    harness->resize({680, 800});
    harness->settle();
    harness->click("openConversationsButton");
    ASSERT_TRUE(settledUntil([&] { return bobsAvatar() != nullptr; }));
    harness->click(bobsAvatar());
    ASSERT_TRUE(settledUntil([&] { return harness->isShown("memberProfileSheet"); })) << "the profile sheet";
    EXPECT_EQ(locator.get<MemberProfileProvider>().profile()->userId, bob->id);
    EXPECT_FALSE(harness->isShown("conversationsScrim")) << "the drawer closed";
    EXPECT_EQ(locator.get<ConversationsProvider>().selectedConversationId(), releaseChannel);
}

// Ann has not verified her address: the strip above the chat says so and leads to the verification,
// which she may skip again.
class UnverifiedMemberOnMainScreenTest : public ConversationInfoOnMainScreenTest {
protected:
    UnverifiedMemberOnMainScreenTest() { annVerified = false; }
};

TEST_F(UnverifiedMemberOnMainScreenTest, TheChatShowsTheVerificationStripThatOpensTheVerification) {
    openReleaseChannel({1280, 800});
    QQuickItem *strip = QmlHarness::shownIn(harness->find("messagesPanel"), "verificationBanner");
    ASSERT_TRUE(strip) << "the strip over the chat";
    QQuickItem *header = harness->find("messagesHeader");
    ASSERT_TRUE(header);
    EXPECT_GE(header->mapToScene({0, 0}).y(), strip->mapToScene({0, strip->height()}).y()) << "the strip stands above the header";
    harness->saveForReview("verification_strip_1280");

    harness->click(strip);
    ASSERT_TRUE(settledUntil([&] { return locator.get<Navigator>().currentPage() == "EmailVerificationScreen"; }));
    EXPECT_TRUE(harness->isShown("skipVerification")) << "the way back to the chat";
}

} // namespace
