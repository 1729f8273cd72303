/*
 * Checks the helpers behind a poll card: the wording of the vote count, an option's percentage and
 * bar share, and whether a message yields a poll at all. The first two are compared with literal
 * tables. The last writes metadata into one reused Message and feeds the returned map back through
 * Poll::fromJson, to see which ids were filled in.
 */
#include "presentation/widgets/botcontent/poll_card_model.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;

TEST(PollCardTexts, VoteCountsTakeTheRussianPluralForms) {
    // 11 to 14 are decided before the last digit is looked at: 11, 12, 14, 111 and 112 take
    // "голосов", while 21 and 101 take "голос" and 22 takes "голоса".
    const struct {
        qint64 count;
        const char *text;
    } cases[] = {{0, "0 голосов"},   {1, "1 голос"},    {2, "2 голоса"},     {4, "4 голоса"},   {5, "5 голосов"},
                 {11, "11 голосов"}, {12, "12 голосов"}, {14, "14 голосов"}, {21, "21 голос"},  {22, "22 голоса"},
                 {111, "111 голосов"}, {112, "112 голосов"}, {101, "101 голос"}};
    for (const auto &c : cases) EXPECT_EQ(pollcard::votesLabel(c.count), QString::fromUtf8(c.text)) << c.count;
}

TEST(PollCardTexts, SharesAreWholePercentagesWithHalvesUp) {
    // A total of zero has to give 0% with no division. 1 of 8 is 12.5%, which goes up to 13%,
    // while the bar keeps the exact 0.125.
    const struct {
        qint64 count, total;
        const char *percent;
        double share;
    } cases[] = {{0, 0, "0%", 0.0}, {1, 3, "33%", 1.0 / 3}, {2, 3, "67%", 2.0 / 3}, {1, 8, "13%", 0.125},
                 {3, 3, "100%", 1.0}, {5, 3, "167%", 1.0} /* counts ahead of the total: the bar stays full */};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(pollcard::percentText(c.count, c.total), QString::fromLatin1(c.percent));
        EXPECT_DOUBLE_EQ(pollcard::shareOf(c.count, c.total), c.share);
    }
}

// The row shows a poll only under a message that is not deleted and whose metadata holds a whole poll.
TEST(PollCardTexts, OnlyAValidPollOfALiveMessageIsAPart) {
    Message message;
    message.id = "m1";
    message.conversationId = "c1";
    const struct {
        const char *why;
        const char *metadata;
        bool deleted;
        bool shown;
    } cases[] = {
        {"a poll", R"({"poll": {"question": "Q", "options": [{"id": 1, "text": "a"}]}})", false, true},
        {"deleted", R"({"poll": {"question": "Q", "options": [{"id": 1, "text": "a"}]}})", true, false},
        {"no options", R"({"poll": {"question": "Q", "options": []}})", false, false},
        {"not a poll", R"({"attachments": []})", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        message.botMetadataJson = QString::fromUtf8(c.metadata);
        message.isDeleted = c.deleted;
        // None of the metadata names an id or a conversation, so the "m1" and "c1" found below can
        // come only from the message.
        const std::optional<QVariant> part = pollcard::partOf(message);
        ASSERT_EQ(part.has_value(), c.shown);
        if (part) {
            const Poll poll = Poll::fromJson(QJsonObject::fromVariantMap(part->toMap()));
            EXPECT_EQ(poll.id, "m1") << "a poll without an id of its own is its message's";
            EXPECT_EQ(poll.conversationId, QString("c1"));
        }
    }
}
