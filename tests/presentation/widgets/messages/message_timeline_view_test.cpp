#include "presentation/providers/messages_fixture.h"
#include "presentation/widgets/messages/messages_panel_model.h"

#include "timeline_harness.h"
#include "support/async_helpers.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The timeline over a real message list with a scripted history, in the offscreen harness.
class MessageTimelineView : public MessagesFixture {
protected:
    std::unique_ptr<TimelineHarness> harness;

    void SetUp() override {
        MessagesFixture::SetUp();
        client.setHandler("message.delete", [](const FakeWebSocketClient::Request &) { return QJsonObject{{"success", true}}; });
        history.fill("c1", 1, 80);
        QJsonObject own = messageJson("m81", 81, "me", "c1", "**own** &lt;b&gt; with `code`");
        history.add(own);
        QJsonObject reply = messageJson("m82", 82, "u2", "c1", "<img src=x> see https://e.example and [bad](javascript:alert(1))");
        reply.insert("parent_message_id", "m81");
        history.add(reply);
        harness = std::make_unique<TimelineHarness>(clock, *provider);
        open();
    }

    void TearDown() override { harness.reset(); }

    QQuickItem *showTimeline() {
        QQuickItem *timeline = harness->showTimeline();
        EXPECT_TRUE(timeline) << harness->errors().toStdString();
        return timeline;
    }

    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        harness->saveScreenshot(folder + "/" + name + ".png");
    }

    void openMenu(QQuickItem *timeline, int row, const QString &id) {
        QMetaObject::invokeMethod(timeline, "openMenu", Q_ARG(int, row), Q_ARG(QString, id), Q_ARG(double, 200.0),
                                  Q_ARG(double, 200.0), Q_ARG(QString, QString()));
        harness->settle();
    }
};

} // namespace

TEST_F(MessageTimelineView, ShowsTheNewestPageWithRepliesAndEscapedBodies) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    // The whole short history is on screen, so the scrolling driver paged in the older messages.
    EXPECT_EQ(harness->property("timelineList", "count").toInt(), 82);
    EXPECT_TRUE(harness->isShown("replyPreview"));
    // Nothing another person wrote became markup: the body keeps the tag as text.
    bool sawEscapedTag = false;
    QList<QQuickItem *> items{harness->window()->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) items += items.at(i)->childItems();
    for (QQuickItem *item : items) {
        const QString text = item->property("text").toString();
        if (text.contains("javascript:")) ADD_FAILURE() << "a refused link reached a view: " << text.toStdString();
        sawEscapedTag |= text.contains("&lt;img src=x&gt;");
    }
    EXPECT_TRUE(sawEscapedTag);
    screenshot("timeline");
}

TEST_F(MessageTimelineView, MenuCopiesAndDeletesOnlyAfterTheQuestion) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    // Row 1 is the user's own message (row 0, the newest, is the reply).
    openMenu(timeline, 1, "m81");
    ASSERT_TRUE(timeline->property("menuOpen").toBool());
    EXPECT_TRUE(harness->find("menu_delete"));
    EXPECT_TRUE(harness->find("menu_edit"));
    screenshot("timeline_menu");
    harness->click("menu_copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "**own** <b> with `code`");

    openMenu(timeline, 1, "m81");
    harness->click("menu_delete");
    ASSERT_TRUE(harness->isShown("deleteConfirm"));
    harness->click("deleteCancel");
    pumpEvents();
    EXPECT_EQ(client.count("message.delete"), 0);

    openMenu(timeline, 1, "m81");
    harness->click("menu_delete");
    harness->click("deleteConfirm");
    pumpEvents();
    EXPECT_EQ(client.count("message.delete"), 1);

    // Someone else's message offers neither edit nor delete.
    openMenu(timeline, 0, "m82");
    EXPECT_FALSE(harness->find("menu_delete"));
    EXPECT_FALSE(harness->find("menu_edit"));
}

TEST_F(MessageTimelineView, TheHoverToolbarReachesOverTheOlderRowAndItsMoreOpensTheMenu) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    auto *panel = timeline->property("panel").value<QObject *>();
    ASSERT_TRUE(panel);
    auto *hover = panel->property("hover").value<QObject *>();
    ASSERT_TRUE(hover);
    // Row 2 has an older row above it, made after it: the toolbar stands over that row's text.
    QMetaObject::invokeMethod(hover, "enter", Q_ARG(QString, "m80"));
    harness->settle();
    ASSERT_TRUE(harness->isShown("toolbarMore"));
    harness->click("toolbarMore");
    EXPECT_TRUE(timeline->property("menuOpen").toBool());
}

TEST_F(MessageTimelineView, TheLoadingRowStandsAboveTheOldestMessageWhileOlderPagesExist) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    auto *footer = harness->property("timelineList", "footerItem").value<QQuickItem *>();
    ASSERT_TRUE(footer) << "the list could not make its loading row";
    auto *panel = timeline->property("panel").value<QObject *>();
    EXPECT_EQ(footer->property("active").toBool(), panel->property("hasMore").toBool());
}

TEST_F(MessageTimelineView, TheKeyboardScrollsBackToTheOldestMessageAndDownAgain) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    QQuickItem *list = harness->find("timelineList");
    ASSERT_TRUE(list);
    harness->click(list);
    ASSERT_TRUE(list->hasActiveFocus());
    const auto contentY = [&] { return list->property("contentY").toDouble(); };
    const double newest = contentY();

    harness->key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(contentY(), newest - 40);
    harness->key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(contentY(), newest);
    harness->key(Qt::Key_PageUp);
    EXPECT_NEAR(contentY(), newest - list->height() * 0.9, 0.5);
    harness->key(Qt::Key_PageDown);
    harness->key(Qt::Key_PageDown);  // never past the newest message
    EXPECT_TRUE(list->property("atYEnd").toBool());

    harness->key(Qt::Key_Home);
    const int last = list->property("count").toInt() - 1;
    QQuickItem *oldest = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, oldest), Q_ARG(int, last));
    ASSERT_TRUE(oldest) << "the oldest row is not on screen";
    EXPECT_EQ(oldest->property("messageId").toString(), "m1");

    harness->key(Qt::Key_End);
    EXPECT_TRUE(list->property("atYEnd").toBool());
}

TEST_F(MessageTimelineView, TheAttentionButtonShowsWhatNeedsAttentionAndLiftsOverTheJumpButton) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    EXPECT_FALSE(harness->isShown("attentionButton"));

    // Replies and reactions the user has not seen, counted by the conversation, plus unread threads.
    MessagesProvider::Selection selection;
    selection.attentionCount = 150;
    selection.attentionCursorMsgIndex = 81;
    provider->setSelectedConversation(conversation("c1"), selection);
    harness->settle();
    ASSERT_TRUE(harness->isShown("attentionButton"));
    EXPECT_EQ(harness->property("attentionCount", "text").toString(), "99+");
    auto *button = harness->find("attentionButton");
    const double lowest = button->y();

    QQuickItem *list = harness->find("timelineList");
    harness->click(list);
    harness->key(Qt::Key_Home);
    ASSERT_TRUE(harness->isShown("scrollToBottom"));
    EXPECT_DOUBLE_EQ(button->y(), lowest - 44);  // 60 above the bottom instead of 16
}
