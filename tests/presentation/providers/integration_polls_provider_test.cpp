/*
 * Drives the polls holder over a repository whose votes are answered by hand, so a test can look
 * at a poll between the press and its answer. A poll is registered first; a vote then changes it
 * at once and sends a request through one of two use cases, and pumpEvents() lets the request go
 * out or the answer come in before the state is checked. An answer, a failure, a pushed update or
 * a sign-out decides what the poll ends up as. Failures travel over the event bus, which the
 * fixture listens to, so it also hears the holders that some tests build for themselves on the
 * same bus.
 */
#include "presentation/providers/integration_polls_provider.h"

#include "core/events/event_bus.h"
#include "core/exceptions/api_exception.h"
#include "domain/events/integration_events.h"
#include "domain/use_cases/integration/vote_poll_use_cases.h"

#include "support/async_helpers.h"
#include "support/held_poll_votes.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Text that does not parse gives an empty object instead of an error, so a typo in the JSON shows
// up only as a failed expectation further on.
PollVoteResult voteResultOf(const char *json) {
    return PollVoteResult::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// A poll whose id is its own, not its message's: a vote must still name the message.
Poll heldPoll(std::optional<QString> mine = std::nullopt) {
    Poll poll;
    poll.id = "poll-7";
    poll.messageId = "m7";
    poll.conversationId = "c1";
    poll.question = "Куда идём?";
    poll.options = {{"a", "Кино", 2}, {"b", "Театр", 1}, {"c", "Домой", 0}};
    // Matches the options: 2 + 1 + 0.
    poll.totalVotes = 3;
    // Setting my vote does not touch the counts. With "a" as mine, its 2 votes already include
    // mine, so withdrawing it leaves 1.
    poll.myVote = std::move(mine);
    return poll;
}

// The order of the members matters. The repository, use cases and bus come before the holder that
// is given them, and the listener comes last: it is destroyed first, before the list it writes to
// and the bus it listens on.
class PollsHolder : public ::testing::Test {
protected:
    HeldPollVotes repository;
    VotePollUseCase voteUseCase{repository};
    UnvotePollUseCase unvoteUseCase{repository};
    EventBus bus;
    // The last argument tells the holder who is reading. Updates that carry "me" as their user_id
    // count as the reader's own.
    IntegrationPollsProvider holder{voteUseCase, unvoteUseCase, bus, [] { return QStringLiteral("me"); }};
    QList<std::pair<QString, QString>> failures;  // poll id, message
    Subscription failureListener = bus.on<PollVoteFailedEvent>([this](const PollVoteFailedEvent &e) { failures.append({e.pollId, e.message}); });
};

} // namespace

// Each press shows its effect at once and names the poll's message on the wire; the answer then
// sets the counts.
TEST_F(PollsHolder, AVoteShowsAtOnceNamesTheMessageAndTakesTheAnswer) {
    // The counts start at 2, 1, 0 for a, b, c. A first vote for a gives 3, 1, 0; pressing my own a
    // again withdraws it and gives 1, 1, 0; moving from a to b takes one from a and adds one to b,
    // giving 1, 2, 0.
    const struct {
        const char *name;
        std::optional<QString> mine;
        const char *pressed;
        QString request;
        QList<qint64> optimistic;
        std::optional<QString> optimisticVote;
    } cases[] = {
        {"first vote", std::nullopt, "a", "vote m7 c1 a", {3, 1, 0}, QString("a")},
        {"withdraw", QString("a"), "a", "unvote m7", {1, 1, 0}, std::nullopt},
        {"move", QString("a"), "b", "vote m7 c1 b", {1, 2, 0}, QString("b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own repository and holder, so the requests and the pending vote of one
        // row cannot show up in the next.
        HeldPollVotes repo;
        VotePollUseCase vote{repo};
        UnvotePollUseCase unvote{repo};
        IntegrationPollsProvider polls{vote, unvote, bus, [] { return QStringLiteral("me"); }};
        polls.registerPoll(heldPoll(c.mine));
        polls.vote("poll-7", c.pressed);
        pumpEvents();
        EXPECT_EQ(repo.requests, QStringList{c.request});
        ASSERT_TRUE(polls.isPending("poll-7"));
        const Poll shown = *polls.poll("poll-7");
        EXPECT_EQ((QList<qint64>{shown.options[0].voteCount, shown.options[1].voteCount, shown.options[2].voteCount}), c.optimistic);
        EXPECT_EQ(shown.myVote, c.optimisticVote);
        polls.vote("poll-7", "c");  // a second press while one is in flight is ignored
        pumpEvents();
        EXPECT_EQ(repo.requests.size(), 1);

        // The 10 and 12 differ from the optimistic numbers of every row, so they can only have
        // come from the answer.
        repo.answer.complete(voteResultOf(R"({"results": [{"option_id": "a", "count": 10}], "total_votes": 12})"));
        pumpEvents();
        EXPECT_FALSE(polls.isPending("poll-7"));
        EXPECT_EQ(polls.poll("poll-7")->options[0].voteCount, 10);
        EXPECT_EQ(polls.poll("poll-7")->totalVotes, 12);
    }
}

TEST_F(PollsHolder, AFailedVoteRestoresTheExactPollAndSaysSo) {
    holder.registerPoll(heldPoll(QString("b")));
    // A copy from before the press, to compare the whole poll with, not just its counts.
    const Poll before = *holder.poll("poll-7");
    holder.vote("poll-7", "a");
    pumpEvents();
    // Without this check the restore below would also pass if the vote had never changed anything.
    ASSERT_NE(*holder.poll("poll-7"), before);
    repository.answer.fail(std::make_exception_ptr(UnknownApiException("poll is closed")));
    pumpEvents();
    EXPECT_EQ(*holder.poll("poll-7"), before);
    EXPECT_FALSE(holder.isPending("poll-7"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].first, "poll-7");
    EXPECT_EQ(failures[0].second, "poll is closed");
}

TEST_F(PollsHolder, ClosedUnknownAndConversationlessPollsSendNothing) {
    Poll closed = heldPoll();
    closed.isClosed = true;
    holder.registerPoll(closed);
    holder.vote("poll-7", "a");
    holder.vote("nobody", "a");
    pumpEvents();
    EXPECT_TRUE(repository.requests.isEmpty());

    Poll loose = heldPoll();
    loose.conversationId.reset();
    // Registering under the same id replaces the closed poll, so the next press gets past the
    // closed check and fails on the conversation instead.
    holder.registerPoll(loose);
    holder.vote("poll-7", "a");
    pumpEvents();
    EXPECT_TRUE(repository.requests.isEmpty());
    // The failed press leaves no optimistic count or vote behind.
    EXPECT_EQ(*holder.poll("poll-7"), loose);
    // Counts the failures of all three presses: the closed and the unknown poll are passed over in
    // silence, and only the missing conversation is reported.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].second, "Conversation id is required");
}

// Updates reach every member: another reader's vote in one never becomes mine.
TEST_F(PollsHolder, AnUpdateKeepsMyVoteUnlessItNamesMe) {
    // Every row starts with my vote on a and one vote on b. An update moves my vote only if its
    // user_id is "me"; a null my_vote then withdraws it, while an update without a user_id leaves
    // it alone. The counts come from "results" only, so b stays at 1 even when my own vote moves
    // there.
    const struct {
        const char *name;
        const char *payload;
        std::optional<QString> mine;
        qint64 countOfB;
    } cases[] = {
        {"counts only", R"({"poll_id": "poll-7", "results": [{"option_id": "b", "count": 4}]})", QString("a"), 4},
        {"another reader's vote", R"({"poll_id": "poll-7", "user_id": "u2", "my_vote": "b", "option_id": "b"})", QString("a"), 1},
        {"another reader's vote without a voter", R"({"poll_id": "poll-7", "my_vote": "c"})", QString("a"), 1},
        {"my vote from another window", R"({"poll_id": "poll-7", "user_id": "me", "my_vote": "b"})", QString("b"), 1},
        {"my vote withdrawn", R"({"poll_id": "poll-7", "user_id": "me", "my_vote": null})", std::nullopt, 1},
        {"another poll", R"({"poll_id": "poll-8", "user_id": "me", "my_vote": "b"})", QString("a"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The holder is shared by the rows, so registering the poll again undoes what the row
        // before did to its vote and counts.
        holder.registerPoll(heldPoll(QString("a")));
        holder.applyUpdate(QJsonDocument::fromJson(QByteArray(c.payload)).object());
        EXPECT_EQ(holder.poll("poll-7")->myVote, c.mine);
        EXPECT_EQ(holder.poll("poll-7")->options[1].voteCount, c.countOfB);
    }
    EXPECT_FALSE(holder.poll("poll-8")) << "an update cannot make a poll";
}

TEST_F(PollsHolder, RegisteringAnUnchangedPollNotifiesNobodyAndAVoteInFlightIsKept) {
    int changes = 0;
    QObject::connect(&holder, &IntegrationPollsProvider::pollChanged, [&] { ++changes; });
    holder.registerPoll(heldPoll());
    holder.registerPoll(heldPoll());
    // The second poll equals the first, so only the first registration signals.
    EXPECT_EQ(changes, 1);
    Poll invalid = heldPoll();
    // A poll without a question is not taken in, so it signals nothing.
    invalid.question.clear();
    holder.registerPoll(invalid);
    EXPECT_EQ(changes, 1);

    holder.vote("poll-7", "c");
    pumpEvents();
    holder.registerPoll(heldPoll());  // the message, rebuilt while the vote is in flight
    // The rebuilt poll carries no vote of mine, so "c" can only be the optimistic vote that was
    // kept.
    EXPECT_EQ(holder.poll("poll-7")->myVote, QString("c"));
    holder.applyUpdate(QJsonDocument::fromJson(R"({"poll_id": "poll-7", "results": [{"option_id": "c", "count": 9}]})").object());
    EXPECT_NE(holder.poll("poll-7")->options[2].voteCount, 9) << "an update during a vote waits for the vote's answer";

    // The vote's answer ends what waited on it.
    repository.answer.complete(voteResultOf(R"({"results": [{"option_id": "c", "count": 9}], "total_votes": 12})"));
    pumpEvents();
}

// Signing out forgets every poll, and the answer of a vote still on its way brings back nothing of
// the previous reader.
TEST_F(PollsHolder, SignOutForgetsThePollsAndDropsTheAnswerOfAVoteInFlight) {
    const struct {
        const char *name;
        bool fails;
    } cases[] = {{"answered", false}, {"failed", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeldPollVotes repo;
        VotePollUseCase vote{repo};
        UnvotePollUseCase unvote{repo};
        IntegrationPollsProvider polls{vote, unvote, bus, [] { return QStringLiteral("me"); }};
        polls.registerPoll(heldPoll());
        polls.vote("poll-7", "a");
        pumpEvents();
        ASSERT_TRUE(polls.isPending("poll-7"));
        runTask(polls.resetForSignOut());
        // Checked before the answer arrives as well as after, which separates what the sign-out
        // clears from what the answer might bring back.
        EXPECT_TRUE(polls.holdsNoPolls());
        if (c.fails) repo.answer.fail(std::make_exception_ptr(UnknownApiException("late")));
        else repo.answer.complete(voteResultOf(R"({"results": [{"option_id": "a", "count": 3}], "total_votes": 4})"));
        pumpEvents();
        EXPECT_TRUE(polls.holdsNoPolls()) << "the previous reader's poll came back";
        // The fixture's listener is on the same bus, so a late failure announced to the next
        // reader would be caught here.
        EXPECT_TRUE(failures.isEmpty());
    }
}
