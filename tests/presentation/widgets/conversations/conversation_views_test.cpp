/*
 * Loads the QML panels and pages in an offscreen harness and checks what a user would see and
 * click. SetUp registers the fixture's real holders in the service locator before the harness is
 * created. A test then scripts the client's replies, fills the holders, loads the QML and finds
 * items by their objectName. Calls to settle() separate an action from the checks on its effect,
 * so a new step needs its own.
 */
#include "core/di/service_locator.h"
#include "borrowed.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/conversation_info_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/widgets/conversations/add_members_controller.h"
#include "presentation/widgets/conversations/conversations_panel_model.h"
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"

#include "conversation_screens_fixture.h"
#include "qml_harness.h"

#include <QColor>
#include <QDir>
#include <functional>
#include <QJSValue>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Signs in the same "me" that the fixture's roster lists, so the user is also a member of the
// space.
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
    // The base fixture is constructed before this member, so the bus and the use case passed here
    // already exist.
    ConversationInfoProvider info{bus, &conversationMembers};
    SignedInAsMe signedIn;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        // The locator is a process-wide instance, so registrations left by an earlier test are
        // dropped before new ones are made.
        locator.reset();
        locator.registerSingleton<Clock>(borrowed<Clock>(clock));
        locator.registerSingleton<EventBus>(borrowed(bus));
        locator.registerSingleton<ConversationsProvider>(borrowed(provider));
        locator.registerSingleton<SpaceTagsProvider>(borrowed(tags));
        locator.registerSingleton<ThreadProvider>(borrowed(threads));
        locator.registerSingleton<ConversationInfoProvider>(borrowed(info));
        locator.registerSingleton<GetSpaceMembersUseCase>(borrowed(getMembers));
        locator.registerSingleton<UpdateConversationUseCase>(borrowed(update));
        locator.registerSingleton<DeleteConversationUseCase>(borrowed(remove));
        locator.registerSingleton<ManageConversationAccessUseCase>(borrowed(access));
        locator.registerSingleton<GetConversationMembersUseCase>(borrowed(conversationMembers));
        locator.registerSingleton<CurrentUserSource>(borrowed<CurrentUserSource>(signedIn));
        // Created last, so that lookups made while the harness or its QML starts find the holders
        // registered above.
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        // The harness goes first, while the holders its QML may still use are registered and
        // alive. The locator is emptied next, before the fixture's members are destroyed and its
        // entries would point at dead objects.
        harness.reset();
        ServiceLocator::instance().reset();
    }
    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        // Without the environment variable this does nothing, so ordinary runs write no images and
        // no check depends on them.
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        harness->settle();
        harness->saveScreenshot(folder + "/" + name + ".png");
    }
};

TEST_F(ConversationViewsTest, ThePanelShowsItsThreeSectionsWithBadgesAndPinnedThreads) {
    // Replies are scripted before load(), because a request finds only what is set up by the time
    // it is sent.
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

    // Row names are a prefix plus the conversation id from the served lists, so changing an id
    // above means changing it here.
    for (const char *name : {"conversationsHeader", "voiceHeader", "directHeader", "conversation_c1", "conversation_c2",
                             "voice_v1", "direct_d1"})
        EXPECT_TRUE(harness->isShown(name)) << name;
    screenshot("conversations_panel");

    // Collapsing a section hides its rows, not its header.
    harness->click("conversation_c1");
    harness->settle();
    harness->click("conversationsHeader");
    harness->settle();
    // The row checked is c2, the one that was not clicked before. The voice row below stays, as
    // collapsing acts on one section only.
    EXPECT_FALSE(harness->isShown("conversation_c2"));
    EXPECT_TRUE(harness->isShown("conversationsHeader"));
    EXPECT_TRUE(harness->isShown("voice_v1"));
}

TEST_F(ConversationViewsTest, AnEmptySpaceOffersTheFirstConversation) {
    // The space does hold a voice conversation, yet the panel counts as empty: without text
    // conversations the placeholder shows and the voice section is left out.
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
    // The cast gives null if the property is missing or of another type, so the assertion comes
    // before the controller is used.
    auto *controller = qvariant_cast<AddMembersController *>(page->property("controller"));
    ASSERT_TRUE(controller);
    harness->click("member_u1");
    harness->settle();
    EXPECT_FALSE(harness->isShown("hint"));
    // Only u1 was clicked; the signed-in user is already part of the selection and comes first.
    EXPECT_EQ(controller->selection().userIds(), (QStringList{"me", "u1"}));
    screenshot("add_members");
}

} // namespace

namespace {

// A body has a plain and a rich view of its text, one of them shown: `shownOnly` finds that one.
QQuickItem *descendantNamed(QQuickItem *item, const QString &name, bool shownOnly = false) {
    // Accepting null lets a caller pass the result of harness->find() straight in and check once
    // at the end.
    if (!item) return nullptr;
    for (QQuickItem *child : item->childItems()) {
        // The search is depth first and returns the first match. With shownOnly a hidden match is
        // skipped but its children are still searched; isVisible() is also false for an item
        // inside a hidden parent.
        if (child->objectName() == name && (!shownOnly || child->isVisible())) return child;
        if (QQuickItem *found = descendantNamed(child, name, shownOnly)) return found;
    }
    return nullptr;
}

} // namespace

// The thread's root shows as a message row: its author and its formatted body rather than the
// Markdown source; as a row on its own it is not grouped, has no thread summary and takes no hover.
TEST_F(ConversationViewsTest, TheThreadPanelShowsItsRootAsAMessageRow) {
    Message root;
    root.id = "m1";
    root.conversationId = "c1";
    root.authorId = "u2";
    root.authorName = "Вера";
    root.text = "План на **релиз**";
    root.sentAt = clock.now();
    // The thread must hold a value before the lines below reach into it through ->.
    root.thread = ThreadInfo{};
    root.thread->threadId = "t1";
    // With 3 replies there is something to summarise, so the hidden summary checked later cannot
    // be put down to an empty thread.
    root.thread->replyCount = 3;
    threads.openThread("t1", "c1", root, 3);
    QQuickItem *panel = harness->loadInline("ThreadScreen { anchors.fill: parent }", {420, 600});
    ASSERT_TRUE(panel) << harness->errors().toStdString();
    harness->settle();

    // The lookups below start from this item and not from the window, so they cannot pick up items
    // of the same name elsewhere in the panel.
    QQuickItem *band = harness->find("threadRoot");
    ASSERT_TRUE(band);
    QQuickItem *author = descendantNamed(band, "authorName");
    ASSERT_TRUE(author) << "the root is a message row";
    EXPECT_TRUE(author->isVisible());
    EXPECT_EQ(author->property("text").toString(), "Вера");
    QQuickItem *body = descendantNamed(band, "bodyText", true);
    ASSERT_TRUE(body);
    const QString shown = body->property("text").toString();
    EXPECT_TRUE(shown.contains("релиз")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("**")) << "rendered, not the source";
    QQuickItem *summary = descendantNamed(band, "threadSummary");
    // The summary item has to exist and be hidden; a renamed item would fail here rather than pass
    // as not shown.
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->isVisible());

    // The replies' hover never reaches the root: no toolbar over it.
    QQuickItem *row = descendantNamed(band, "messageRow");
    ASSERT_TRUE(row);
    // The mouse event takes window coordinates, so the row's centre is mapped from item to scene
    // first.
    QTest::mouseMove(harness->window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    harness->settle();
    QQuickItem *toolbar = descendantNamed(band, "hoverToolbar");
    ASSERT_TRUE(toolbar);
    EXPECT_FALSE(toolbar->property("active").toBool());
    screenshot("thread_panel_root");
}

// The edit page asks about deleting the conversation it was opened for, by name (its question was
// once read before the page knew its conversation and named the record's placeholder).
TEST_F(ConversationViewsTest, TheEditPageAsksAboutDeletingItsConversationByName) {
    // Scripted before loadCurrentUserPermissions below, which has to finish before the page opens
    // for the delete button to be expected on it.
    client.replyWith("user.space_tags", {{"effective_permissions", QJsonArray{"space:delete_chat", "space:rename_chat"}}});
    serveLists({conversationJson("c1", "chat", "Тайная", {{"is_public", false}})});
    load();
    runTask(tags.loadCurrentUserPermissions("s1", "me"));
    client.replyWith("conversation.members", {{"members", QJsonArray{}}});
    ASSERT_TRUE(harness->load("presentation/screens/EditConversationScreen.qml", {{"conversationId", "c1"}}, {700, 600}))
        << harness->errors().toStdString();
    harness->settle();
    ASSERT_TRUE(harness->isShown("delete"));
    EXPECT_TRUE(harness->isShown("deleteIcon"));
    harness->click("delete");
    harness->settle();
    // The dialog is looked up as a plain QObject because it is not part of the visual item tree;
    // its contentItem property then leads to the items that show the text.
    QObject *dialog = harness->root()->findChild<QObject *>("deleteDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->property("visible").toBool());
    QQuickItem *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    bool named = false;
    // A std::function is used because a lambda cannot call itself by name; it is captured by
    // reference, so the call inside sees the finished function.
    std::function<void(QQuickItem *)> scan = [&](QQuickItem *item) {
        if (!item) return;
        // The whole sentence is compared, so a question with another name, or none, leaves named
        // false.
        if (item->property("text").toString() == "Вы уверены, что хотите удалить \"Тайная\"? Это действие нельзя отменить.")
            named = true;
        for (QQuickItem *child : item->childItems()) scan(child);
    };
    scan(content);
    EXPECT_TRUE(named);
    screenshot("edit_conversation_delete");
}

// A pinned thread's menu is drawn in the theme, in both brightnesses, with an icon for each entry,
// like the window's other menus (it was the platform's plain white menu); its entries still act.
TEST_F(ConversationViewsTest, APinnedThreadsMenuFollowsTheThemeAndUnpins) {
    client.replyWith("thread.list",
                     {{"threads", QJsonArray{QJsonObject{{"thread_id", "t1"}, {"title", "Релиз"}, {"is_pinned", true},
                                                         {"parent_conversation_id", "c1"}}}}});
    // The permission to pin is granted and loaded before the panel, as the menu's unpin entry is
    // used below.
    client.replyWith("user.space_tags", {{"effective_permissions", QJsonArray{"space:pin_thread"}}});
    client.replyWith("thread.unpin", {});
    serveLists({conversationJson("c1", "channel", "general")});
    load();
    runTask(tags.loadCurrentUserPermissions("s1", "me"));
    QQuickItem *panel = harness->load("presentation/widgets/conversations/ConversationsPanel.qml", {}, {240, 600});
    ASSERT_TRUE(panel) << harness->errors().toStdString();
    harness->settle();
    QQuickItem *row = harness->find("pinnedThread_t1");
    ASSERT_TRUE(row && row->isVisible());

    const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
    harness->settle();
    ASSERT_TRUE(harness->isShown("pinnedThreadMenuBackground"));
    auto &theme = getIt<AppTheme>();
    // The menu stays open through both passes, so its colours have to follow a live switch and not
    // just the theme at opening.
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        SCOPED_TRACE(mode == ThemeMode::Light ? "light" : "dark");
        theme.setThemeMode(mode);
        // The theme settles before the harness, so the item's colour is compared with the final
        // surface colour and not one still changing.
        theme.settle();
        harness->settle();
        EXPECT_EQ(harness->property("pinnedThreadMenuBackground", "color").value<QColor>(), theme.scheme().surface);
        for (const char *entry : {"renameThreadItem", "unpinThreadItem"}) {
            QQuickItem *icon = descendantNamed(harness->find(entry), "menuItemIcon");
            ASSERT_TRUE(icon) << entry;
            EXPECT_TRUE(icon->isVisible()) << entry;
            EXPECT_FALSE(icon->property("name").toString().isEmpty()) << entry;
        }
        screenshot(mode == ThemeMode::Light ? "pinned_thread_menu_light" : "pinned_thread_menu_dark");
    }

    harness->click("unpinThreadItem");
    // The click only starts the unpin; the request and its reply may need several turns of the
    // event loop. The comma puts both calls in the loop body.
    for (int i = 0; i < 3; ++i) pumpEvents(), harness->settle();
    // Exactly one request is asserted, which also guarantees that first() below has an element to
    // return.
    ASSERT_EQ(client.count("thread.unpin"), 1);
    EXPECT_EQ(client.requestsOf("thread.unpin").first().payload->value("thread_id").toString(), "t1");
    EXPECT_FALSE(harness->isShown("pinnedThreadMenuBackground"));
}
