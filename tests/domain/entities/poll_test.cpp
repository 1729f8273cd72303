/*
 * Checks how polls and vote results are read from JSON, and how a poll changes when the reader
 * votes or a result arrives. Poll::fromMetadata starts from a message's metadata and fills gaps
 * with the message's ids, while PollVoteResult records which values a reply carried at all. Those
 * presence flags matter later, because applyVoteResult must leave alone whatever the reply did not
 * mention. The rule tests compare whole polls, so an unwanted change in another compared field
 * fails them as well.
 */
#include "domain/entities/integration/poll.h"

#include "core/utils/json_reader.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Text that does not parse becomes an empty object, so a typo in a fixture shows up as missing
// values and not as a parse error.
QJsonObject pollJson(const char *text) { return json::parseObject(QByteArray(text)).value_or(QJsonObject()); }

// A poll of three options with counts a, b, c, the total and the reader's vote.
Poll threeOptionPoll(qint64 a, qint64 b, qint64 c, std::optional<QString> mine) {
    Poll poll;
    poll.id = "p1";
    poll.messageId = "m1";
    poll.question = "Куда идём?";
    poll.options = {{"a", "Кино", a}, {"b", "Театр", b}, {"c", "Домой", c}};
    // The total follows from the counts, so the expected polls below also state the expected
    // total: (2, 1, 0) has 3 votes and (3, 1, 0) has 4.
    poll.totalVotes = a + b + c;
    poll.myVote = std::move(mine);
    return poll;
}

} // namespace

TEST(PollReading, ReadsLenientlyAndTakesTheMessagesIdsWhereThePollLacksThem) {
    // Counts in results override those in options: option 1 goes from 5 to 3, and b from "2" to 4.
    // A numeric id becomes the text "1", labels are trimmed, and the stray 7, the unknown "zz" and
    // the result without an id are dropped.
    const std::optional<Poll> poll = Poll::fromMetadata(
        QStringLiteral(R"({"poll": {"question": " Куда? ", "total_votes": 2.9, "allow_multiple": true,
                        "options": [{"id": 1, "text": "  Кино  ", "vote_count": 5}, {"option_id": "b", "text": "Театр", "count": "2"}, 7],
                        "results": [{"option_id": "1", "count": "3"}, {"option_id": "zz", "count": 9}, {"id": "b", "vote_count": 4}, {"count": 1}]}})"),
        "m9", "c1", "s1", "u1");
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->id, "m9") << "a poll without its own id is its message's";
    EXPECT_EQ(poll->messageId, QString("m9"));
    EXPECT_EQ(poll->conversationId, QString("c1"));
    EXPECT_EQ(poll->question, "Куда?");
    EXPECT_EQ(poll->options, (QList<PollOption>{{"1", "Кино", 3}, {"b", "Театр", 4}}));
    // The reported 2.9 is cut to 2 and is not replaced by the sum of the options, which would be
    // 7.
    EXPECT_EQ(poll->totalVotes, 2);
    EXPECT_TRUE(poll->multiChoice);
    EXPECT_FALSE(poll->myVote);

    // Each of the first two fixtures is otherwise complete, so the missing question or the empty
    // option list alone must make fromMetadata return nothing.
    const struct {
        const char *name;
        const char *metadata;
    } invalid[] = {
        {"no question", R"({"poll": {"poll_id": "p", "options": [{"id": "a", "text": "x"}]}})"},
        {"no options", R"({"poll": {"poll_id": "p", "question": "q", "options": []}})"},
        {"poll not an object", R"({"poll": "p"})"},
        {"not JSON", "{"},
    };
    for (const auto &c : invalid) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Poll::fromMetadata(QString::fromUtf8(c.metadata), "m1"));
    }
    // fromJson gives a poll here even without options, a condition that fromMetadata does enforce.
    // A total that is not a number reads as 0.
    EXPECT_EQ(Poll::fromJson(pollJson(R"({"poll_id": "p", "question": "q", "total_votes": "много"})")).totalVotes, 0);
}

// An absent my_vote and a null one both leave myVote empty, so only hasMyVote tells "not
// mentioned" from "vote cleared". A top-level option_id also counts as the reader's vote and is
// trimmed, " b " becoming "b". When results and options are both present, the list comes from
// results.
TEST(PollReading, AVoteResultSaysWhichValuesItCarries) {
    const struct {
        const char *name;
        const char *json;
        bool hasMyVote;
        std::optional<QString> myVote;
        bool hasTotal;
        qsizetype options;
    } cases[] = {
        {"counts only", R"({"results": [{"option_id": "a", "count": 2}]})", false, std::nullopt, false, 1},
        {"my vote cleared", R"({"my_vote": null, "total_votes": 3})", true, std::nullopt, true, 0},
        {"my vote by option_id", R"({"option_id": " b ", "options": [{"id": "a"}, {"id": "b"}]})", true, QString("b"), false, 2},
        {"results win over options", R"({"results": [{"id": "a", "vote_count": 1}], "options": [{"id": "a"}, {"id": "b"}]})", false,
         std::nullopt, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PollVoteResult r = PollVoteResult::fromJson(pollJson(c.json));
        EXPECT_EQ(r.hasMyVote, c.hasMyVote);
        EXPECT_EQ(r.myVote, c.myVote);
        EXPECT_EQ(r.hasTotalVotes, c.hasTotal);
        EXPECT_EQ(r.options.size(), c.options);
    }
}

// Pressing the option already chosen withdraws the vote and pressing another moves it. Starting
// from a total of 3, a first vote gives 4, a withdrawal gives 2 and a move keeps 3, since one
// count falls as the other rises.
TEST(PollRules, AnOptimisticVoteAddsWithdrawsOrMovesTheReadersVote) {
    const struct {
        const char *name;
        Poll before;
        const char *pressed;
        Poll after;
    } cases[] = {
        {"first vote", threeOptionPoll(2, 1, 0, std::nullopt), "a", threeOptionPoll(3, 1, 0, QString("a"))},
        {"withdraw", threeOptionPoll(2, 1, 0, QString("a")), "a", threeOptionPoll(1, 1, 0, std::nullopt)},
        {"move", threeOptionPoll(2, 1, 0, QString("a")), "b", threeOptionPoll(1, 2, 0, QString("b"))},
        {"withdraw at zero stays at zero", [] {
             // The reader has voted for a, yet every count is 0. Withdrawing must clear the vote
             // without taking the option's count or the total to -1.
             Poll p = threeOptionPoll(0, 0, 0, QString("a"));
             return p;
         }(), "a", threeOptionPoll(0, 0, 0, std::nullopt)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pollrules::applyOptimisticVote(c.before, c.pressed), c.after);
    }
}

TEST(PollRules, AResultChangesOnlyWhatItCarries) {
    const Poll poll = threeOptionPoll(2, 1, 0, QString("a"));
    const struct {
        const char *name;
        const char *result;
        Poll after;
    } cases[] = {
        {"counts of known options, an unknown one ignored", R"({"results": [{"option_id": "b", "count": 5}, {"option_id": "x", "count": 9}]})",
         [&] {
             Poll p = poll;
             // Only b's count changes. The total stays 3 although the options now add up to 7,
             // because the reply carried no total_votes.
             p.options[1].voteCount = 5;
             return p;
         }()},
        {"my vote cleared and total set", R"({"my_vote": null, "total_votes": 2})", [&] {
             Poll p = poll;
             // Clearing the vote this way leaves option a at 2 votes: a result sets values as
             // given and does not adjust counts as an optimistic vote does.
             p.myVote.reset();
             p.totalVotes = 2;
             return p;
         }()},
        {"closed", R"({"is_closed": true})", [&] {
             Poll p = poll;
             p.isClosed = true;
             return p;
         }()},
        {"nothing", "{}", poll},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pollrules::applyVoteResult(poll, PollVoteResult::fromJson(pollJson(c.result))), c.after);
    }
}
