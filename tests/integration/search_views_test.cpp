// Message search as a member uses it on the real main screen against the devservice, keyboard only:
// Ctrl+K, Tab to the whole space, "from:@bob deploy" typed; the arrows page through the hits past
// "Показать ещё"; Enter lands on a hit (in a thread too) highlighted, or says the message is gone;
// a search in a window opened later finds what bob wrote since; the history brings a search back.
// Bob writes through a connection of his own. Time is a ManualClock; only loopback I/O runs.
#include "composed_app.h"
#include "devservice_test_fixture.h"

#include "families/conversation_store.h"
#include "families/message_store.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/search/message_search_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/screens/main_screen_model.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/search/global_search_model.h"
#include "support/qml_harness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSet>
#include <QTest>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Runs the composed client, signed in as ann, on the application's pages against an in-process
// service, with bob writing through a separate connection. SetUp leaves one space, its channel, a
// thread and a known set of messages whose numbers the tests count on. The tests then press keys
// through the harness and read the outcome from the window's model, the search provider or the
// drawn items. The helpers build on each other: openOverTheSpace first, then searchFor, then
// hits().
class SearchViewsTest : public ::testing::Test, public ComposedApp {
protected:
    // The clock belongs to the ComposedApp base, so it is built before the service and destroyed
    // after it.
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    DevUser *ann = nullptr;
    DevUser *bob = nullptr;
    QString space;
    QString channel;
    QString threadId;
    // Declared before bobOnline, which is built from it, and so destroyed after it.
    ApiConfig config;
    QString threadReplyId;
    std::unique_ptr<MemberConnection> bobOnline;
    static constexpr int kBobsChannelHits = 33;  // more than one page of 30

    // Gives back the new message's id, or an empty string when the reply holds no message.
    QString write(const QString &conversationId, const QString &text) {
        return bobOnline->request("message.send", {{"conversation_id", conversationId}, {"text", text}})
            .value("message")
            .toObject()
            .value("message_id")
            .toString();
    }

    // The order matters: the service listens before anybody connects, bob's messages are stored
    // before ann's client starts, and the harness exists only from showApplicationPages on.
    void SetUp() override {
        locator.reset();
        service.setConsole([](const QString &) {});
        ASSERT_TRUE(service.listen());
        ann = &newVerifiedUser(service, "ann");
        bob = &newVerifiedUser(service, "bob");
        space = shareASpace(service, ann->id, {bob->id});
        channel = service.stores()
                      .get<ConversationStore>()
                      .list(ann->id, {{"space_id", space}})
                      .payload.value("conversations")
                      .toArray()
                      .first()["conversation_id"]
                      .toString();
        ASSERT_FALSE(channel.isEmpty());
        config.wsUrl = service.wsUrl().toString();
        bobOnline = std::make_unique<MemberConnection>(service, clock, *bob, config);

        const QString root = write(channel, "release notes");
        const QJsonObject thread = bobOnline->request(
            "thread.create", {{"parent_conversation_id", channel}, {"root_message_id", root}, {"title", "release"}});
        // The id is taken from the nested thread object if it is there, otherwise from the top
        // level of the reply. With neither it is empty, and the assertion below prints the whole
        // reply.
        threadId = thread.value("thread").toObject().value("thread_id").toString(thread.value("thread_id").toString());
        ASSERT_FALSE(threadId.isEmpty()) << QJsonDocument(thread).toJson().toStdString();
        // This reply also contains "deploy", so a search over the whole space finds it besides the
        // channel's hits. "checklist" occurs in no other message, which lets a test land on
        // exactly this one.
        threadReplyId = write(threadId, "the deploy checklist is in the wiki");
        // Texts run from "deploy step 0" to "deploy step 32". With the thread's reply that makes
        // 34 messages by bob containing "deploy": a full page of 30 and a second one of 4.
        for (int i = 0; i < kBobsChannelHits; ++i) write(channel, QStringLiteral("deploy step %1").arg(i));
        // Ann's own words and bob's others never come up under "from:@bob deploy".
        service.stores().get<MessageStore>().send(ann->id, {{"conversation_id", channel}, {"text", "deploy by ann"}});
        // Right author, wrong word; ann's message above is the opposite case. Together they show
        // that both halves of the query have to match.
        write(channel, "lunch?");

        startApp(service.wsUrl().toString(), standardAreaModules());
        ASSERT_TRUE(spinUntil([&] { return locator.get<AuthProvider>().state() == AuthState::unauthenticated; }));
        runTask(locator.get<AuthProvider>().login("ann@example.org", "password1"));
        ASSERT_EQ(locator.get<AuthProvider>().state(), AuthState::authenticated);
        // The test selects neither the space nor the channel itself, it waits for the client to do
        // so. This wait is a plain spinUntil because settledUntil uses the harness, which is still
        // null here.
        ASSERT_TRUE(spinUntil([&] { return locator.get<SpacesProvider>().selectedSpaceId() == space; }));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        ASSERT_TRUE(settledUntil([&] { return locator.get<ConversationsProvider>().selectedConversationId() == channel; }));
        harness->find("messagesPanel")->forceActiveFocus();
    }

    void TearDown() override {
        // The harness goes first, while the providers its pages show still exist; bob's connection
        // is closed while the service is still there.
        harness.reset();
        bobOnline.reset();
        endApp();
    }

    // Lets the scene settle before each look at the condition, so that a condition may ask about
    // drawn items as well as provider state. Needs the harness.
    bool settledUntil(const std::function<bool()> &done) {
        return spinUntil([&] {
            harness->settle();
            return done();
        });
    }
    // Looked up afresh on each call, since the window comes and goes within a test. Null while no
    // modal is found, which is what the waits for its opening test.
    GlobalSearchModel *window() const {
        QQuickItem *modal = harness->find("globalSearchModal");
        return modal ? modal->findChild<GlobalSearchModel *>() : nullptr;
    }
    // Goes through the open window's model without a null check, so call it only while the search
    // window is there.
    MessageSearchProvider &hits() const { return *window()->host()->messageSearch(); }
    // The keys go to the harness window and land wherever the focus is, so the search must be open
    // first. toLatin1() turns a character outside Latin-1 into 0, so the text typed here has to
    // stay within Latin-1.
    void type(const QString &text) {
        for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
    }
    // Ctrl+K and Tab: the window over the whole space (a chat is open, so it starts in the chat).
    void openOverTheSpace() {
        harness->key(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(settledUntil([&] { return window() != nullptr; }));
        harness->key(Qt::Key_Tab);
        ASSERT_EQ(window()->scope(), static_cast<int>(GlobalSearchScope::messages));
    }
    // The words typed, the pause over, the first page drawn.
    void searchFor(const QString &words) {
        // Noted before typing: a later generation tells this search's results from those already
        // there. Without it, an earlier search's cards could satisfy the wait below at once.
        const int before = hits().generation();
        type(words);
        clock.advance(MessageSearchProvider::kDebounce);
        // Waits for a drawn card as well, so this helper suits only searches that find something;
        // one without hits would run into the timeout.
        ASSERT_TRUE(settledUntil([&] { return hits().generation() > before && !hits().isLoading() && harness->find("hitCard"); }));
    }
    // The hit card the keyboard marks lies wholly inside the scrolled body's visible area.
    static bool markedHitShownIn(QQuickItem *body, QQuickItem *under = nullptr) {
        for (QQuickItem *item : (under ? under : body)->childItems()) {
            if (item->objectName() == "hitCard" && item->isVisible() && item->parentItem()->property("selected").toBool()) {
                const QRectF onBody = item->mapRectToItem(body, QRectF(0, 0, item->width(), item->height()));
                return onBody.top() >= 0 && onBody.bottom() <= body->height();
            }
            if (markedHitShownIn(body, item)) return true;
        }
        return false;
    }
    // The first card's "#name" (the card's frame is named; the card itself carries its roles).
    QString hitLabel() const {
        QQuickItem *card = harness->find("hitCard");
        return card ? card->parentItem()->property("conversationLabel").toString() : QString();
    }
    // Read by property name from the panel's model and its scroll object. Empty when no message is
    // highlighted.
    QString highlighted() const {
        auto *panelModel = harness->find("messagesPanel")->property("model").value<QObject *>();
        return panelModel->property("scroll").value<QObject *>()->property("highlightedMessageId").toString();
    }
};

TEST_F(SearchViewsTest, AuthorAndWordsFindBobsMessagesMarkedAndTheArrowsPageOnPastShowMore) {
    openOverTheSpace();
    searchFor("from:@bob deploy");
    // One full page of the 34 matches, which is why more must be on offer.
    ASSERT_EQ(hits().resultCount(), 30);
    ASSERT_TRUE(hits().hasMore());
    for (const SearchMessageResult &hit : hits().results()) EXPECT_EQ(hit.authorName, "bob") << hit.text.toStdString();
    EXPECT_TRUE(harness->property("hitPreview", "text").toString().contains("deploy</span></b>"))
        << "the searched word is marked, the operator is not: " << harness->property("hitPreview", "text").toString().toStdString();
    harness->saveForReview("search_from_bob_deploy");

    // Down through the page: the mark moves past the last hit onto "Показать ещё", and Enter pages.
    for (int i = 0; i < 30; ++i) harness->key(Qt::Key_Down);
    // The hits have indexes 0 to 29, so thirty presses from the first one reach 30, the row after
    // them.
    EXPECT_EQ(window()->selectedIndex(), 30);
    ASSERT_TRUE(window()->loadMoreSelected());
    EXPECT_TRUE(harness->property("loadMore", "highlighted").toBool());
    harness->saveForReview("search_show_more_marked");
    harness->key(Qt::Key_Return);
    // Both conditions are needed: the count shows that the new page has arrived, the flag that the
    // loading is over.
    ASSERT_TRUE(settledUntil([&] { return hits().resultCount() > 30 && !hits().isLoadingMore(); }));
    EXPECT_EQ(hits().resultCount(), kBobsChannelHits + 1) << "the channel's and the thread's";
    EXPECT_FALSE(hits().hasMore());
    EXPECT_TRUE(harness->isShown("globalSearchModal")) << "paging opens nothing";
    // Index 30 was "Показать ещё" and is now the 31st hit, the first of the second page.
    EXPECT_EQ(window()->selectedIndex(), 30) << "the mark stays where the new hits begin";
    EXPECT_FALSE(window()->loadMoreSelected());
    QQuickItem *body = harness->find("searchBody");
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->property("contentY").toReal(), 0) << "the list keeps its place, not back at the top";
    EXPECT_TRUE(settledUntil([&] { return markedHitShownIn(body); })) << "the first new hit carries the mark and is on screen";
    harness->saveForReview("search_show_more_paged");
    // Ids gathered into a set collapse duplicates, so a message delivered by both pages would make
    // the set smaller than the result count.
    QSet<QString> ids;
    for (const SearchMessageResult &hit : hits().results()) ids.insert(hit.messageId);
    EXPECT_EQ(ids.size(), hits().resultCount()) << "no hit twice";
    // Four hits were added, at indexes 30 to 33: three presses reach 33 and the fourth wraps round
    // to 0.
    harness->key(Qt::Key_Down);
    harness->key(Qt::Key_Down);
    harness->key(Qt::Key_Down);
    harness->key(Qt::Key_Down);
    EXPECT_EQ(window()->selectedIndex(), 0) << "no more pages: past the last hit, back to the first";
}

TEST_F(SearchViewsTest, EnterOnAHitInAThreadOpensTheThreadAtTheMessageHighlighted) {
    openOverTheSpace();
    searchFor("checklist");
    ASSERT_EQ(hits().resultCount(), 1);
    // The hit carries the thread's id as its conversation, not the parent channel's; opening it
    // must therefore select the thread.
    ASSERT_EQ(hits().results().first().conversationId, threadId);
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(settledUntil([&] { return !harness->isShown("globalSearchModal"); }));
    EXPECT_EQ(locator.get<ConversationsProvider>().selectedConversationId(), threadId);
    EXPECT_TRUE(settledUntil([&] { return highlighted() == threadReplyId; }));
    harness->saveForReview("search_thread_hit_opened");
}

TEST_F(SearchViewsTest, AHitDeletedMeanwhileSaysTheMessageIsNoLongerThere) {
    const QString later = write(channel, "deploy tomorrow maybe");
    openOverTheSpace();
    searchFor("tomorrow");
    ASSERT_EQ(hits().resultCount(), 1);
    // Deleted after the results are drawn, so Enter acts on a card whose message the service no
    // longer has.
    bobOnline->request("message.delete", {{"message_id", later}});
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(settledUntil([&] { return !harness->isShown("globalSearchModal"); }));
    EXPECT_EQ(locator.get<SnackBarService>().text(), "Сообщение больше недоступно.");
    EXPECT_TRUE(highlighted().isEmpty());
}

// A hit names its conversation as the list does: a private channel too, and after a rename.
TEST_F(SearchViewsTest, AHitNamesItsPrivateChannelAsTheListDoesAndFollowsARename) {
    // A second connection for ann, so her client under test has to learn of the channel and its
    // new name from the service, not from an action of its own.
    MemberConnection annElsewhere(service, clock, *ann, config);
    const QJsonObject created = annElsewhere.request("conversation.create", {{"space_id", space},
                                                                             {"type", "channel"},
                                                                             {"name", "ядро-команды"},
                                                                             {"is_public", false},
                                                                             {"member_ids", QJsonArray{bob->id}}});
    const QString core = created.value("conversation_id").toString(created.value("conversation").toObject().value("conversation_id").toString());
    ASSERT_FALSE(core.isEmpty()) << QJsonDocument(created).toJson().toStdString();
    // False while the channel is not listed yet, as well as while it has another name, so it
    // serves both waits below.
    auto listed = [&](const QString &name) {
        for (const Conversation &c : locator.get<ConversationsProvider>().conversations())
            if (c.id == core) return c.name == name;
        return false;
    };
    ASSERT_TRUE(settledUntil([&] { return listed("ядро-команды"); }));
    write(core, "the core rollout plan");

    openOverTheSpace();
    searchFor("rollout");
    ASSERT_EQ(hits().resultCount(), 1);
    EXPECT_EQ(hitLabel(), "#ядро-команды");
    harness->saveForReview("search_private_channel_hit");

    annElsewhere.request("conversation.update", {{"conversation_id", core}, {"new_name", "ядро"}});
    ASSERT_TRUE(settledUntil([&] { return listed("ядро"); }));
    // No new search is made after the rename: the card already on screen has to change its label.
    EXPECT_TRUE(settledUntil([&] { return hitLabel() == "#ядро"; }))
        << "the card still says " << hitLabel().toStdString();
}

// The page cache spares the service while the words are typed; a window opened again is a new look.
TEST_F(SearchViewsTest, ASearchInAWindowOpenedAgainFindsWhatWasWrittenSince) {
    openOverTheSpace();
    searchFor("deploy");
    const QString newestBefore = hits().results().first().messageId;
    harness->key(Qt::Key_Escape);
    ASSERT_TRUE(settledUntil([&] { return !harness->isShown("globalSearchModal"); }));

    // Written while the window is closed. The same word is then searched again, so a page kept
    // from the first search would lack this message.
    const QString hotfix = write(channel, "deploy the hotfix now");
    openOverTheSpace();
    searchFor("deploy");
    ASSERT_GT(hits().resultCount(), 0);
    // Results come newest first, so the message just written must lead them.
    EXPECT_EQ(hits().results().first().messageId, hotfix) << "not the page of before, whose newest was " << newestBefore.toStdString();
}

// An opened hit leaves its search in the history; the window opened again lists it under the hint
// "↑↓ — выбрать, Enter — открыть", and the arrows and Enter bring the search back with its author.
TEST_F(SearchViewsTest, TheHistoryListsTheLastSearchAndTheKeysBringItBack) {
    openOverTheSpace();
    // Matches bob's numbered steps; Enter then opens the marked hit, which puts a second entry
    // into the history.
    searchFor("from:@bob step");
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(settledUntil([&] { return !harness->isShown("globalSearchModal"); }));

    harness->key(Qt::Key_K, Qt::ControlModifier);
    // The null check comes first because the window may not exist yet on the early passes. No Tab
    // and no typing here: the history shows in the window as it opens.
    ASSERT_TRUE(settledUntil([&] { return window() != nullptr && window()->recentCount() == 2; }))
        << "the search and the hit opened from it";
    EXPECT_EQ(window()->rowCount(), 2);
    // From row 0, the hit opened last, down to row 1, the search it came from.
    harness->key(Qt::Key_Down);
    EXPECT_EQ(window()->selectedIndex(), 1);
    QAbstractItemModel *rows = window()->recents();
    // Finds the role's number by its name. A name the model lacks would give 0, which is
    // Qt::DisplayRole, so a misspelt one reads other data instead of failing.
    auto role = [&](int row, const QByteArray &name) { return rows->data(rows->index(row, 0), int(rows->roleNames().key(name))); };
    EXPECT_TRUE(role(1, "selected").toBool());
    EXPECT_FALSE(role(0, "selected").toBool());
    EXPECT_EQ(role(1, "query").toString(), "from:@bob step");
    EXPECT_TRUE(harness->find("recentRow")) << "the history is drawn";
    harness->saveForReview("search_history");

    harness->key(Qt::Key_Return);
    // The history keeps the query as it was typed, but bringing it back splits it: "step" goes
    // into the field and "from:@bob" becomes the author chip.
    EXPECT_EQ(harness->property("searchField", "text").toString(), "step");
    EXPECT_EQ(window()->authorChipText(), "От:@bob");
    clock.advance(MessageSearchProvider::kDebounce);
    // Waiting for at least one hit keeps the loop below from passing over an empty list.
    ASSERT_TRUE(settledUntil([&] { return hits().resultCount() > 0 && !hits().isLoading(); }));
    for (const SearchMessageResult &hit : hits().results()) EXPECT_EQ(hit.authorName, "bob");
}

} // namespace
