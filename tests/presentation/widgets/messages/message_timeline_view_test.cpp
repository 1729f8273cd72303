#include "data/repositories/appearance_repository_impl.h"
#include "platform/native_appearance_service.h"
#include "presentation/providers/appearance_provider.h"
#include "presentation/providers/messages_fixture.h"
#include "presentation/widgets/messages/emoji_layer.h"
#include "presentation/widgets/messages/message_rich_text.h"
#include "presentation/widgets/messages/messages_panel_model.h"

#include "timeline_harness.h"
#include "support/async_helpers.h"
#include "support/memory_storage_repository.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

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

    // The shown timeline's list and the rows it draws.
    std::pair<QQuickItem *, QAbstractItemModel *> shownList() {
        if (!showTimeline()) return {};
        QQuickItem *list = harness->find("timelineList");
        return {list, list ? qobject_cast<QAbstractItemModel *>(list->property("model").value<QObject *>()) : nullptr};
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

// The menu keeps 8 pixels inside the window wherever it is asked for: it moves left and up by its
// own size, which its entries only have once they are laid out (the first menu asked for near the
// bottom ran out of the window with "Удалить" out of reach), and a shorter menu before changes nothing.
TEST_F(MessageTimelineView, TheMenuStaysInsideTheWindowWhereverItIsAskedFor) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    QObject *menu = timeline->property("menu").value<QObject *>();
    ASSERT_TRUE(menu);
    const QSizeF window = harness->window()->size();
    struct Case {
        const char *name;
        int row;
        const char *id;
        QPointF at;  // in the timeline, where the pointer asked for it
    };
    // Row 1 is the user's own message (the tallest menu, with edit and delete); row 0 someone else's.
    const Case cases[] = {
        {"own message, bottom right, first menu", 1, "m81", {timeline->width() - 2, timeline->height() - 2}},
        {"someone else's, bottom", 0, "m82", {100, timeline->height() - 20}},
        {"own message after a shorter menu, bottom", 1, "m81", {100, timeline->height() - 20}},
        {"own message, top left", 1, "m81", {0, 0}},
        {"own message, middle", 1, "m81", {200, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF at = timeline->mapToScene(c.at);
        QMetaObject::invokeMethod(timeline, "openMenu", Q_ARG(int, c.row), Q_ARG(QString, c.id), Q_ARG(double, c.at.x()),
                                  Q_ARG(double, c.at.y()), Q_ARG(QString, QString()));
        harness->settle();
        ASSERT_TRUE(timeline->property("menuOpen").toBool());
        const double x = menu->property("x").toDouble(), y = menu->property("y").toDouble();
        const double w = menu->property("width").toDouble(), h = menu->property("height").toDouble();
        EXPECT_GT(h, 4 * 32) << "every entry is laid out";
        EXPECT_GE(x, 8);
        EXPECT_GE(y, 8);
        EXPECT_LE(x + w, window.width() - 8 + 0.5);
        EXPECT_LE(y + h, window.height() - 8 + 0.5);
        // Where it fits, it opens at the pointer, 8 below it.
        if (at.y() + 8 + h <= window.height() - 8) {
            EXPECT_NEAR(y, at.y() + 8, 0.5);
        }
        if (at.x() + w <= window.width() - 8 && at.x() >= 8) {
            EXPECT_NEAR(x, at.x(), 0.5);
        }
        QMetaObject::invokeMethod(menu, "close");
        harness->settle();
    }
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
    // The question reads "Отмена" then "Удалить" whatever the platform's own button order.
    QQuickItem *cancel = harness->find("deleteCancel");
    QQuickItem *confirm = harness->find("deleteConfirm");
    ASSERT_TRUE(cancel && confirm);
    EXPECT_LT(cancel->mapToScene({0, 0}).x(), confirm->mapToScene({0, 0}).x());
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

// The toolbar stands over the older row above its own: the pointer going up from a row onto its
// toolbar, pixel by pixel as a mouse goes, crosses the gap into that older row's area, and the
// older row once took the hover there and the toolbar jumped away from under the pointer.
TEST_F(MessageTimelineView, ThePointerMovingOntoTheToolbarKeepsItsRowHovered) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    auto *hover = timeline->property("panel").value<QObject *>()->property("hover").value<QObject *>();
    ASSERT_TRUE(hover);
    QQuickItem *list = harness->find("timelineList");
    QQuickItem *bubble = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, bubble), Q_ARG(int, 2));
    ASSERT_TRUE(bubble);
    ASSERT_EQ(bubble->property("messageId").toString(), "m80");
    QQuickWindow *window = harness->window();
    const auto hoveredId = [&] { return hover->property("hoveredId").toString(); };
    // The message under a point of the window, as the list lays its rows out.
    const auto rowAt = [&](QPoint at) {
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (!row->isVisible() || row->property("messageId").toString().isEmpty()) continue;
            if (row->contains(row->mapFromScene(at))) return row->property("messageId").toString();
        }
        return QString();
    };

    const QPoint onRow = bubble->mapToScene(QPointF(bubble->width() - 60, bubble->height() - 4)).toPoint();
    QTest::mouseMove(window, onRow);
    harness->settle();
    ASSERT_EQ(hoveredId(), "m80");
    QQuickItem *more = harness->find("toolbarMore");
    ASSERT_TRUE(more && more->isVisible());
    const QPoint onToolbar = more->mapToScene(QPointF(more->width() / 2, more->height() / 2)).toPoint();
    ASSERT_LT(onToolbar.y(), bubble->mapToScene(QPointF(0, 0)).y()) << "the toolbar stands above its row";
    const QString under = rowAt(onToolbar);
    ASSERT_FALSE(under.isEmpty());
    ASSERT_NE(under, "m80") << "an older row lies under the toolbar";

    for (QPoint at = onRow; at.y() > onToolbar.y();) {
        at.ry() -= 1;
        at.setX(onRow.x() + (onToolbar.x() - onRow.x()) * (onRow.y() - at.y()) / (onRow.y() - onToolbar.y()));
        QTest::mouseMove(window, at);
        harness->settle();
        ASSERT_EQ(hoveredId(), "m80") << "the pointer at " << at.x() << "," << at.y() << " handed the hover to "
                                      << hoveredId().toStdString();
    }
    // Resting on the toolbar outlasts the hide delay of the row it left.
    clock.advance(Millis{500});
    harness->settle();
    EXPECT_EQ(hoveredId(), "m80");
    ASSERT_TRUE(more->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onToolbar);
    harness->settle();
    EXPECT_TRUE(timeline->property("menuOpen").toBool());
    EXPECT_EQ(timeline->property("menu").value<QObject *>()->property("messageId").toString(), "m80");
    QMetaObject::invokeMethod(timeline->property("menu").value<QObject *>(), "close");
    harness->settle();
    ASSERT_FALSE(timeline->property("menuOpen").toBool());

    // Off the toolbar, the row under the pointer takes the hover at once.
    const QPoint beside(onToolbar.x() - 300, onToolbar.y());
    QTest::mouseMove(window, QPoint(onToolbar.x() - 150, onToolbar.y()));
    QTest::mouseMove(window, beside);
    harness->settle();
    EXPECT_EQ(hoveredId(), rowAt(beside));
    EXPECT_NE(hoveredId(), "m80");
}

TEST_F(MessageTimelineView, TheLoadingRowStandsAboveTheOldestMessageWhileOlderPagesExist) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    auto *footer = harness->property("timelineList", "footerItem").value<QQuickItem *>();
    ASSERT_TRUE(footer) << "the list could not make its loading row";
    auto *panel = timeline->property("panel").value<QObject *>();
    EXPECT_EQ(footer->property("active").toBool(), panel->property("hasMore").toBool());
}

// The spinner above the oldest loaded message turns only while it can be seen. Off screen, in any
// conversation read from its newest message while older pages exist, it kept the window drawing
// frame after frame at rest, the client busy with a picture nobody saw.
TEST_F(MessageTimelineView, TheOlderPagesSpinnerTurnsOnlyWhileItIsInView) {
    history.fill("c2", 1, 400);
    open("c2");
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    ASSERT_TRUE(timeline->property("panel").value<QObject *>()->property("hasMore").toBool());
    QQuickItem *spinner = harness->find("olderPagesSpinner");
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(spinner->property("running").toBool()) << "far above the newest messages";

    // Scrolled up to it, with the older page on its way, it turns; back down it stops.
    client.holdReplies("message.list");
    QQuickItem *list = harness->find("timelineList");
    harness->click(list);
    harness->key(Qt::Key_Home);  // the oldest loaded message at the top, the spinner just above it
    harness->key(Qt::Key_Up);
    EXPECT_TRUE(spinner->property("running").toBool());
    harness->key(Qt::Key_End);
    EXPECT_FALSE(spinner->property("running").toBool());
    client.release("message.list");
    pumpEvents();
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

// Where the list stands when a message arrives decides whether it follows: from the bottom it keeps
// the newest message in view; scrolled back it stays where the user reads; one's own send always
// brings the list down to it.
TEST_F(MessageTimelineView, TheListFollowsTheNewestMessageFromTheBottomAndAfterOwnSends) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    QQuickItem *list = harness->find("timelineList");
    ASSERT_TRUE(list);
    harness->click(list);
    qint64 nextIndex = 83;
    client.setHandler("message.send", [&](const FakeWebSocketClient::Request &) {
        const qint64 index = nextIndex++;
        return QJsonObject{{"type", "message.send.response"},
                           {"payload", QJsonObject{{"message", messageJson(QStringLiteral("m%1").arg(index), index, "me", "c1",
                                                                           "my own words")}}}};
    });

    // The newest row is the given message and lies wholly inside the viewport.
    const auto newestInView = [&](const QString &id) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        if (!row || row->property("messageId").toString() != id) return false;
        const double top = list->property("contentY").toDouble();
        return row->y() >= top - 0.5 && row->y() + row->height() <= top + list->height() + 0.5;
    };
    const auto arriveFromOthers = [&] {
        const QString id = QStringLiteral("m%1").arg(nextIndex);
        push("message.new", messageJson(id, nextIndex++, "u2", "c1", "from someone else"));
        return id;
    };
    const auto burstFromOthers = [&] {
        QString id;
        for (int i = 0; i < 30; ++i) id = arriveFromOthers();
        // The rest of a burst joins the list when its frame is over.
        clock.advance(MessagesProvider::kArrivalFrame);
        return id;
    };
    std::vector<std::unique_ptr<Pending<SendOutcome>>> sending;
    const auto sendOwn = [&] {
        sending.push_back(std::make_unique<Pending<SendOutcome>>(provider->send("c1", "my own words")));
        pumpEvents();
        // The list goes down a moment after the service has taken the message.
        clock.advance(std::chrono::milliseconds(100));
        return ids().first();
    };

    struct Case {
        const char *name;
        bool scrolledBack;
        std::function<QString()> arrive;
        bool follows;
    };
    const Case cases[] = {
        {"at the bottom, someone else's message", false, arriveFromOthers, true},
        {"scrolled back, someone else's message", true, arriveFromOthers, false},
        {"at the bottom, a burst from others", false, burstFromOthers, true},
        {"scrolled back, a burst from others", true, burstFromOthers, false},
        {"scrolled back, one's own send", true, sendOwn, true},
        {"at the bottom, one's own send", false, sendOwn, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        harness->key(c.scrolledBack ? Qt::Key_Home : Qt::Key_End);
        // The jump first settles (rows made on the way may still be laid out on a slow run), so
        // that only the arrival can move the list afterwards.
        double before = list->property("contentY").toDouble();
        for (int round = 0; round < 20; ++round) {
            harness->settle();
            const double now = list->property("contentY").toDouble();
            if (round > 0 && now == before) break;
            before = now;
        }
        const QString id = c.arrive();
        harness->settle();
        EXPECT_EQ(newestInView(id), c.follows);
        EXPECT_EQ(harness->isShown("scrollToBottom"), !c.follows);
        if (!c.follows) {
            EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), before);
        }
    }
    for (const auto &send : sending) EXPECT_EQ(send->value(), SendOutcome::sent);
}

// Arrivals reach the view at most once a frame, as one insert at the top in their order: the first
// after a quiet frame at the end of its turn, the rest of a burst (spread over many turns) when the
// frame is over. Nothing is lost, each is highlighted, the read mark names the newest, a list that
// stood at the bottom shows the newest and one scrolled back stays where the user left it.
TEST_F(MessageTimelineView, ArrivalsOfAFrameReachTheViewAsOneInsert) {
    const auto [shownView, shownModel] = shownList();
    QQuickItem *list = shownView;
    QAbstractItemModel *model = shownModel;
    ASSERT_TRUE(list && model);
    provider->activate();
    harness->click(list);
    qint64 next = 83;
    const auto pushBurst = [&](int count, int perTurn) {
        for (int sent = 0; sent < count; ++sent) {
            client.pushEvent(QJsonObject{{"type", "message.new"},
                                         {"payload", messageJson(QStringLiteral("m%1").arg(next), next, "u2", "c1", "burst")}});
            ++next;
            if ((sent + 1) % perTurn == 0) pumpEvents();
        }
        pumpEvents();
    };
    const auto newestRowInView = [&] {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        if (!row || row->property("messageId").toString() != ids().first()) return false;
        const double top = list->property("contentY").toDouble();
        return row->y() >= top - 0.5 && row->y() + row->height() <= top + list->height() + 0.5;
    };

    struct Case {
        const char *name;
        bool scrolledBack;
        int perTurn;  // arrivals handled in one event-loop turn
    };
    const Case cases[] = {
        {"at the bottom, all in one turn", false, 50},
        {"at the bottom, one a turn", false, 1},
        {"scrolled back, a few a turn", true, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(1s);  // a quiet moment before the burst
        harness->key(c.scrolledBack ? Qt::Key_Home : Qt::Key_End);
        harness->settle();
        const double contentYBefore = list->property("contentY").toDouble();
        const QString oldestShownBefore = ids().last();
        const qint64 first = next;
        const int rowsBefore = model->rowCount();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

        // The first arrival after the quiet moment is listed at the end of its turn.
        pushBurst(1, 1);
        ASSERT_EQ(inserted.size(), 1);
        EXPECT_EQ(ids().first(), QStringLiteral("m%1").arg(first));
        inserted.clear();

        // The rest of the burst waits for the frame to end, then comes as one insert, in order.
        pushBurst(49, c.perTurn);
        harness->settle();
        EXPECT_EQ(inserted.size(), 0) << "listed before its frame was over";
        // A burst is listed every few drawn frames, not each one: most rows of a per-frame insert
        // were built and pushed away again before the window drew them.
        clock.advance(kListFrame);
        pumpEvents();
        EXPECT_EQ(inserted.size(), 0) << "listed after one drawn frame";
        clock.advance(MessagesProvider::kArrivalFrame - kListFrame);
        pumpEvents();
        harness->settle();
        ASSERT_EQ(inserted.size(), 1);
        EXPECT_EQ(inserted.first().at(1).toInt(), 0);
        EXPECT_EQ(inserted.first().at(2).toInt(), 48);
        EXPECT_EQ(model->rowCount(), rowsBefore + 50);
        for (int i = 0; i < 50; ++i) ASSERT_EQ(ids().at(i), QStringLiteral("m%1").arg(next - 1 - i)) << "row " << i;
        EXPECT_EQ(ids().last(), oldestShownBefore);
        EXPECT_TRUE(provider->isNewMessage(QStringLiteral("m%1").arg(first + 1)));
        EXPECT_TRUE(provider->isNewMessage(QStringLiteral("m%1").arg(next - 1)));
        EXPECT_EQ(payloadsOf("message.mark_read").last().value("msg_index").toInteger(), next - 1);
        EXPECT_EQ(newestRowInView(), !c.scrolledBack);
        EXPECT_EQ(harness->isShown("scrollToBottom"), c.scrolledBack);
        if (c.scrolledBack) {
            EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), contentYBefore);
        }
    }
    screenshot("timeline_after_burst");
}

// A burst longer than the list's window lists only its newest window: the rows it would push out
// go first and the older arrivals are never inserted only to be trimmed; they page in again.
TEST_F(MessageTimelineView, ABurstLongerThanTheWindowListsOnlyItsNewestWindow) {
    const auto [shownView, shownModel] = shownList();
    QQuickItem *list = shownView;
    QAbstractItemModel *model = shownModel;
    ASSERT_TRUE(list && model);
    harness->click(list);
    harness->key(Qt::Key_End);
    harness->settle();
    const int rowsBefore = model->rowCount();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    constexpr qint64 kFirst = 83;
    const qint64 last = kFirst + MessagesProvider::kWindowLimit + 499;
    for (qint64 index = kFirst; index <= last; ++index)
        client.pushEvent(QJsonObject{{"type", "message.new"},
                                     {"payload", messageJson(QStringLiteral("m%1").arg(index), index, "u2", "c1", "burst")}});
    pumpEvents();
    harness->settle();

    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(2).toInt() - inserted.first().at(1).toInt() + 1, MessagesProvider::kWindowLimit);
    int removedRows = 0;
    for (const auto &r : removed) removedRows += r.at(2).toInt() - r.at(1).toInt() + 1;
    EXPECT_EQ(removedRows, rowsBefore) << "only the rows listed before the burst leave";
    EXPECT_EQ(model->rowCount(), MessagesProvider::kWindowLimit);
    EXPECT_EQ(ids().first(), QStringLiteral("m%1").arg(last));
    EXPECT_EQ(ids().last(), QStringLiteral("m%1").arg(last - MessagesProvider::kWindowLimit + 1));
    EXPECT_TRUE(provider->hasMore()) << "the older arrivals page in again";
    EXPECT_TRUE(provider->isNewMessage(QStringLiteral("m%1").arg(last)));
    EXPECT_FALSE(provider->isNewMessage(QStringLiteral("m%1").arg(kFirst)));
    EXPECT_FALSE(harness->isShown("scrollToBottom"));
}

// Opening another conversation lets the rows built for the last one go, those the list pooled for
// reuse included: after paging through a long list, no more rows stay than the new list shows.
TEST_F(MessageTimelineView, AnotherConversationLetsTheLastOnesRowsGo) {
    const auto [shownView, shownModel] = shownList();
    QQuickItem *list = shownView;
    ASSERT_TRUE(list && shownModel);
    QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    QList<QPointer<QQuickItem>> built;
    const auto collect = [&] {
        for (QQuickItem *row : content->childItems())
            if (row->property("messageId").isValid() && !built.contains(row)) built.append(row);
    };
    harness->click(list);
    for (int page = 0; page < 30; ++page) {
        harness->key(Qt::Key_PageUp);
        harness->settle();
        collect();
    }
    ASSERT_GT(built.size(), 20);

    history.fill("c2", 1, 2);
    open("c2");
    harness->settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype alive = std::count_if(built.cbegin(), built.cend(), [](const QPointer<QQuickItem> &row) { return !row.isNull(); });
    EXPECT_LE(alive, shownModel->rowCount()) << "of " << built.size() << " rows built for the last conversation";
}

// The composer grows (an attachment strip, the edit bar) and the list above it gets shorter: a
// list showing the newest message keeps showing it; one scrolled back is not pulled down.
TEST_F(MessageTimelineView, AShorterListKeepsTheNewestMessageInViewWhenItShowedIt) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    QQuickItem *list = harness->find("timelineList");
    ASSERT_TRUE(list);
    harness->click(list);
    // The timeline fills its frame, as it fills the panel above the composer.
    QQuickItem *frame = timeline->parentItem();
    ASSERT_TRUE(frame);
    const double fullHeight = frame->height();
    const auto newestWhollyInView = [&] {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        if (!row) return false;
        const double top = list->property("contentY").toDouble();
        return row->y() >= top - 0.5 && row->y() + row->height() <= top + list->height() + 0.5;
    };

    for (const bool scrolledBack : {false, true}) {
        SCOPED_TRACE(scrolledBack ? "scrolled back" : "at the newest message");
        frame->setHeight(fullHeight);
        harness->settle();
        harness->key(scrolledBack ? Qt::Key_Home : Qt::Key_End);
        harness->settle();
        for (const double shrink : {120.0, 260.0}) {
            frame->setHeight(fullHeight - shrink);
            harness->settle();
            EXPECT_EQ(newestWhollyInView(), !scrolledBack) << "shorter by " << shrink;
            EXPECT_EQ(harness->isShown("scrollToBottom"), scrolledBack);
        }
    }
}

// A bot's row names it and its severity, shows the thread strip that opens the thread, and its
// group mentions open the sheet of who they reach.
TEST_F(MessageTimelineView, ABotRowShowsItsLabelsItsThreadStripAndOpensWhoAGroupMentionReaches) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    QJsonObject bot = messageJson("m83", 83, "bot1", "c1", "@all смотрите, @design тоже");
    bot.insert("author_type", "bot");
    bot.insert("severity", "Critical");
    bot.insert("mention_details", QJsonArray{QJsonObject{{"type", "all"}, {"target_id", ""}, {"display_name", "@all"}},
                                             QJsonObject{{"type", "tag"}, {"target_id", "t1"}, {"display_name", "@design"}}});
    bot.insert("thread", QJsonObject{{"thread_id", "t83"},
                                     {"reply_count", 3},
                                     {"last_author_id", "u3"},
                                     {"updated_at", clock.now().toUTC().addSecs(-3 * 3600).toString(Qt::ISODate)}});
    push("message.new", bot);
    harness->settle();

    // The newest row's own items (every row has its badge and strip, hidden where they do not apply).
    QQuickItem *list = harness->find("timelineList");
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
    ASSERT_TRUE(row);
    const auto inRow = [&](const QString &name) -> QQuickItem * {
        QList<QQuickItem *> items{row};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() == name && items.at(i)->isVisible()) return items.at(i);
            items += items.at(i)->childItems();
        }
        return nullptr;
    };
    const auto textIn = [&](const QString &name) { return inRow(name) ? inRow(name)->property("text").toString() : QString(); };

    EXPECT_EQ(textIn("authorLabel"), "Бот");
    EXPECT_EQ(textIn("severityBadge"), "Критично");
    EXPECT_EQ(textIn("threadCount"), "3 ответа");
    EXPECT_EQ(textIn("threadTime"), "· 3ч назад");
    EXPECT_TRUE(inRow("threadLastAuthor"));
    // Replies past the read mark, the last by someone else: the dot, but no count of new ones.
    EXPECT_TRUE(inRow("threadNewsDot"));
    EXPECT_FALSE(inRow("threadNew"));
    screenshot("timeline_bot_thread");

    QSignalSpy threads(timeline, SIGNAL(threadRequested(QString)));
    ASSERT_TRUE(inRow("threadSummary"));
    harness->click(inRow("threadSummary"));
    ASSERT_EQ(threads.size(), 1);
    EXPECT_EQ(threads.at(0).at(0).toString(), "m83");

    // The body's mention anchors, tapped as the text reports them.
    QQuickItem *body = inRow("bodyText");
    ASSERT_TRUE(body);
    struct Case {
        const char *link;
        QString title;
    };
    const Case cases[] = {
        {"mention:0", "Все участники"},
        {"mention:1", "@design"},  // the tag is not among the loaded ones: the mention's own text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        QMetaObject::invokeMethod(body, "linkActivated", Q_ARG(QString, QString(c.link)));
        harness->settle();
        ASSERT_TRUE(harness->isShown("mentionTitle"));
        EXPECT_EQ(harness->property("mentionTitle", "text").toString(), c.title);
        screenshot(QString("mention_sheet_") + c.link[8]);
        harness->key(Qt::Key_Escape);
        harness->settle();
        EXPECT_FALSE(harness->isShown("mentionTitle"));
    }
}

namespace {

class QuietNativeAppearance final : public NativeAppearanceServiceInterface {
public:
    QCoro::Task<> setThemeMode(ThemeMode) override { co_return; }
};

} // namespace

// Message bodies are set in the chat text size the user chose, and follow a new choice at once.
TEST_F(MessageTimelineView, BodiesFollowTheChatTextSize) {
    AppearanceProvider appearance(std::make_shared<QuietNativeAppearance>(),
                                  std::make_shared<AppearanceRepositoryImpl>(std::make_shared<MemoryStorageRepository>()));
    ServiceLocator::instance().registerSingleton<AppearanceProvider>(
        std::shared_ptr<AppearanceProvider>(&appearance, [](AppearanceProvider *) {}));
    runTask(appearance.setChatTextSize(ChatTextSize::Large));
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    const auto newestBody = [&] {
        QQuickItem *list = harness->find("timelineList");
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        QList<QQuickItem *> items{row};
        for (qsizetype i = 0; row && i < items.size(); ++i) {
            if (items.at(i)->objectName() == "bodyText" && items.at(i)->isVisible()) return items.at(i)->property("text").toString();
            items += items.at(i)->childItems();
        }
        return QString();
    };
    EXPECT_TRUE(newestBody().contains("font-size:16px")) << newestBody().toStdString();
    runTask(appearance.setChatTextSize(ChatTextSize::Small));
    harness->settle();
    EXPECT_TRUE(newestBody().contains("font-size:12px")) << newestBody().toStdString();
}

// A body shows its emoji as pictures over their places; a selection of it copies as the emoji it shows, from the copy
// key and from the menu, with its line breaks as line breaks.
TEST_F(MessageTimelineView, ASelectionWithEmojiCopiesAsTheEmojiItShows) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    push("message.new", messageJson("m83", 83, "u2", "c1", "ок ✅🎉\nдальше 👍🏽 конец"));
    harness->settle();
    QQuickItem *list = harness->find("timelineList");
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
    ASSERT_TRUE(row);
    QQuickItem *body = nullptr;
    for (QList<QQuickItem *> items{row}; !items.isEmpty();) {
        QQuickItem *item = items.takeFirst();
        if (item->objectName() == "bodyText" && item->isVisible()) body = item;
        items += item->childItems();
    }
    ASSERT_TRUE(body);
    // The pictures show where the emoji stand: ✅ is green.
    QRectF tick;
    QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, tick), Q_ARG(int, 3));
    const QRect shown = body->mapRectToScene(QRectF(tick.x(), tick.y(), tick.height(), tick.height())).toAlignedRect();
    const QImage frame = harness->window()->grabWindow();
    int green = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            green += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        }
    EXPECT_GT(green, shown.width() * shown.height() / 4) << "the tick's picture is not drawn";
    screenshot("timeline_emoji");
    const QString expected = "ок ✅🎉\nдальше 👍🏽";
    // "ок " and two emoji of two characters each, the line break, "дальше " and one emoji.
    QMetaObject::invokeMethod(body, "select", Q_ARG(int, 0), Q_ARG(int, 17));

    QGuiApplication::clipboard()->clear();
    body->forceActiveFocus();
    harness->key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, body->mapToScene({10, 8}).toPoint());
    harness->settle();
    ASSERT_TRUE(timeline->property("menuOpen").toBool());
    harness->click("menu_copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}


// A body without markup, links, mentions or emoji is drawn as plain text (a burst builds the rows in
// view every frame); with any of them it is the rich view from the start. The pointer coming onto a
// plain body puts the rich view in its place at the same height, and a drag over it selects what
// the copy key copies.
TEST_F(MessageTimelineView, APlainBodyBecomesSelectableWhenThePointerComesToIt) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    QQuickItem *list = harness->find("timelineList");
    const auto newestBody = [&]() -> QQuickItem * {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        for (QList<QQuickItem *> items{row}; row && !items.isEmpty();) {
            QQuickItem *item = items.takeFirst();
            if (item->objectName() == "bodyText" && item->isVisible()) return item;
            items += item->childItems();
        }
        return nullptr;
    };
    struct Case {
        const char *text;
        bool plain;
    };
    const Case cases[] = {
        {"Обычная строка, вторая часть & <b>не разметка</b>\nи вторая строка", true},
        {"Есть **жирное** слово", false},
        {"Ссылка https://e.example внутри", false},
        {"Эмодзи 👍 в тексте", false},
        {"Два  пробела подряд", false},  // rich text would fold them: the plain view would differ
        {"Строка\n```\nкод\n```", false},
    };
    qint64 index = 83;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        push("message.new", messageJson(QString("m%1").arg(index), index, "u2", "c1", QString::fromUtf8(c.text)));
        ++index;
        clock.advance(MessagesProvider::kArrivalFrame);  // each its own frame
        harness->settle();
        QQuickItem *body = newestBody();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->inherits("QQuickTextEdit"), !c.plain);
    }

    push("message.new", messageJson("m90", 90, "u2", "c1", "Первое слово и второе\nвторая строка тоже здесь"));
    clock.advance(MessagesProvider::kArrivalFrame);
    harness->settle();
    QQuickItem *plain = newestBody();
    ASSERT_TRUE(plain);
    ASSERT_FALSE(plain->inherits("QQuickTextEdit"));
    EXPECT_EQ(plain->property("text").toString(), "Первое слово и второе\nвторая строка тоже здесь");
    const qreal plainHeight = plain->height();
    const QPointF topLeft = plain->mapToScene(QPointF(0, 0));
    screenshot("timeline_plain_body");

    QQuickWindow *window = harness->window();
    const QPoint start = plain->mapToScene(QPointF(1, plain->height() / 4)).toPoint();
    QTest::mouseMove(window, start);
    harness->settle();
    QQuickItem *rich = newestBody();
    ASSERT_TRUE(rich);
    ASSERT_TRUE(rich->inherits("QQuickTextEdit")) << "the pointer on the body makes it the rich view";
    EXPECT_EQ(rich->height(), plainHeight) << "the rich view takes the plain one's place";
    EXPECT_EQ(rich->mapToScene(QPointF(0, 0)), topLeft);

    // A drag from the start over the first line selects its start.
    QRectF wordEnd;
    QMetaObject::invokeMethod(rich, "positionToRectangle", Q_RETURN_ARG(QRectF, wordEnd), Q_ARG(int, 12));
    const QPoint end = rich->mapToScene(QPointF(wordEnd.x(), wordEnd.center().y())).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, start + (end - start) * step / 4);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
    harness->settle();
    EXPECT_EQ(rich->property("selectedText").toString(), "Первое слово");
    QGuiApplication::clipboard()->clear();
    rich->forceActiveFocus();
    harness->key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Первое слово");
    screenshot("timeline_plain_body_selected");
}

// A received body of a million characters lays out only its start, with "Показать полностью"
// under it (laying it all out held the window for most of a minute); a short body has no link,
// and the link shows a long body whole.
TEST_F(MessageTimelineView, ALongBodyShowsItsStartUntilTheUserAsksForTheRest) {
    ASSERT_TRUE(showTimeline());
    const auto rowOf = [&](const QString &id) -> QQuickItem * {
        QQuickItem *list = harness->find("timelineList");
        for (int i = 0; i < list->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            if (row && row->property("messageId").toString() == id) return row;
        }
        return nullptr;
    };
    // The characters the row's text parts lay out, and its link when shown.
    struct Shown {
        qsizetype characters = 0;
        bool link = false;
    };
    const auto shownOf = [](QQuickItem *row) {
        Shown shown;
        QList<QQuickItem *> items{row};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items.at(i);
            if (!item->isVisible()) continue;
            // A plain body is a Text, with no count of characters of its own.
            if (item->objectName() == "bodyText")
                shown.characters += item->inherits("QQuickTextEdit") ? item->property("length").toInt()
                                                                     : int(item->property("text").toString().size());
            if (item->objectName() == "showWholeBody") shown.link = true;
            items += item->childItems();
        }
        return shown;
    };
    struct Case {
        const char *name;
        QString text;
        bool cut;
    };
    const Case cases[] = {
        {"a million characters on one line", QString(1'000'000, u'x'), true},
        {"a hundred thousand short lines", QString("строка\n").repeated(100'000), true},
        {"a short body", QStringLiteral("коротко"), false},
    };
    qint64 index = 83;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("m%1").arg(index);
        push("message.new", messageJson(id, index++, "u2", "c1", c.text));
        clock.advance(MessagesProvider::kArrivalFrame);  // each its own frame
        harness->settle();
        QQuickItem *row = rowOf(id);
        ASSERT_TRUE(row);
        const Shown shown = shownOf(row);
        EXPECT_EQ(shown.link, c.cut);
        if (c.cut) EXPECT_LE(shown.characters, timeline::kBodyPreviewChars);
        else EXPECT_EQ(shown.characters, c.text.size());
    }

    // Long, yet cheap enough to lay out whole here.
    const QString longer = QString("слово ").repeated(1000);
    push("message.new", messageJson("m90", 90, "u2", "c1", longer));
    clock.advance(MessagesProvider::kArrivalFrame);
    harness->settle();
    QQuickItem *row = rowOf("m90");
    ASSERT_TRUE(row);
    ASSERT_TRUE(shownOf(row).link);
    QQuickItem *link = nullptr;
    for (QQuickItem *item : row->findChildren<QQuickItem *>("showWholeBody")) link = item;
    ASSERT_TRUE(link);
    harness->click(link);
    harness->settle();
    row = rowOf("m90");
    ASSERT_TRUE(row);
    EXPECT_FALSE(shownOf(row).link);
    EXPECT_EQ(shownOf(row).characters, longer.trimmed().size());
}

// The emoji of a body are drawn over their places, by one layer, wherever the text puts them: on
// arrival, and again when the body wraps anew at another width. A body without emoji has no layer.
TEST_F(MessageTimelineView, EmojiAreDrawnOverTheirPlacesAsTheBodyWraps) {
    QQuickItem *timeline = showTimeline();
    ASSERT_TRUE(timeline);
    QString many = "много: ";
    for (int i = 0; i < 60; ++i) many += QStringList{"😀", "🇷🇺", "👩‍💻", "✅"}.at(i % 4);
    push("message.new", messageJson("m83", 83, "u2", "c1", many + " и текст"));
    clock.advance(MessagesProvider::kArrivalFrame);
    harness->settle();
    QQuickItem *list = harness->find("timelineList");
    const auto bodyOf = [&](int index) -> QQuickItem * {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        for (QList<QQuickItem *> items{row}; row && !items.isEmpty();) {
            QQuickItem *item = items.takeFirst();
            if (item->objectName() == "bodyText" && item->isVisible()) return item;
            items += item->childItems();
        }
        return nullptr;
    };
    QQuickItem *body = bodyOf(0);
    ASSERT_TRUE(body);
    EXPECT_FALSE(EmojiLayer::of(bodyOf(1))) << "a body without emoji keeps no layer";
    // Each emoji starts where its place does, on its place's line, as wide as the place.
    const auto expectOverPlaces = [&](const char *when) {
        const EmojiLayer *layer = EmojiLayer::of(body);
        ASSERT_TRUE(layer) << when;
        const QList<QRectF> rects = layer->emojiRects();
        ASSERT_EQ(rects.size(), 60) << when;
        for (int i = 0; i < rects.size(); ++i) {
            const int position = 7 + 2 * i;
            QRectF start, end;
            QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, start), Q_ARG(int, position));
            QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, end), Q_ARG(int, position + 1));
            // Drawn on whole pixels, so within half a pixel of the place.
            EXPECT_NEAR(rects.at(i).x(), start.x(), 0.51) << when << ": emoji " << i;
            EXPECT_NEAR(rects.at(i).width(), 2 * (end.x() - start.x()), 0.01) << when << ": emoji " << i;
            EXPECT_TRUE(rects.at(i).center().y() > start.top() && rects.at(i).center().y() < start.bottom()) << when << ": emoji " << i;
        }
    };
    expectOverPlaces("on arrival");
    const double lines = body->property("lineCount").toDouble();
    timeline->parentItem()->setWidth(timeline->width() / 2);
    harness->settle();
    ASSERT_GT(body->property("lineCount").toDouble(), lines) << "the body wraps anew";
    expectOverPlaces("narrower");
}

// Rows are built once and then given other messages (paging back reuses them; an edit gives a row
// a new body): plain bodies, rich ones and bodies alike but for their emoji. Every row in view
// shows its own message's text, emoji included.
TEST_F(MessageTimelineView, RowsShowTheirOwnBodiesWhilePagingBackAndAfterEdits) {
    const QStringList texts{"Отлично 😀", "Отлично 🎉", "просто текст", "**жирный** и `код`", "> цитата\nответ"};
    const QStringList shown{"Отлично 😀", "Отлично 🎉", "просто текст", "жирный и код", ""};
    for (int i = 1; i <= 120; ++i)
        history.add(messageJson(QStringLiteral("n%1").arg(i), i, "u2", "c2", texts.at(i % texts.size())));
    open("c2");
    const auto [list, model] = shownList();
    ASSERT_TRUE(list && model);
    QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    // The text a row's body shows: a plain view's text, or a rich view's with its emoji drawn.
    const auto bodyShown = [](QQuickItem *row) -> QString {
        for (QList<QQuickItem *> items{row}; !items.isEmpty();) {
            QQuickItem *item = items.takeFirst();
            if (!item->isVisible()) continue;
            if (item->objectName() == "bodyText") {
                auto *document = item->property("textDocument").value<QQuickTextDocument *>();
                if (!document || !document->textDocument()) return item->property("text").toString();
                const int end = document->textDocument()->characterCount() - 1;
                return messagerichtext::plainText(*document->textDocument(), 0, end);
            }
            items += item->childItems();
        }
        return QStringLiteral("<none>");
    };
    QHash<QString, QString> expected;
    for (int i = 1; i <= 120; ++i) expected.insert(QStringLiteral("n%1").arg(i), shown.at(i % shown.size()));
    int checked = 0;
    const auto expectOwnBodies = [&](const std::string &when) {
        for (QQuickItem *row : content->childItems()) {
            const QString id = row->property("messageId").toString();
            if (!row->isVisible() || !expected.contains(id) || expected.value(id).isEmpty()) continue;  // a quote: two views
            EXPECT_EQ(bodyShown(row), expected.value(id)) << "row of " << id.toStdString() << " " << when;
            ++checked;
        }
    };
    harness->click(list);
    for (int page = 0; page < 25; ++page) {
        harness->key(Qt::Key_PageUp);
        harness->settle();
        expectOwnBodies("after " + std::to_string(page + 1) + " Page Up");
    }
    EXPECT_GT(checked, 100);

    // Edits that change a shown body's kind or only its emoji.
    harness->key(Qt::Key_End);
    harness->settle();
    const std::pair<const char *, const char *> edits[] = {
        {"n120", "Отлично 🎉"}, {"n119", "**жирный** и `код`"}, {"n116", "Отлично 😀"}, {"n118", "> цитата\nответ"}};
    for (const auto &[id, text] : edits) {
        push("message.edited", QJsonObject{{"message_id", id}, {"conversation_id", "c2"}, {"text", text}});
        harness->settle();
        expected.insert(id, shown.at(texts.indexOf(text)));
        expectOwnBodies(std::string("after ") + id + " was edited");
    }
    expected.insert("n118", "Отлично 👍");
    push("message.edited", QJsonObject{{"message_id", "n118"}, {"conversation_id", "c2"}, {"text", "Отлично 👍"}});
    harness->settle();
    expectOwnBodies("after the quote became a text");
    screenshot("timeline_paged_back");
}
