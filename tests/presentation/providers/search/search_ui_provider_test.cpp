/*
 * Drives the search holder and the sidebar's ranked row model through real use cases and
 * repositories, with a fake socket, in-memory storage and a hand-moved clock beneath them.
 * Suggestions go from a query through a debounce on that clock to a merged list of operators,
 * names, members and saved queries. Ranking takes message hits and name matches from
 * updateSidebarMatches and reorders conversations, chats and model rows by them. Tests advance the
 * clock and then pump the event loop, because the work finishes on later turns. Requests are
 * counted on the shared fake client, so the counts add up within a test.
 */
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/search_history_repository_impl.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/use_cases/search/search_history_use_cases.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "presentation/providers/search/search_ui_provider.h"
#include "presentation/widgets/conversations/search_ranked_rows_model.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::ManualClock;
using vintorra::testing::MemoryStorageRepository;
using vintorra::testing::pumpEvents;
using vintorra::testing::Pending;
using vintorra::testing::runTask;
using vintorra::testing::spinUntil;

namespace {

Conversation searchConversation(const QString &id, const QString &name) {
    Conversation c;
    c.id = id;
    c.spaceId = "s1";
    c.name = name;
    return c;
}

// The chat id and the companion id differ on purpose ("d1" and "d1-peer"), so an expectation on
// ids shows which of the two the ranking reports.
DirectChat searchDirectChat(const QString &id, const QString &nickname, const QString &display) {
    DirectChat d;
    d.id = id;
    d.companion.id = id + "-peer";
    d.companion.nickname = nickname;
    d.companion.rawDisplayName = display;
    return d;
}

// Members are built top to bottom and destroyed in reverse, so each use case follows its
// repository and the holder follows all it refers to. The clock comes first because the client,
// the history repository and the holder work with it.
class SearchUiHolderTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeWebSocketClient client{&clock};
    ApiLogger logger{LogLevel::error};
    SpaceRepositoryImpl spaceRepo{client, ApiConfig{}, logger};
    GetSpaceMembersUseCase members{spaceRepo};
    MemoryStorageRepository storage;
    SearchHistoryRepositoryImpl history{storage, clock, logger};
    GetSearchHistoryUseCase getHistory{history};
    SaveSearchHistoryItemUseCase saveHistory{history};
    ClearSearchHistoryUseCase clearHistory{history};
    // Held by pointer so that TearDown can destroy the holder while the clock and the client still
    // exist.
    std::unique_ptr<SearchUiProvider> owned =
        std::make_unique<SearchUiProvider>(SearchUiProvider::Dependencies{getHistory, saveHistory, clearHistory, members, clock, logger});
    // Refers into the owned object, so it must not be used once TearDown has reset that pointer.
    SearchUiProvider &holder = *owned;
    // The handler reads this list when a request arrives, so a test can fill it after SetUp and
    // the next member search sees it.
    QJsonArray spaceMembers;
    QList<Conversation> conversations{searchConversation("c1", "frontend"), searchConversation("c2", "deploys")};
    QList<DirectChat> chats{searchDirectChat("d1", "fred", "Fred Stone")};

    void SetUp() override {
        // The service finds members whose user name holds the query.
        client.setHandler("space.members", [this](const FakeWebSocketClient::Request &r) {
            // Only the query is lowered, not the user names, so names put into spaceMembers must
            // be lower case to be found.
            const QString query = r.payload->value("search_query").toString().toLower();
            QJsonArray found;
            // Members with a blank name pass whatever the query is. That way the holder, not the
            // service, has to drop them from the suggestions.
            for (const QJsonValue &m : std::as_const(spaceMembers))
                if (m["username"].toString().contains(query) || m["username"].toString().trimmed().isEmpty()) found.append(m);
            return QJsonObject{{"type", "space.members.response"}, {"payload", QJsonObject{{"members", found}}}};
        });
    }
    // Its timers are let go on a later turn of the event loop, which must come while the clock lives.
    void TearDown() override {
        owned.reset();
        pumpEvents();
    }
    QStringList labels() const {
        QStringList out;
        for (const SearchSuggestionItem &s : holder.suggestions()) out.append(s.label);
        return out;
    }
    // Saves the queries oldest first, then loads them back as the holder's recents for space "s1".
    void saveQueries(const QStringList &queries) {
        for (const QString &q : queries) {
            // One second between saves gives each entry its own time. Without it the newest-first
            // order that the tests expect would rest on ties.
            clock.advance(1s);
            runTask(holder.saveQueryRecent(q, "s1"));
        }
        runTask(holder.loadRecents("s1"));
    }
};

} // namespace

// Eight queries are saved, one more than the seven "fr" entries, so the cap of six shows both for
// an empty query and for a matching one. For "fr" the six newest matches are fr7 down to fr2, and
// fr1 falls out.
TEST_F(SearchUiHolderTest, AssemblesSuggestionsFromOperatorsConversationsMembersAndHistory) {
    saveQueries({"fr1", "fr2", "fr3", "fr4", "fr5", "fr6", "fr7", "other"});
    spaceMembers = QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", "frank"}}, QJsonObject{{"user_id", "u2"}, {"username", "  "}}};
    struct Case {
        const char *name;
        const char *query;
        QStringList labels;
        // A running total, not a count per case: the same client serves the whole table, so "fr",
        // "HAS:" and "zzz" bring it to 1, 2 and 3, while the blank and one-letter queries leave it
        // at 0. The order of the cases therefore matters.
        int memberRequests;
    };
    const Case cases[] = {
        {"empty: the six newest history entries", " ", {"other", "fr7", "fr6", "fr5", "fr4", "fr3"}, 0},
        {"one character: operators, names, history, no members", "F",
         {"from:@username", "#frontend", "@Fred Stone", "fr7", "fr6", "fr5", "fr4", "fr3", "fr2"}, 0},
        {"two characters add members (a blank name gives none)", "fr",
         {"from:@username", "#frontend", "@Fred Stone", "@frank", "fr7", "fr6", "fr5", "fr4", "fr3", "fr2"}, 1},
        {"an operator by its insert text", "HAS:", {"has:attachment"}, 2},
        {"nothing matches", "zzz", {}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        holder.scheduleSuggestions(conversations, chats, c.query, "s1");
        // Moving the clock by exactly the debounce is enough to start the lookup. The pump after
        // it lets the member request, its reply and the new list go through before the labels are
        // read.
        clock.advance(SearchUiProvider::kSuggestionDebounce);
        pumpEvents();
        EXPECT_EQ(labels(), c.labels);
        EXPECT_EQ(client.count("space.members"), c.memberRequests);
    }
    EXPECT_EQ(client.requestsOf("space.members").last().payload->value("limit").toInteger(), SearchUiProvider::kMemberSuggestions);
}

// The first half feeds 21 matching conversations, one of them a repeat, to check the cap and the
// merging of duplicates. The second half lets a slow member answer arrive after a newer query has
// taken over.
TEST_F(SearchUiHolderTest, SuggestionsAreDedupedCappedAndOnlyTheNewestAnswerCounts) {
    QList<Conversation> many;
    for (int i = 0; i < 20; ++i) many.append(searchConversation(QStringLiteral("c%1").arg(i), QStringLiteral("room%1").arg(i)));
    many.append(searchConversation("c0", "room0"));  // the same conversation twice
    runTask(holder.loadSuggestions(many, {}, "r", "s1"));
    EXPECT_EQ(holder.suggestions().size(), SearchUiProvider::kMaxSuggestions);
    EXPECT_EQ(labels().count("#room0"), 1);

    client.holdReplies("space.members");
    spaceMembers = QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", "old"}}};
    // Two letters are enough to ask for members, so this call stays open on the held reply. The
    // member "old" matches "ol" and would show up as a suggestion if the late answer were applied.
    Pending<void> older(holder.loadSuggestions({}, {}, "ol", "s1"));
    // The newer query is empty and no history was saved in this test, so its right result is an
    // empty list. Anything left in the labels would have come from the older call.
    holder.scheduleSuggestions({}, {}, "", "s1");
    clock.advance(SearchUiProvider::kSuggestionDebounce);
    client.release("space.members");
    ASSERT_TRUE(spinUntil([&] { return older.done(); }));
    EXPECT_EQ(labels(), QStringList{}) << "the older member answer was dropped";
}

// Message hits come first, more hits before fewer, then conversations whose name holds the query,
// in list order, with direct chats after them. Rows that match neither way are left out of the
// ranked ids but stay at the end of rankConversations.
TEST_F(SearchUiHolderTest, RanksConversationsByHitsThenNamesThenListOrder) {
    auto hitIn = [](const QString &conversation, const QString &id) {
        SearchMessageResult r;
        r.messageId = id;
        r.conversationId = conversation;
        return r;
    };
    const QList<Conversation> list{searchConversation("a", "deploy-a"), searchConversation("b", "general"),
                                   searchConversation("c", "deploy-c"), searchConversation("d", "random")};
    const QList<DirectChat> directs{searchDirectChat("dm", "deployer", "Dee")};
    struct Case {
        const char *name;
        QString query;
        QList<SearchMessageResult> hits;
        QStringList ranked;  // ids
        QStringList conversationOrder;
    };
    // In the second case "t9" and "d" have one hit each. Although the hit in "t9" comes first, "d"
    // goes ahead because it is in the list. rankConversations then gives d, a, c, b, without "t9",
    // since it only reorders what it is handed. In the last case the blank query makes the hit in
    // "d" count for nothing.
    const Case cases[] = {
        {"hits outrank names", "deploy", {hitIn("b", "1"), hitIn("b", "2"), hitIn("b", "3")}, {"b", "a", "c", "dm"}, {"b", "a", "c", "d"}},
        {"a thread in no list after listed equals", "deploy", {hitIn("t9", "1"), hitIn("d", "2")}, {"d", "t9", "a", "c", "dm"},
         {"d", "a", "c", "b"}},
        {"nothing matches: unchanged", "zzz", {}, {}, {"a", "b", "c", "d"}},
        {"empty query: unchanged", "  ", {hitIn("d", "1")}, {}, {"a", "b", "c", "d"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        holder.updateSidebarMatches(list, directs, c.query, c.hits);
        EXPECT_EQ(holder.rankedConversationIds(), c.ranked);
        QStringList order;
        for (const Conversation &conv : holder.rankConversations(list)) order.append(conv.id);
        EXPECT_EQ(order, c.conversationOrder);
    }
    holder.updateSidebarMatches(list, directs, "deploy", {hitIn("b", "1"), hitIn("b", "2")});
    EXPECT_EQ(holder.messageHitCountForConversation("b"), 2);
    // "a" matches by name, yet its count is 0: the counter holds message hits alone.
    EXPECT_EQ(holder.messageHitCountForConversation("a"), 0);
    EXPECT_EQ(holder.rankDirectChats(directs).first().id, "dm");
}

// A storage failure must not reach the caller of a save. Writes fail first for all three kinds of
// entry, then reads fail for a query save, and the loading flag must still be down at the end.
TEST_F(SearchUiHolderTest, SavingTheHistoryIsBestEffort) {
    holder.openGlobalSearch("s1");
    pumpEvents();
    storage.failWrites = true;
    SearchMessageResult hit;
    hit.messageId = "m1";
    hit.conversationId = "c1";
    EXPECT_NO_THROW(runTask(holder.saveQueryRecent("deploy", "s1")));
    EXPECT_NO_THROW(runTask(holder.saveMessageResultRecent("#general", "deploy", hit, "s1")));
    EXPECT_NO_THROW(runTask(holder.saveConversationResultRecent("c1", "#general", "deploy", "s1")));
    storage.failWrites = false;
    storage.failReads = true;
    EXPECT_NO_THROW(runTask(holder.saveQueryRecent("deploy", "s1")));
    EXPECT_FALSE(holder.isLoadingRecents());
}

// Matches are set before closing, since "deploys" holds the query, so the empty set afterwards
// shows that closing cleared it. The scope is the one setting that has to outlast the close.
TEST_F(SearchUiHolderTest, ClosingKeepsTheScopeAndClearsTheQuery) {
    holder.setGlobalScope(GlobalSearchScope::conversations);
    holder.openGlobalSearch("s1", QString("c1"));
    holder.setGlobalQuery(" deploy ");
    holder.updateSidebarMatches(conversations, chats, "deploy");
    EXPECT_EQ(holder.normalizedQuery(), "deploy");
    holder.closeGlobalSearch();
    EXPECT_FALSE(holder.isGlobalSearchOpen());
    EXPECT_EQ(holder.globalScope(), GlobalSearchScope::conversations);
    EXPECT_EQ(holder.globalQuery(), "");
    EXPECT_FALSE(holder.conversationId().has_value());
    EXPECT_TRUE(holder.matchedConversationIds().isEmpty());
    pumpEvents();
}

// The conversation list's section over the holder: its rows follow the ranking while a query is
// active, each with its marks, and go back to the list's order after; the rows move in place, so
// the views' delegates stay.
TEST_F(SearchUiHolderTest, TheListSectionFollowsTheRankingRowByRow) {
    const QList<Conversation> list{searchConversation("a", "alpha"), searchConversation("b", "beta-deploy"),
                                   searchConversation("c", "gamma"), searchConversation("d", "delta")};
    QStandardItemModel rows;
    const int idRole = Qt::UserRole + 1;
    rows.setItemRoleNames({{idRole, "conversationId"}});
    // appendRow hands the new item over to the model, which deletes it, so the raw pointer is not
    // freed here.
    auto append = [&](const QString &id) {
        auto *item = new QStandardItem;
        item->setData(id, idRole);
        rows.appendRow(item);
    };
    for (const Conversation &c : list) append(c.id);
    SearchRankedRowsModel section;
    section.setRows(&rows);
    section.setSearch(&holder);
    // The spy starts after the rows and the search are set, so a reset made by that wiring is not
    // counted, only those during ranking.
    QSignalSpy resets(&section, &QAbstractItemModel::modelReset);
    // Reads the section from top to bottom as "id:value", or as bare ids when the role is
    // negative. A row without a badge reads as "a:", and a boolean as "true" or "false".
    auto shown = [&](int role) {
        QStringList out;
        for (int r = 0; r < section.rowCount(); ++r) {
            const QModelIndex i = section.index(r, 0);
            QString shownRow = i.data(idRole).toString();
            if (role >= 0) shownRow += QStringLiteral(":") + i.data(role).toString();
            out.append(shownRow);
        }
        return out;
    };
    auto hitIn = [](const QString &conversation, const QString &id) {
        SearchMessageResult r;
        r.messageId = id;
        r.conversationId = conversation;
        return r;
    };

    struct Case {
        const char *name;
        QString query;
        QList<SearchMessageResult> hits;
        QStringList badges;  // id:badge, top to bottom
        QStringList matched;  // id:matched
    };
    // The cases run on one section, so each starts from the order the last one left, and going
    // from a ranking back to the plain list is tested too. With two hits in "d" and a name match
    // in "b", the rows become d, b, a, c. The hit in "t9" adds no row, because the section shows
    // only rows of its source.
    const Case cases[] = {
        {"no query: the list's order, no marks", "", {}, {"a:", "b:", "c:", "d:"}, {"a:false", "b:false", "c:false", "d:false"}},
        {"hits first, then the name match, then the rest in order; a thread in no list is left out", "deploy",
         {hitIn("d", "1"), hitIn("t9", "2"), hitIn("d", "3")},
         {"d:S 2", "b:", "a:", "c:"},
         {"d:true", "b:true", "a:false", "c:false"}},
        {"nothing matches: the list's order", "zzz", {}, {"a:", "b:", "c:", "d:"}, {"a:false", "b:false", "c:false", "d:false"}},
        {"a query again", "deploy", {hitIn("c", "1")}, {"c:S 1", "b:", "a:", "d:"}, {"c:true", "b:true", "a:false", "d:false"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        holder.updateSidebarMatches(list, {}, c.query, c.hits);
        EXPECT_EQ(shown(SearchRankedRowsModel::SearchBadgeRole), c.badges);
        EXPECT_EQ(shown(SearchRankedRowsModel::SearchMatchedRole), c.matched);
    }
    // A chat that arrives while ranked goes among the unmatched, after those the list already had.
    append("e");
    // Still ranked by the last case, "deploy" with a hit in "c". The new row is appended to the
    // source and lands behind "a" and "d", the unmatched rows before it.
    EXPECT_EQ(shown(-1), (QStringList{"c", "b", "a", "d", "e"}));
    holder.closeGlobalSearch();
    EXPECT_EQ(shown(-1), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(resets.count(), 0) << "ranking moves rows; it never resets the list";
    EXPECT_EQ(section.roleNames().value(SearchRankedRowsModel::SearchBadgeRole), "searchBadge");
}
