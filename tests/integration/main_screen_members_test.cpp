// Two members of one space on the devservice: the signed-in user on the application's page stack
// with the real main screen, and another member on a plain connection of their own. The test presses
// what the user presses and reads what the other member is sent. Time is a ManualClock; only
// loopback I/O runs on the event loop.
#include "composed_app.h"
#include "devservice_test_fixture.h"

#include "domain/entities/appearance_settings.h"
#include "families/conversation_store.h"
#include "families/message_store.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/caret_rest.h"
#include "presentation/services/page_sweeper.h"
#include "presentation/services/snack_bar_service.h"
#include "support/qml_harness.h"
#include "theme/app_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class MainScreenMembersTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    DevUser *ann = nullptr;
    DevUser *bob = nullptr;
    QString spaceId;
    QString general;  // the space's first channel, where bob wrote
    QString bobsMessage;
    std::unique_ptr<MemberConnection> bobConnection;
    QList<QJsonObject> bobFrames;  // what the service pushed to bob

    void SetUp() override {
        locator.reset();
        service.setConsole([](const QString &) {});
        ASSERT_TRUE(service.listen());
        ann = &newVerifiedUser(service, "ann");
        bob = &newVerifiedUser(service, "bob");
        spaceId = shareASpace(service, ann->id, {bob->id});
        const QString &space = spaceId;

        ApiConfig config;
        config.wsUrl = service.wsUrl().toString();
        bobConnection = std::make_unique<MemberConnection>(service, clock, *bob, config);
        QObject::connect(&bobConnection->ws, &WebSocketClient::messageStream, &bobConnection->ws,
                         [this](const QJsonObject &frame) { bobFrames.append(frame); });
        const QJsonArray listed = bobConnection->request("conversation.list", {{"space_id", space}})
                                      .value("conversations").toArray();
        ASSERT_FALSE(listed.isEmpty());
        general = listed.first().toObject().value("conversation_id").toString();
        bobsMessage = bobConnection->request("message.send", {{"conversation_id", general}, {"text", "who takes the release?"}})
                          .value("message").toObject().value("message_id").toString();
        ASSERT_FALSE(bobsMessage.isEmpty());

        startApp(service.wsUrl().toString(), standardAreaModules());
        ASSERT_TRUE(spinUntil([&] { return locator.get<AuthProvider>().state() == AuthState::unauthenticated; }));
        runTask(locator.get<AuthProvider>().login("ann@example.org", "password1"));
        ASSERT_EQ(locator.get<AuthProvider>().state(), AuthState::authenticated);
        ASSERT_TRUE(spinUntil([&] { return !locator.get<SpacesProvider>().selectedSpaceId().isEmpty(); }));
    }

    void TearDown() override {
        harness.reset();
        bobConnection.reset();
        endApp();
    }

    // The application's pages as the root window holds them, the main screen shown with the channel open.
    void openApp() {
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return locator.get<MessagesProvider>().getMessageById(bobsMessage) != nullptr;
        })) << "the channel opens with bob's message";
        harness->settle();
    }

    QString bobSays(const QString &text) {
        return bobConnection->request("message.send", {{"conversation_id", general}, {"text", text}})
            .value("message").toObject().value("message_id").toString();
    }

    // The shown text view of that name whose plain text is `text`.
    QQuickItem *textViewShowing(const QString &objectName, const QString &text) const {
        QList<QQuickItem *> items{harness->window()->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items.at(i);
            if (!item->isVisible()) continue;
            if (item->objectName() == objectName && documentOf(item)->toPlainText() == text) return item;
            items += item->childItems();
        }
        return nullptr;
    }

    // The timeline's row of a message, or null.
    QQuickItem *rowOf(const QString &messageId) const {
        QList<QQuickItem *> items{harness->find("messageTimeline")};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->property("messageId").toString() == messageId) return items.at(i);
            items += items.at(i)->childItems();
        }
        return nullptr;
    }

    // The shown system row whose text is `text`.
    QQuickItem *noticeShowing(const QString &text) const {
        QQuickItem *label = nullptr;
        QList<QQuickItem *> items{harness->window()->contentItem()};
        for (qsizetype i = 0; i < items.size() && !label; ++i) {
            QQuickItem *item = items.at(i);
            if (!item->isVisible()) continue;
            if (item->objectName() == "systemText" && item->property("text").toString() == text) label = item;
            items += item->childItems();
        }
        // The label stands in the notice's line, which stands in the notice.
        return label ? label->parentItem()->parentItem() : nullptr;
    }

    // The shown item of that name inside `under`, or null.
    static QQuickItem *namedIn(QQuickItem *under, const QString &objectName) {
        QList<QQuickItem *> items{under};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items.at(i);
            if (!item->isVisible()) continue;
            if (item->objectName() == objectName && item->height() > 0) return item;
            items += item->childItems();
        }
        return nullptr;
    }

    static QTextDocument *documentOf(QQuickItem *textView) {
        return textView->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    }

    // The colour the view draws the character at `position` in; invalid where the text has no colour
    // of its own.
    static QColor colourAt(QQuickItem *textView, int position) {
        const QTextBlock block = documentOf(textView)->findBlock(position);
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            const int at = position - block.position();
            if (at >= range.start && at < range.start + range.length) return range.format.foreground().color();
        }
        return {};
    }

    // A right click on the view, then the selection menu's copy; what the clipboard holds after.
    QString copiedWithTheRightClickMenu(QQuickItem *textView) {
        QGuiApplication::clipboard()->setText("before");
        QMetaObject::invokeMethod(textView, "selectAll");
        const QPointF centre = textView->mapToScene(QPointF(textView->width() / 2, textView->height() / 2));
        QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, centre.toPoint());
        harness->settle();
        EXPECT_TRUE(harness->isShown("selectionCopy"));
        EXPECT_FALSE(harness->isShown("messageMenu")) << "the text's own menu, not the message menu";
        harness->click("selectionCopy");
        // The closed menu goes: the next right click finds its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QGuiApplication::clipboard()->text();
    }

    // A click on the thread strip under a message; the thread panel opens.
    void openThreadOfItsStrip(const QString &root) {
        QQuickItem *row = rowOf(root);
        ASSERT_TRUE(row);
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return namedIn(row, "threadSummary") != nullptr;
        }));
        harness->click(namedIn(row, "threadSummary"));
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return harness->isShown("threadPanel");
        }));
    }

    QList<QJsonObject> bobWasSent(const QString &type) const {
        QList<QJsonObject> out;
        for (const QJsonObject &frame : bobFrames)
            if (frame.value("type").toString() == type) out.append(frame.value("payload").toObject());
        return out;
    }
};

// "Начать тред" on bob's message: the thread is made and opens beside the chat, ann's first reply goes
// into it, and bob is told of the thread and of its first reply, which is what his strip shows.
TEST_F(MainScreenMembersTest, AThreadStartedFromTheMenuTakesTheFirstReplyAndTheOtherMemberSeesItsStrip) {
    openApp();
    QQuickItem *timeline = harness->find("messageTimeline");
    ASSERT_TRUE(timeline);
    QMetaObject::invokeMethod(timeline, "openMenu", Q_ARG(int, 0), Q_ARG(QString, bobsMessage), Q_ARG(double, 200.0),
                              Q_ARG(double, 200.0), Q_ARG(QString, QString()));
    harness->settle();
    ASSERT_TRUE(harness->find("menu_create_thread"));
    harness->click("menu_create_thread");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("threadPanel");
    })) << "the new thread opens beside the chat";
    ASSERT_TRUE(spinUntil([&] { return !bobWasSent("thread.created").isEmpty(); }));
    const QJsonObject created = bobWasSent("thread.created").first();
    EXPECT_EQ(created.value("root_message_id").toString(), bobsMessage);
    const QString threadId = created.value("thread_id").toString();

    QQuickItem *field = nullptr;
    for (QQuickItem *item : harness->find("threadPanel")->findChildren<QQuickItem *>("composerField")) field = item;
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    for (const char c : std::string("I will")) QTest::keyClick(harness->window(), c);
    harness->key(Qt::Key_Return);

    ASSERT_TRUE(spinUntil([&] { return !bobWasSent("message.update").isEmpty(); })) << "bob's strip is told of the reply";
    const QJsonObject update = bobWasSent("message.update").last();
    EXPECT_EQ(update.value("message_id").toString(), bobsMessage);
    EXPECT_EQ(update.value("thread").toObject().value("thread_id").toString(), threadId);
    EXPECT_EQ(update.value("thread").toObject().value("reply_count").toInt(), 1);
    const QJsonArray inThread = bobConnection->request("message.list", {{"conversation_id", threadId}}).value("messages").toArray();
    ASSERT_EQ(inThread.size(), 1);
    EXPECT_EQ(inThread.first().toObject().value("text").toString(), "I will");
}

} // namespace

namespace {

// Ann opens the channel and so reads bob's message: bob is told that ann read that very message, which
// turns it read on his side, and nothing is said of messages nobody read.
TEST_F(MainScreenMembersTest, OpeningTheChannelTellsTheAuthorWhoReadWhichMessage) {
    const QString unread = bobConnection->request("message.send", {{"conversation_id", general}, {"text", "anyone?"}})
                               .value("message").toObject().value("message_id").toString();
    EXPECT_TRUE(bobWasSent("message.read").isEmpty());
    openApp();
    ASSERT_TRUE(spinUntil([&] { return bobWasSent("message.read").size() == 2; })) << bobWasSent("message.read").size();
    QStringList read;
    for (const QJsonObject &mark : bobWasSent("message.read")) {
        EXPECT_EQ(mark.value("recipient_id").toString(), ann->id);
        EXPECT_EQ(mark.value("conversation_id").toString(), general);
        EXPECT_FALSE(mark.value("read_at").toString().isEmpty());
        read << mark.value("message_id").toString();
    }
    EXPECT_EQ(read, (QStringList{bobsMessage, unread}));

    // Bob's own reading of the channel tells nobody anything: the messages in it are ann's to be told of.
    bobConnection->request("message.mark_read", {{"conversation_id", general}, {"msg_index", 2}});
    pumpEvents();
    EXPECT_EQ(bobWasSent("message.read").size(), 2);
}

// A message reaches ann's open client, so bob hears it was delivered to her; the one he sent before she
// signed in is not reported delivered.
TEST_F(MainScreenMembersTest, AMessageHandedToAnOpenClientIsReportedDeliveredToItsAuthor) {
    openApp();
    pumpEvents();
    EXPECT_TRUE(bobWasSent("message.delivered").isEmpty());
    const QString seen = bobSays("ann is here");
    ASSERT_TRUE(spinUntil([&] { return !bobWasSent("message.delivered").isEmpty(); }));
    const QList<QJsonObject> delivered = bobWasSent("message.delivered");
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first().value("message_id").toString(), seen);
    EXPECT_EQ(delivered.first().value("recipient_id").toString(), ann->id);
    EXPECT_EQ(delivered.first().value("conversation_id").toString(), general);
    EXPECT_FALSE(delivered.first().value("delivered_at").toString().isEmpty());
}

} // namespace

namespace {

// Bob's code fenced as Python shows its keywords, numbers and comments in the highlighter's colours
// and the rest of it uncoloured; his plain code and his quote offer copy on a right click, and what
// lands on the clipboard is the text exactly: the tab of the code, the emoji of the quote.
TEST_F(MainScreenMembersTest, NamedCodeIsHighlightedAndPlainCodeAndQuotesCopyExactly) {
    const QString python = "def ready(n):\n    return n > 10  # enough";
    bobSays("```python\n" + python + "\n```");
    bobSays("```\nmake\tall\n```\n\n> ship \U0001F680 it");
    openApp();
    harness->settle();

    QQuickItem *highlighted = textViewShowing("codeText", python);
    ASSERT_TRUE(highlighted);
    const struct {
        const char *word;
        QColor colour;
    } expected[] = {{"def", AppTheme::codeKeyword()}, {"return", AppTheme::codeKeyword()}, {"10", AppTheme::codeNumber()},
                    {"# enough", AppTheme::codeComment()}, {"ready", QColor()}, {"n >", QColor()}};
    for (const auto &e : expected)
        EXPECT_EQ(colourAt(highlighted, int(python.indexOf(QString::fromUtf8(e.word)))), e.colour) << e.word;
    harness->saveForReview("code_highlighted_light");
    locator.get<AppTheme>().setThemeMode(ThemeMode::Dark);
    locator.get<AppTheme>().settle();
    harness->saveForReview("code_highlighted_dark");

    QQuickItem *plain = textViewShowing("codeText", "make\tall");
    ASSERT_TRUE(plain);
    EXPECT_EQ(copiedWithTheRightClickMenu(plain), "make\tall");
    QQuickItem *quote = namedIn(harness->window()->contentItem(), "quoteText");
    ASSERT_TRUE(quote);
    EXPECT_EQ(copiedWithTheRightClickMenu(quote), "ship \U0001F680 it");
}

} // namespace

namespace {

// The service's notices in the channel take the icon and colour of their type; the guest call's
// offers its chat, the one with a thread shows its summary, and both open beside the chat. A message
// of an account since deleted shows the placeholder, not the picture its author had.
TEST_F(MainScreenMembersTest, NoticesShowTheirTypeAndLeadIntoTheirThreadsAndAGoneAuthorHasThePlaceholder) {
    auto &messages = service.stores().get<devservice::MessageStore>();
    messages.postNotice(general, bob->id, "user_joined", "bob joined the channel");
    messages.postNotice(general, bob->id, "guest_call_thread", "A guest called");
    messages.postNotice(general, bob->id, "rtc_call_missed", "Missed call from bob");
    const QString renamed = "bob renamed the channel";
    messages.postNotice(general, bob->id, "channel_renamed", renamed);
    const QJsonArray history = bobConnection->request("message.list", {{"conversation_id", general}}).value("messages").toArray();
    QString renamedId;
    for (const QJsonValue &m : history)
        if (m.toObject().value("text").toString() == renamed) renamedId = m.toObject().value("message_id").toString();
    const QString thread = bobConnection->request("thread.create", {{"root_message_id", renamedId}, {"parent_conversation_id", general}})
                               .value("thread_id").toString();
    ASSERT_FALSE(thread.isEmpty());
    bobConnection->request("message.send", {{"conversation_id", thread}, {"text", "new name is fine"}});
    bob->avatarUrl = "http://127.0.0.1:9/bob.png";
    bob->deleted = true;
    openApp();

    const struct {
        QString text;
        const char *icon;
        QColor colour;
        bool callChat;
        bool summary;
    } notices[] = {
        {"bob joined the channel", "person_add_alt", AppTheme::success(), false, false},
        {"A guest called", "chat_bubble_outline", AppTheme::accent(), true, false},
        {"Missed call from bob", "phone_missed", AppTheme::danger(), false, false},
        {renamed, "edit", AppTheme::accent(), false, true},
    };
    for (const auto &n : notices) {
        SCOPED_TRACE(n.text.toStdString());
        QQuickItem *notice = noticeShowing(n.text);
        ASSERT_TRUE(notice);
        QQuickItem *icon = namedIn(notice, "systemIcon");
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->property("name").toString(), n.icon);
        EXPECT_EQ(icon->property("color").value<QColor>(), n.colour);
        EXPECT_EQ(namedIn(notice, "openCallChat") != nullptr, n.callChat);
        EXPECT_EQ(namedIn(notice, "threadSummary") != nullptr, n.summary);
    }
    harness->saveForReview("system_rows_light");

    harness->click(namedIn(noticeShowing(renamed), "threadSummary"));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("threadPanel");
    })) << "the notice's thread opens beside the chat";
    harness->click("closeThread");
    harness->click(namedIn(noticeShowing("A guest called"), "openCallChat"));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("threadPanel");
    })) << "the call's chat opens beside the chat";

    QQuickItem *bobsRow = rowOf(bobsMessage);
    ASSERT_TRUE(bobsRow);
    QQuickItem *avatar = namedIn(bobsRow, "authorAvatar");
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->property("neutral").toBool()) << "the placeholder of a deleted account";
    EXPECT_EQ(avatar->property("url").toString(), "");
}

} // namespace

namespace {

// The service turns down a pin, a rename and an unpin in the thread panel: each tells why in its own
// words (a pin below the limit is not blamed on the limit), and the thread stays as it was.
TEST_F(MainScreenMembersTest, ThreadPanelSaysWhichThreadChangeFailed) {
    // Bob's message has a thread ann pinned; his second one a thread that is not pinned.
    const QString pinnedRoot = bobsMessage;
    const QString otherRoot = bobSays("and who writes the notes?");
    QStringList threads;
    for (const QString &root : {pinnedRoot, otherRoot}) {
        threads << bobConnection->request("thread.create", {{"root_message_id", root}, {"parent_conversation_id", general}})
                       .value("thread_id").toString();
        bobConnection->request("message.send", {{"conversation_id", threads.last()}, {"text", "me"}});
    }
    ASSERT_TRUE(service.stores().get<devservice::ConversationStore>()
                    .threadPin(ann->id, {{"thread_id", threads.first()}, {"conversation_id", general}}).error.isEmpty());
    const QMap<QString, QString> refusals{{"thread.pin", "thread is archived"},
                                          {"thread.unpin", "thread not found"},
                                          {"thread.update_title", "title is too long"}};
    for (auto it = refusals.begin(); it != refusals.end(); ++it)
        service.handleSession(it.key(), [error = it.value()](const devservice::ServiceRequest &request, const devservice::Caller &) {
            devservice::replyFailure(request, error);
        });
    openApp();
    auto &snack = locator.get<SnackBarService>();
    openThreadOfItsStrip(otherRoot);
    harness->click("pinThread");
    ASSERT_TRUE(spinUntil([&] { return snack.shown(); }));
    EXPECT_EQ(snack.text(), "thread is archived") << "one pinned thread is no limit";
    snack.dismiss();
    harness->click("renameThread");
    ASSERT_TRUE(harness->isShown("threadTitleField"));
    for (const char c : std::string("Notes")) QTest::keyClick(harness->window(), c);
    harness->click("saveThreadTitle");
    ASSERT_TRUE(spinUntil([&] { return snack.shown(); }));
    EXPECT_EQ(snack.text(), "title is too long");
    snack.dismiss();
    harness->click("closeThread");

    openThreadOfItsStrip(pinnedRoot);
    harness->click("pinThread");
    ASSERT_TRUE(spinUntil([&] { return snack.shown(); }));
    EXPECT_EQ(snack.text(), "thread not found");
    EXPECT_TRUE(locator.get<ConversationsProvider>().isPinnedThread(threads.first()));
}

// A call from a direct chat that the service refuses before anyone rings has no call page to show
// its error on: a notice says why, and the chat stays as it was, nothing ringing.
TEST_F(MainScreenMembersTest, ACallTheServiceRefusesSaysWhy) {
    const struct {
        const char *what;
        QJsonObject reply;
        QString told;
    } refusals[] = {
        {"a limit", QJsonObject{{"grpc_code", "RATE_LIMIT"}, {"grpc_error", "too many rooms"}},
         "Превышен лимит создания голосовых каналов (10 в час). Попробуйте позже."},
        // Told as the call page tells a failure: the error with its kind and code.
        {"the service's own reason", QJsonObject{{"error", "calls are switched off"}, {"code", "UNAVAILABLE"}},
         "UnknownApiException: calls are switched off (code: UNAVAILABLE)"},
    };
    QJsonObject refusal;
    service.handleSession("voice.join", [&refusal](const devservice::ServiceRequest &request, const devservice::Caller &) {
        request.reply(refusal);
    });
    openApp();
    runTask(locator.get<ConversationsProvider>().openDirectChatFromMember(QString(), bob->id, QStringLiteral("bob"), spaceId));
    harness->settle();
    auto &snack = locator.get<SnackBarService>();
    auto &calls = locator.get<RtcProvider>();
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        refusal = c.reply;
        harness->click("startCallButton");
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return snack.shown();
        }));
        EXPECT_EQ(snack.text(), c.told);
        EXPECT_TRUE(harness->isShown("snackBarText"));
        EXPECT_EQ(calls.state().status, RtcCallStatus::idle);
        EXPECT_NE(locator.get<Navigator>().currentPage(), "RtcCallScreen") << "no call page opened";
        EXPECT_TRUE(harness->isShown("startCallButton")) << "the chat stays open";
        snack.dismiss();
        harness->settle();
    }
}

} // namespace

// Bob's thread opened from its strip under his message takes the keyboard: what ann types next goes
// into the thread, not into the chat and not nowhere.
TEST_F(MainScreenMembersTest, AThreadOpenedFromItsStripIsReadyToType) {
    const QString thread = bobConnection->request("thread.create", {{"root_message_id", bobsMessage}, {"parent_conversation_id", general}})
                               .value("thread_id").toString();
    ASSERT_FALSE(thread.isEmpty());
    bobConnection->request("message.send", {{"conversation_id", thread}, {"text", "who?"}});
    openApp();
    openThreadOfItsStrip(bobsMessage);
    QQuickItem *field = nullptr;
    for (QQuickItem *item : harness->find("threadPanel")->findChildren<QQuickItem *>("composerField")) field = item;
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus()) << "the list took the keyboard back from the thread";
    for (const char c : std::string("me")) QTest::keyClick(harness->window(), c);
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] {
        return bobConnection->request("message.list", {{"conversation_id", thread}}).value("messages").toArray().size() == 2;
    })) << "ann's answer went into the thread";
}

// A page over the main screen hides its timeline, and the rows must keep their heights: at height 0
// the list made a row for every message of the conversation (a long channel held a core and grew
// past a gigabyte behind the members page).
TEST_F(MainScreenMembersTest, ATimelineHiddenBehindAnotherPageKeepsMakingOnlyTheRowsItShows) {
    // Tall rows: a first page holds far more than the view and its margin.
    for (int i = 0; i < 120; ++i) bobSays(QStringLiteral("line %1\nsecond\nthird\nfourth\nfifth").arg(i));
    ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return locator.get<MessagesProvider>().messages().size() >= 40;
    }));
    harness->settle();
    const int loaded = int(locator.get<MessagesProvider>().messages().size());
    QQuickItem *list = harness->find("timelineList");
    ASSERT_TRUE(list);
    const auto madeRows = [&] {
        int rows = 0;
        for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (!item->property("messageId").toString().isEmpty()) ++rows;
        return rows;
    };
    const int shownRows = madeRows();
    ASSERT_GT(shownRows, 0);
    ASSERT_LT(shownRows, loaded) << "only the rows in and near the view";

    harness->click("membersSection");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("membersTable");
    }));
    bobSays("one more while the page is open");
    pumpEvents();
    harness->settle();
    EXPECT_LE(madeRows(), shownRows + 2) << "rows made behind the page";
}

// Leaving the members page lets go of what it held: the page itself, the rows of the space's
// members, and the rows' script contexts. The holder outlives the page, and a large space's rows
// stayed behind for good; so did the rows' contexts, which only the script engine's garbage
// collection frees and which nothing collected at rest.
TEST_F(MainScreenMembersTest, LeavingTheMembersPageLetsItsPageAndRowsGo) {
    openApp();
    auto &members = locator.get<SpaceMembersProvider>();
    harness->click("membersSection");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("membersTable") && members.count() == 2 && harness->isShown("assigner_" + bob->id);
    }));
    QPointer<QQuickItem> page = harness->find("memberSearch");
    while (page && !page->inherits("QQuickPage")) page = page->parentItem();
    ASSERT_TRUE(page);
    QPointer<QQmlContext> rowContext = qmlContext(harness->find("assigner_" + bob->id));
    ASSERT_TRUE(rowContext);

    harness->click("appBarBack");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return page.isNull();
    })) << "the page is destroyed once it is left";
    EXPECT_EQ(members.count(), 0);
    EXPECT_FALSE(members.currentSpaceId().has_value());
    EXPECT_TRUE(harness->isShown("membersSection"));
    clock.advance(PageSweeper::kSettle);
    harness->settle();
    EXPECT_TRUE(rowContext.isNull()) << "a row's context is freed once the page has gone";

    // Coming back loads the list again.
    harness->click("membersSection");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("membersTable") && members.count() == 2;
    }));
}

// A row's "+" makes its list of tags when clicked and drops it when the list closes: a list built
// ahead on every row cost each row of a large space a whole popup (its own model, field and rows),
// and the popups stayed with the rows. Opened again, the list works as before.
TEST_F(MainScreenMembersTest, ARowsTagListIsMadeOnlyWhileItIsOpen) {
    openApp();
    harness->click("membersSection");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("assigner_" + bob->id);
    }));
    // Walked item by item (a list's rows are nobody's QObject children): a list declared in a row
    // is a child of its button, one made by a loader is the loader's item.
    const auto lists = [&] {
        qsizetype found = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            QSet<QObject *> seen;
            for (QObject *child : item->children())
                if (child->objectName() == "tagAssignerPopup") seen.insert(child);
            if (item->inherits("QQuickLoader"))
                if (auto *made = item->property("item").value<QObject *>(); made && made->objectName() == "tagAssignerPopup")
                    seen.insert(made);
            found += seen.size();
            for (QQuickItem *child : item->childItems()) walk(child);
        };
        walk(harness->window()->contentItem());
        return found;
    };
    EXPECT_EQ(lists(), 0) << "no row holds a list before it is asked for";

    for (int opening = 1; opening <= 2; ++opening) {
        harness->click("assigner_" + bob->id);
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return harness->isShown("tagSearch") && harness->isShown("createTagFromAssigner");
        })) << "opening " << opening;
        EXPECT_EQ(lists(), 1);
        harness->saveForReview(QStringLiteral("members_tag_list_%1").arg(opening));
        harness->key(Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] {
            harness->settle();
            return lists() == 0;
        })) << "the closed list is dropped, opening " << opening;
        EXPECT_FALSE(harness->isShown("tagSearch"));
    }
}

// A tap on a mention of everyone lists the space's members, although no members page holds the
// list (it is let go when the page closes): the sheet asks for them, and once the page was visited
// and left it asks again.
TEST_F(MainScreenMembersTest, AMentionOfEveryoneListsTheSpacesMembersWithoutTheMembersPage) {
    const QString everyone = bobConnection->request("message.send", {{"conversation_id", general},
                                                                     {"text", "@all ship it"},
                                                                     {"mention_details", QJsonArray{QJsonObject{
                                                                          {"type", "all"}, {"target_id", "all"}, {"display_name", "all"}}}}})
                                 .value("message").toObject().value("message_id").toString();
    ASSERT_FALSE(everyone.isEmpty());
    openApp();
    const auto tapEveryone = [&](const QString &shot) {
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return rowOf(everyone) && namedIn(rowOf(everyone), "bodyText");
        }));
        QMetaObject::invokeMethod(namedIn(rowOf(everyone), "bodyText"), "linkActivated", Q_ARG(QString, QString("mention:0")));
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return harness->isShown("mentionCount");
        })) << "the sheet lists the members";
        EXPECT_EQ(harness->property("mentionTitle", "text").toString(), "Все участники");
        EXPECT_EQ(harness->property("mentionCount", "text").toString(), "2 участника");
        harness->saveForReview(shot);
        harness->key(Qt::Key_Escape);
        harness->settle();
        EXPECT_FALSE(harness->isShown("mentionTitle"));
    };
    tapEveryone("mention_everyone_sheet");

    harness->click("membersSection");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("membersTable");
    }));
    harness->click("appBarBack");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !harness->isShown("membersTable") && !locator.get<SpaceMembersProvider>().currentSpaceId().has_value();
    }));
    tapEveryone("mention_everyone_sheet_after_members_page");
}

// A focused composer left alone stops blinking its caret (each blink redraws the window) and keeps
// it lit; the next key blinks it again and reaches the field.
TEST_F(MainScreenMembersTest, AnIdleCaretStopsBlinkingUntilTheNextKey) {
    auto *hints = QGuiApplication::styleHints();
    struct FlashTimeBack {
        QStyleHints *hints;
        int flashTime;
        ~FlashTimeBack() { hints->setCursorFlashTime(flashTime); }
    } back{hints, hints->cursorFlashTime()};
    hints->setCursorFlashTime(20);  // the blinks are what the rest is counted in
    openApp();
    auto &caret = locator.get<CaretRest>();
    QQuickItem *field = harness->find("composerField");
    ASSERT_TRUE(field);
    harness->click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(caret.resting());

    ASSERT_TRUE(spinUntil([&] { return caret.resting(); }, 10'000)) << "the caret rests after its blinks";
    EXPECT_EQ(hints->cursorFlashTime(), 0);
    EXPECT_TRUE(field->property("cursorVisible").toBool()) << "lit, not hidden";
    EXPECT_TRUE(field->hasActiveFocus());
    harness->saveForReview("composer_caret_at_rest");

    harness->key(Qt::Key_A);
    EXPECT_FALSE(caret.resting());
    EXPECT_EQ(hints->cursorFlashTime(), 20);
    EXPECT_TRUE(field->property("cursorVisible").toBool());
    harness->settle();
    EXPECT_EQ(field->property("text").toString(), "a");
}
