// The poll card in the real timeline over a real polls holder whose votes the test answers: what a
// reader sees of a poll, a press and its answer, a failed vote, a closed poll.
#include "presentation/providers/messages_fixture.h"
#include "core/exceptions/api_exception.h"
#include "domain/events/integration_events.h"
#include "domain/use_cases/integration/vote_poll_use_cases.h"
#include "presentation/providers/integration_polls_provider.h"
#include "presentation/widgets/botcontent/bot_rich_content.h"
#include "presentation/widgets/botcontent/poll_card_model.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

#include "timeline_harness.h"
#include "support/async_helpers.h"
#include "support/borrowed.h"
#include "support/held_poll_votes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The poll travels as compact JSON text inside bot_metadata_json, so a nested object would not be
// equivalent. The index also becomes the minute of sent_at, padded to two digits (index 3 gives
// 09:03), which keeps time order and index order the same; it has to stay below 60 to be a valid
// time.
QJsonObject pollMessage(const QString &id, qint64 index, const QJsonObject &poll) {
    QJsonObject m = messageJson(id, index, "u2", "c1", "");
    m.insert("sent_at", QStringLiteral("2026-01-15T09:%1:00Z").arg(index, 2, 10, QLatin1Char('0')));
    m.insert("bot_metadata_json", QString::fromUtf8(QJsonDocument(QJsonObject{{"poll", poll}}).toJson(QJsonDocument::Compact)));
    return m;
}

// Option ids are strings counted from "1" in list order, while the rows of the card are counted
// from 0: the first option has id "1" and is drawn as pollOption_0.
QJsonArray pollOptions(std::initializer_list<std::pair<const char *, qint64>> options) {
    QJsonArray out;
    int id = 0;
    for (const auto &[text, count] : options) out.append(QJsonObject{{"id", QString::number(++id)}, {"text", text}, {"vote_count", count}});
    return out;
}

// Member order matters here: the use cases are built from votes, the holder from the use cases and
// pollBus, and the listener writes into failures. Each one must be declared after what it uses,
// and is then destroyed before it.
class PollCardView : public MessagesFixture {
protected:
    std::unique_ptr<TimelineHarness> harness;
    BotContentKinds botKinds;
    // Records each request as text and leaves its outcome to the test, through answer.complete()
    // or answer.fail(). Until then the poll stays pending.
    HeldPollVotes votes;
    VotePollUseCase voteUseCase{votes};
    UnvotePollUseCase unvoteUseCase{votes};
    EventBus pollBus;
    std::shared_ptr<IntegrationPollsProvider> polls =
        std::make_shared<IntegrationPollsProvider>(voteUseCase, unvoteUseCase, pollBus, [] { return QStringLiteral("me"); });
    QStringList failures;
    Subscription failureListener =
        pollBus.on<PollVoteFailedEvent>([this](const PollVoteFailedEvent &e) { failures << e.message; });

    // The three polls cover an open one with votes, one with a total of zero, and a closed one.
    // They are in the history before the conversation is selected, and the content kinds and the
    // polls holder are registered before the timeline is shown, because the cards need them when
    // they are built.
    void SetUp() override {
        MessagesFixture::SetUp();
        history.add(pollMessage("p1", 1, {{"question", "Куда идём в пятницу?"},
                                          {"options", pollOptions({{"Кино", 1}, {"Театр", 2}, {"Домой", 0}})},
                                          {"total_votes", 3}}));
        history.add(pollMessage("p2", 2, {{"question", "Пустой опрос"}, {"options", pollOptions({{"Да", 0}, {"Нет", 0}})},
                                          {"total_votes", 0}}));
        history.add(pollMessage("p3", 3, {{"question", "Закрытый опрос"}, {"options", pollOptions({{"Да", 1}, {"Нет", 0}})},
                                          {"total_votes", 1}, {"is_closed", true}}));

        harness = std::make_unique<TimelineHarness>(clock, *provider);
        ASSERT_TRUE(pollcard::addKind(botKinds));
        ASSERT_TRUE(botcontent::addKind(botKinds));
        ServiceLocator::instance().registerSingleton<BotContentKinds>(borrowed(botKinds));
        // The card and the test share this one holder, so a test can ask it directly what the card
        // has told it.
        ServiceLocator::instance().registerSingleton<IntegrationPollsProvider>(polls);
        provider->setSelectedConversation(conversation("c1"), {});
        pumpEvents();
        ASSERT_TRUE(harness->showTimeline({900, 1400})) << harness->errors().toStdString();
        settle();
    }

    // A test may end with a request still open, as the withdrawn vote does. Failing it and pumping
    // events lets the answer run out while the card and the holder still exist; only then does the
    // harness go.
    void TearDown() override {
        if (polls->isPending("p1")) votes.answer.fail(std::make_exception_ptr(UnknownApiException("test over")));
        pumpEvents();
        harness.reset();
    }

    // Handling events can change the layout, and a new layout can queue further events, so the two
    // alternate for a fixed three rounds.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            pumpEvents();
            harness->settle();
        }
    }

    // Null when the message has no row or its row holds no poll card; callers assert on the result
    // before using it.
    QQuickItem *card(const QString &id) {
        QQuickItem *row = harness->rowOf(id);
        return row ? TimelineHarness::descendantNamed(row, "pollCard") : nullptr;
    }
    QQuickItem *option(QQuickItem *card, int i) { return TimelineHarness::descendantNamed(card, QStringLiteral("pollOption_%1").arg(i)); }
    QString textOf(QQuickItem *item, const char *name) {
        QQuickItem *found = TimelineHarness::descendantNamed(item, QString::fromLatin1(name));
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // Per option: "text percent votes selected?" as the reader sees it.
    QStringList rowsOf(QQuickItem *card) {
        QStringList rows;
        // The first index without a row ends the loop, so the result also proves how many options
        // are drawn.
        for (int i = 0; QQuickItem *row = option(card, i); ++i)
            rows << QStringLiteral("%1 %2 %3%4")
                        .arg(textOf(row, "pollOptionText"), textOf(row, "pollOptionPercent"), textOf(row, "pollOptionVotes"),
                             row->property("selected").toBool() ? QStringLiteral(" *") : QString());
        return rows;
    }
};

} // namespace

TEST_F(PollCardView, ShowsTheQuestionSharesAndCountsInsteadOfRichContent) {
    QQuickItem *p1 = card("p1");
    ASSERT_TRUE(p1) << harness->errors().toStdString();
    EXPECT_FALSE(TimelineHarness::descendantNamed(harness->rowOf("p1"), "botRichContent")) << "a poll is the poll card's alone";
    EXPECT_EQ(textOf(p1, "pollQuestion"), "Куда идём в пятницу?");
    // Shares are rounded to whole percents: 1 of 3 is 33, 2 of 3 is 67. The counts 1, 2 and 0 also
    // exercise the three Russian plural forms.
    EXPECT_EQ(rowsOf(p1), (QStringList{"Кино 33% 1 голос", "Театр 67% 2 голоса", "Домой 0% 0 голосов"}));
    EXPECT_EQ(textOf(p1, "pollTotal"), "Всего голосов: 3");
    EXPECT_FALSE(TimelineHarness::descendantNamed(p1, "pollClosedBadge")->isVisible());

    QQuickItem *p2 = card("p2");
    ASSERT_TRUE(p2);
    // With a total of zero there is nothing to divide by; every share has to come out as 0% and
    // the bar has no width.
    EXPECT_EQ(rowsOf(p2), (QStringList{"Да 0% 0 голосов", "Нет 0% 0 голосов"}));
    EXPECT_EQ(TimelineHarness::descendantNamed(option(p2, 0), "pollOptionBar")->width(), 0);
    EXPECT_TRUE(polls->poll("p1")) << "the card made its poll known to the holder";
    harness->shootBothThemes("poll_card");
}

// A press shows at once with the spinner and every row off; the answer sets the counts; pressing
// the own vote withdraws it.
TEST_F(PollCardView, APressVotesAtOnceAndPressingTheOwnVoteWithdrawsIt) {
    QQuickItem *p1 = card("p1");
    ASSERT_TRUE(p1) << harness->errors().toStdString();
    harness->click(option(p1, 0));
    settle();
    // The request names the message, the conversation and the option id, so row 0 is sent as "1".
    EXPECT_EQ(votes.requests, QStringList{"vote p1 c1 1"});
    // No answer has come yet. The card counts the press itself: 1 + 1 = 2 votes of a new total of
    // 4, hence 50%, 50% and 0%.
    EXPECT_EQ(rowsOf(p1), (QStringList{"Кино 50% 2 голоса *", "Театр 50% 2 голоса", "Домой 0% 0 голосов"}));
    EXPECT_TRUE(TimelineHarness::descendantNamed(p1, "pollPending")->isVisible());
    EXPECT_FALSE(option(p1, 1)->isEnabled()) << "no second press while one is on its way";
    harness->click(option(p1, 1));
    settle();
    EXPECT_EQ(votes.requests.size(), 1);
    harness->shootBothThemes("poll_card_pending");

    // These counts differ on purpose from the local guess of 2, 2 and 0, so the rows below can
    // only match if the answer replaces the guess.
    votes.answer.complete(PollVoteResult::fromJson(QJsonDocument::fromJson(
        R"({"options": [{"id": "1", "vote_count": 5}, {"id": "2", "vote_count": 2}, {"id": "3", "vote_count": 3}],
            "total_votes": 10, "my_vote": "1"})").object()));
    settle();
    EXPECT_EQ(rowsOf(p1), (QStringList{"Кино 50% 5 голосов *", "Театр 20% 2 голоса", "Домой 30% 3 голоса"}));
    EXPECT_FALSE(TimelineHarness::descendantNamed(p1, "pollPending")->isVisible());
    EXPECT_TRUE(option(p1, 1)->isEnabled());

    // The earlier answer is already spent; a fresh one must be in place before the press that will
    // wait on it.
    votes.answer = {};
    harness->click(option(p1, 0));
    settle();
    EXPECT_EQ(votes.requests.last(), "unvote p1");
    // Still unanswered, so this is the local count again: 5 - 1 = 4 of 9 is 44%, 2 of 9 is 22%, 3
    // of 9 is 33%. Each row is rounded by itself, and the sum need not be 100.
    EXPECT_EQ(rowsOf(p1), (QStringList{"Кино 44% 4 голоса", "Театр 22% 2 голоса", "Домой 33% 3 голоса"}));
}

TEST_F(PollCardView, AFailedVotePutsThePollBackAsItWas) {
    QQuickItem *p1 = card("p1");
    ASSERT_TRUE(p1) << harness->errors().toStdString();
    const QStringList before = rowsOf(p1);
    harness->click(option(p1, 2));
    settle();
    // Without this check the test would also pass if the press had done nothing. Here the rows
    // must first move, to 1, 2 and 1 of 4.
    ASSERT_NE(rowsOf(p1), before);
    votes.answer.fail(std::make_exception_ptr(UnknownApiException("poll is closed")));
    settle();
    EXPECT_EQ(rowsOf(p1), before);
    EXPECT_EQ(textOf(p1, "pollTotal"), "Всего голосов: 3");
    // The failure reaches the bus exactly once, carrying the exception's own text.
    EXPECT_EQ(failures, QStringList{"poll is closed"});
}

TEST_F(PollCardView, AClosedPollSaysSoAndTakesNoPress) {
    QQuickItem *p3 = card("p3");
    ASSERT_TRUE(p3) << harness->errors().toStdString();
    EXPECT_TRUE(TimelineHarness::descendantNamed(p3, "pollClosedBadge")->isVisible());
    EXPECT_FALSE(option(p3, 1)->isEnabled());
    // The press goes to the row without votes, where a vote that slipped through would change both
    // rows. The results stay readable although the rows are off.
    harness->click(option(p3, 1));
    settle();
    EXPECT_TRUE(votes.requests.isEmpty());
    EXPECT_EQ(rowsOf(p3), (QStringList{"Да 100% 1 голос", "Нет 0% 0 голосов"}));
}
