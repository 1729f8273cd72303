// The devservice's message search on its own: who sees which hits, the filters, paging without a
// hit twice, edits and deletions reaching the index, query text that cannot change the query, and the
// rate limit.
#include "account_store.h"
#include "families/conversation_store.h"
#include "families/message_search.h"
#include "families/message_store.h"
#include "families/space_store.h"

#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// One space of three members with its public channel and a private channel of the owner and alice.
class DevMessageSearchTest : public ::testing::Test {
protected:
    // The stores are wired together by hand, with no service or socket. Each takes references to
    // the ones above it, and the user ids below are made through accounts, so this order has to
    // stay.
    ManualClock clock;
    AccountStore accounts{clock};
    SpaceStore spaces{accounts, clock};
    ConversationStore conversations{spaces, accounts, clock};
    MessageStore store{conversations, spaces, accounts, clock};
    QString owner = newUser("owner");
    QString alice = newUser("alice");
    QString bob = newUser("bob");
    QString space;
    QString otherSpace;
    QString general;
    QString hidden;
    // Built late in SetUp and not as a plain member, so that a message can be stored before the
    // search exists.
    std::unique_ptr<MessageSearch> search;

    void SetUp() override {
        // Has to be registered before the first create: this is how the conversation store hears
        // of a new space and gives it the channel that firstConversation looks up.
        spaces.onSpaceAdded([this](const QString &id, const QString &user, bool demo) { conversations.spaceAdded(id, user, demo); });
        space = spaces.create(owner, {{"name", "Team"}}).payload.value("space_id").toString();
        otherSpace = spaces.create(owner, {{"name", "Other"}}).payload.value("space_id").toString();
        spaces.join(space, alice);
        spaces.join(space, bob);
        general = firstConversation(space);
        // The owner creates the channel and names alice, so bob belongs to the space but not to
        // this channel. The visibility cases rest on that difference.
        hidden = conversations
                     .create(owner, {{"space_id", space}, {"name", "private"}, {"type", "channel"}, {"is_public", false},
                                     {"member_ids", QJsonArray{alice}}})
                     .payload.value("conversation_id")
                     .toString();
        // A message stored before the search starts is found too.
        sent(owner, general, "deploy before start");
        search = std::make_unique<MessageSearch>(conversations, store, clock);
    }

    QString newUser(const char *name) {
        return std::get<DevUser *>(accounts.createUser(name, QString::fromLatin1(name) + "@example.org", "password1"))->id;
    }
    // Asks as the owner, who is in both spaces. An empty list gives an empty id.
    QString firstConversation(const QString &spaceId) {
        return conversations.list(owner, {{"space_id", spaceId}}).payload["conversations"].toArray().at(0)["conversation_id"].toString();
    }
    // Extra is taken by value, so adding the conversation and the text leaves the caller's object
    // alone. A refusal is reported as a failure but does not stop the test; the id returned is
    // then empty.
    QString sent(const QString &by, const QString &conversation, const QString &text, QJsonObject extra = {}) {
        extra.insert("conversation_id", conversation);
        extra.insert("text", text);
        const SpaceOutcome outcome = store.send(by, extra);
        EXPECT_FALSE(outcome.refused()) << outcome.error.toStdString();
        return outcome.payload["message"]["message_id"].toString();
    }
    QJsonObject ask(const QString &by, QJsonObject payload) {
        clock.advance(1s);  // apart enough to stay under the rate limit
        return search->search(by, payload).payload;
    }
    // A reply without results gives an empty list, so a refused search looks like one with no
    // hits. That is why the tests check the error key separately.
    QStringList texts(const QJsonObject &reply) {
        QStringList out;
        for (const QJsonValue &hit : reply["results"].toArray()) out.append(hit["text"].toString());
        return out;
    }
};

} // namespace

TEST_F(DevMessageSearchTest, FindsOnlyWhatTheMemberMaySeeAndWhatTheFiltersAllow) {
    // The messages differ in author, channel, space, wording and attachment, so that a filter that
    // is ignored lets a wrong one through.
    sent(alice, general, "Deploy the API");
    sent(bob, general, "deploying tonight");
    sent(alice, hidden, "deploy secret");
    sent(owner, firstConversation(otherSpace), "deploy elsewhere");
    sent(bob, general, "nothing to see");
    sent(alice, general, "deploy with file", {{"attachments", QJsonArray{QJsonObject{{"file_id", "f1"}, {"file_name", "a.txt"}}}}});

    struct Case {
        const char *name;
        QString by;
        QJsonObject payload;
        QStringList texts;  // newest first
    };
    // In the first case "DEPLOY" also finds "deploying". Bob does not get "deploy secret", though
    // it lies in the same space, nor "deploy elsewhere" from a space that was not asked for. In
    // the author case alice's private message is likewise missing, because a filter narrows what
    // the asker may see and never widens it.
    const Case cases[] = {
        {"prefix and case", bob, {{"query", "DEPLOY"}, {"space_ids", QJsonArray{space}}},
         {"deploy with file", "deploying tonight", "Deploy the API", "deploy before start"}},
        {"a private channel for its members", alice, {{"query", "deploy secret"}, {"space_ids", QJsonArray{space}}}, {"deploy secret"}},
        {"no private channel for others", bob, {{"query", "deploy secret"}, {"space_ids", QJsonArray{space}}}, {}},
        {"every word must match", bob, {{"query", "deploy api"}, {"space_ids", QJsonArray{space}}}, {"Deploy the API"}},
        {"one author", bob, {{"query", "deploy"}, {"space_ids", QJsonArray{space}}, {"from_user_id", alice}},
         {"deploy with file", "Deploy the API"}},
        {"with files", bob, {{"query", "deploy"}, {"space_ids", QJsonArray{space}}, {"has_attachments", true}}, {"deploy with file"}},
        {"one conversation", alice, {{"query", "deploy"}, {"conversation_id", hidden}}, {"deploy secret"}},
        {"another space only when asked", owner, {{"query", "deploy"}, {"space_ids", QJsonArray{otherSpace}}}, {"deploy elsewhere"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = ask(c.by, c.payload);
        EXPECT_FALSE(reply.contains("error")) << reply["error"].toString().toStdString();
        EXPECT_EQ(texts(reply), c.texts);
    }
    // Naming a private channel outright is an error and not an empty result, and the wording does
    // not tell bob that the channel exists.
    const QJsonObject refused = ask(bob, {{"query", "deploy"}, {"conversation_id", hidden}});
    EXPECT_EQ(refused["error"].toString(), "conversation not found");
    const QJsonObject hit = ask(bob, {{"query", "api"}, {"space_ids", QJsonArray{space}}})["results"][0].toObject();
    EXPECT_EQ(hit["author_name"].toString(), "alice");
    EXPECT_EQ(hit["conversation_id"].toString(), general);
    EXPECT_EQ(hit["space_id"].toString(), space);
    EXPECT_GT(hit["msg_index"].toInteger(), 0);
}

TEST_F(DevMessageSearchTest, PagesNewestFirstWithoutRepeatingAHit) {
    // The clock is not moved between these messages, so the order checked below cannot lean on
    // test time passing between them.
    for (int i = 1; i <= 70; ++i) sent(bob, general, QStringLiteral("release note %1").arg(i));
    QStringList seen;
    QString cursor;
    int pages = 0;
    do {
        // With 70 hits and a limit of 30 the pages hold 30, 30 and 10, and the third comes back
        // without a cursor.
        QJsonObject payload{{"query", "release"}, {"space_ids", QJsonArray{space}}, {"limit", 30}};
        if (!cursor.isEmpty()) payload.insert("cursor", cursor);
        const QJsonObject reply = ask(owner, payload);
        seen += texts(reply);
        cursor = reply["next_cursor"].toString();
        ++pages;
    } while (!cursor.isEmpty() && pages < 10);
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(seen.size(), 70);
    EXPECT_EQ(seen.first(), "release note 70");
    EXPECT_EQ(seen.last(), "release note 1");
    // The list has 70 entries; a set of the same size shows that none of them is a repeat, and so
    // that none is missing.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), 70);
}

TEST_F(DevMessageSearchTest, EditsAndDeletionsReachTheIndex) {
    const QString gone = sent(bob, general, "rollout plan");
    const QString edited = sent(bob, general, "rollout draft");
    // The same query is asked before and after the changes, so the difference comes from the store
    // alone.
    const QJsonObject space1{{"query", "rollout"}, {"space_ids", QJsonArray{space}}};
    EXPECT_EQ(texts(ask(owner, space1)), (QStringList{"rollout draft", "rollout plan"}));
    ASSERT_FALSE(store.remove(bob, {{"message_id", gone}}).refused());
    ASSERT_FALSE(store.edit(bob, {{"message_id", edited}, {"text", "final schedule"}}).refused());
    // One message is deleted, and the other no longer contains the word. The next line checks that
    // its new text can be found, so the edit replaced the entry and did not just drop it.
    EXPECT_EQ(texts(ask(owner, space1)), QStringList{});
    EXPECT_EQ(texts(ask(owner, {{"query", "schedule"}, {"space_ids", QJsonArray{space}}})), QStringList{"final schedule"});
}

TEST_F(DevMessageSearchTest, QuerySyntaxInTheTextIsOnlyText) {
    sent(bob, general, "say \"hello\" OR NEAR(x) * -minus");
    // Quotes, operators, a star, a leading minus, a column prefix and a caret: text that a
    // full-text query language could read as syntax. The loop asks just for a reply without an
    // error, since some of these hold no word to look for.
    const char *const typed[] = {"\"hello\"", "OR", "NEAR(x)", "*", "-minus", "\"", "a\" OR \"b", "col:deploy", "^start"};
    for (const char *t : typed) {
        SCOPED_TRACE(t);
        const QJsonObject reply = ask(owner, {{"query", QString::fromUtf8(t)}, {"space_ids", QJsonArray{space}}});
        EXPECT_FALSE(reply.contains("error")) << reply["error"].toString().toStdString();
    }
    // Read as plain words, this matches the message, which contains both "NEAR" and "x".
    EXPECT_EQ(texts(ask(owner, {{"query", "NEAR(x)"}, {"space_ids", QJsonArray{space}}})).size(), 1);
    // If the quotes closed the term and OR became an operator, "say" alone would find the message.
    // As plain text every word has to match, and no message here has a word beginning with "a".
    EXPECT_TRUE(texts(ask(owner, {{"query", "a\" OR \"say"}, {"space_ids", QJsonArray{space}}})).isEmpty());
}

TEST_F(DevMessageSearchTest, TooManySearchesAreRefusedUntilTheWindowMoves) {
    const QJsonObject payload{{"query", "deploy"}, {"space_ids", QJsonArray{space}}};
    // Calls search directly and not through ask, which would move the clock by a second each time.
    // With the clock still, all these searches fall into one window.
    for (int i = 0; i < MessageSearch::kSearchesPerWindow; ++i) EXPECT_FALSE(search->search(owner, payload).payload.contains("error"));
    // No time has passed since the first search, so the wait named is the full ten seconds.
    EXPECT_EQ(search->search(owner, payload).payload["error"].toString(), "rate limit exceeded, retry in 10s");
    EXPECT_FALSE(search->search(alice, payload).payload.contains("error"));  // each member has their own limit
    // Moving by exactly the time named in the refusal is enough to be let in again.
    clock.advance(10s);
    EXPECT_FALSE(search->search(owner, payload).payload.contains("error"));
}
