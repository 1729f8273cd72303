// The integration records as the service sends them: defaults, tolerant and strict keys, the
// trigger configuration inside its text field, and the one-time results.
#include "core/utils/json_reader.h"
#include "domain/entities/integration/bot_account.h"
#include "domain/entities/integration/outgoing_webhook.h"
#include "domain/entities/integration/webhook.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;
using ET = OutgoingWebhookEventType;

namespace {

// A reply without any keys gives a usable bot. Beyond that the keys differ: some turn a wrong
// value into the default, others throw, and the table below says which.
TEST(BotAccountReading, EveryKeyWithItsDefaultAndItsTolerance) {
    const BotAccount empty = BotAccount::fromJson({});
    EXPECT_TRUE(empty.id.isEmpty());
    EXPECT_TRUE(empty.isActive) << "a bot without is_active is active";
    EXPECT_EQ(empty.messageCount, 0);
    EXPECT_EQ(empty.eventDeliveryMode, BotEventDeliveryMode::none);
    // The fallback is the current time, which cannot be compared exactly, so only validity is
    // checked.
    EXPECT_TRUE(empty.createdAt.isValid()) << "a missing time is now";
    EXPECT_FALSE(empty.webhookUrl);

    const BotAccount bot = BotAccount::fromJson(jsonObject(R"({
        "id": "b1", "space_id": "s1", "name": "deploy-bot", "display_name": "", "is_active": false,
        "message_count": 12, "created_at": "2025-03-05T10:00:00Z", "event_delivery_mode": "webhook",
        "event_types": ["MESSAGE_CREATED", "NOT_A_TYPE", 7, "MEMBER_LEFT", "message_created"],
        "channel_ids": ["c1", 3, "c2"], "webhook_url": " https://bot.example/hook "})"));
    // Names are matched with their letter case, so the last item, "message_created", is unknown
    // and dropped as well and does not count as a duplicate.
    EXPECT_EQ(bot.eventTypes, (QList<ET>{ET::messageCreated, ET::memberLeft})) << "unknown names and non-texts dropped";
    // The 3 is dropped and not turned into "3", unlike the conversation ids in a sync answer.
    EXPECT_EQ(bot.channelIds, (QStringList{"c1", "c2"}));
    EXPECT_EQ(bot.webhookUrl, QStringLiteral(" https://bot.example/hook ")) << "kept untrimmed";
    EXPECT_EQ(bot.resolvedDisplayName(), "deploy-bot") << "an empty display name falls back to the handle";
    EXPECT_EQ(bot.createdAt.date(), QDate(2025, 3, 5));

    struct Case {
        const char *json;
        bool fails;
        const char *why;
    };
    // The first three rows are forgiven and the last three throw. The mode is matched exactly, so
    // "WEBHOOK" in capitals is unknown and reads as none.
    const Case cases[] = {
        {R"({"webhook_url": "   "})", false, "a blank address is no address"},
        {R"({"channel_ids": "c1"})", false, "channel ids that are no list read as empty"},
        {R"({"event_delivery_mode": "WEBHOOK"})", false, "an unknown mode is none"},
        {R"({"name": 5})", true, "a number where text is expected"},
        {R"({"event_types": "MESSAGE_CREATED"})", true, "text where a list is expected"},
        {R"({"is_active": "yes"})", true, "text where a boolean is expected"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.fails) {
            EXPECT_THROW(BotAccount::fromJson(jsonObject(c.json)), json::JsonTypeError);
        } else {
            const BotAccount read = BotAccount::fromJson(jsonObject(c.json));
            // Each forgiven row sets a single key, so the same three defaults must hold for all of
            // them, whichever key was bad.
            EXPECT_FALSE(read.webhookUrl);
            EXPECT_TRUE(read.channelIds.isEmpty());
            EXPECT_EQ(read.eventDeliveryMode, BotEventDeliveryMode::none);
        }
    }
}

TEST(BotAccountReading, WritesBackWhatItRead) {
    const BotAccount bot = BotAccount::fromJson(jsonObject(R"({"id": "b1", "space_id": "s1", "name": "n",
        "display_name": "Deploy", "event_delivery_mode": "poll", "event_types": ["REACTION_ADDED"], "channel_ids": ["c1"]})"));
    const QJsonObject out = bot.toJson();
    EXPECT_EQ(out.value("display_name"), "Deploy");
    // Optional addresses that were never set leave their keys out instead of being written as
    // null.
    EXPECT_FALSE(out.contains("avatar_url"));
    EXPECT_FALSE(out.contains("webhook_url"));
    EXPECT_EQ(out.value("event_delivery_mode"), "poll");
    EXPECT_EQ(BotAccount::fromJson(out).eventTypes, QList<ET>{ET::reactionAdded});
    EXPECT_EQ(bot.toString(), "BotAccount(id: b1, name: n, active: true)");
}

TEST(BotResults, TokenAndSecretAreReadFromThePayloadItself) {
    // The bot sits in its own object while the token and the secret lie beside it, so they are
    // read from the outer payload. The one-time values thus stay out of BotAccount.
    const auto created = BotCreationResult::fromPayload(jsonObject(R"({"bot": {"id": "b1"}, "webhook_signing_secret": "  "})"));
    EXPECT_EQ(created.bot.id, "b1");
    EXPECT_TRUE(created.token.isEmpty()) << "no token key: an empty token";
    EXPECT_FALSE(created.webhookSigningSecret) << "a blank secret is absent";
    const auto regenerated = BotTokenRegenerationResult::fromPayload(jsonObject(R"({"token": "t-2"})"));
    EXPECT_TRUE(regenerated.bot.id.isEmpty()) << "no bot object: a bot of defaults";
    EXPECT_EQ(regenerated.token, "t-2");
}

TEST(WebhookReading, TolerantFlagsAndAutoDisabling) {
    struct Case {
        const char *json;
        bool requireSignature;
        std::optional<bool> defaultPush;
        bool autoDisabled;
    };
    // Both flags forgive a wrong kind: "no" does not switch the signature check off, only a real
    // false does. default_push has three states, and "yes" reads as not set instead of true.
    const Case cases[] = {
        {R"({})", true, std::nullopt, false},
        {R"({"require_signature": "no", "default_push": "yes"})", true, std::nullopt, false},
        {R"({"require_signature": false, "default_push": false})", false, false, false},
        {R"({"is_active": false, "disabled_reason": "auto_failures"})", true, std::nullopt, true},
        {R"({"is_active": true, "disabled_reason": "auto_failures"})", true, std::nullopt, false},
        {R"({"is_active": false, "disabled_reason": "manual"})", true, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Webhook w = Webhook::fromJson(jsonObject(c.json));
        EXPECT_EQ(w.requireSignature, c.requireSignature);
        EXPECT_EQ(w.defaultPush, c.defaultPush);
        // Automatic disabling needs both an inactive webhook and a matching reason; the reason
        // left on an active webhook does not count.
        EXPECT_EQ(w.isAutoDisabled(), c.autoDisabled);
    }
    // Tolerance is decided key by key: the counter is strict although the flags above are not.
    EXPECT_THROW(Webhook::fromJson(jsonObject(R"({"error_count": "3"})")), json::JsonTypeError);

    const Webhook disabled = Webhook::fromJson(jsonObject(R"({"id": "w", "disabled_reason": "x", "default_push": true})"))
                                 .copyWith(false, std::nullopt, std::nullopt);
    EXPECT_FALSE(disabled.isActive);
    EXPECT_EQ(disabled.disabledReason, QStringLiteral("x")) << "copyWith cannot clear the reason";
    EXPECT_EQ(disabled.defaultPush, true);
    // A prefix that was never set is still absent after writing and reading back, and does not
    // turn into empty text.
    EXPECT_FALSE(Webhook::fromJson(disabled.toJson()).tokenPrefix);

    const auto log = WebhookDeliveryLog::fromJson(jsonObject(R"({"http_status": 200, "response_ms": 31, "payload_preview": "x"})"));
    EXPECT_TRUE(log.timestamp.isValid()) << "a log row without a timestamp is dated now";
    EXPECT_EQ(log.toString(), "WebhookDeliveryLog(status: 200, time: 31ms)");
    const auto created = WebhookCreationResult::fromPayload(jsonObject(R"({"webhook": {"id": "w1"}, "webhook_url": "https://x/h/t"})"));
    EXPECT_EQ(created.webhook.id, "w1");
    // A missing signing secret is an empty text here, whereas the bot result uses an empty
    // optional; callers have to test the two differently.
    EXPECT_TRUE(created.signingSecret.isEmpty());
}

TEST(TriggerConfigText, IsReadByTheModeAndWrittenInTheServiceOrder) {
    struct Case {
        TriggerMode mode;
        const char *text;
        TriggerConfig expected;
    };
    // The mode alone picks the kind of configuration, and keys that belong to another mode are
    // ignored. Text that is no JSON, or whose root is a list, gives the empty configuration of
    // that mode, and the 3 among the keywords is dropped.
    const Case cases[] = {
        {TriggerMode::keywords, "not json", TriggerConfigKeywords{}},
        {TriggerMode::keywords, R"( {"keywords": ["deploy", 3], "case_sensitive": true} )",
         TriggerConfigKeywords{{"deploy"}, true}},
        {TriggerMode::keywords, R"(["deploy"])", TriggerConfigKeywords{}},
        {TriggerMode::mention, R"({"keywords": ["a"]})", TriggerConfigMention{}},
        {TriggerMode::mention, R"({"bot_id": "b1"})", TriggerConfigMention{"b1"}},
        {TriggerMode::all, R"({"bot_id": "b1"})", TriggerConfigAll{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Variants are equal only when they hold the same alternative, so an empty keyword
        // configuration would not pass for an empty mention one.
        EXPECT_TRUE(triggerconfig::fromJsonString(c.mode, QString::fromUtf8(c.text)) == c.expected);
    }
    // "keywords" must come before "case_sensitive". QJsonObject sorts its keys and would reverse
    // them, so this text cannot be produced by simply serialising one. Cyrillic letters stay
    // unescaped, while the quote inside a keyword is escaped.
    EXPECT_EQ(triggerconfig::toJsonString(TriggerConfigKeywords{{"ошибка", "a\"b"}, false}),
              QStringLiteral(R"({"keywords":["ошибка","a\"b"],"case_sensitive":false})"));
    EXPECT_EQ(triggerconfig::toJsonString(TriggerConfigMention{"b1"}), QStringLiteral(R"({"bot_id":"b1"})"));
    // The mode without settings writes an empty text, not "{}".
    EXPECT_TRUE(triggerconfig::toJsonString(TriggerConfigAll{}).isEmpty());
}

TEST(OutgoingWebhookReading, DefaultsStatusesAndResults) {
    // The broken inner text does not fail the webhook: the trigger is still read, and the
    // configuration falls back to the empty one of that mode.
    const OutgoingWebhook w = OutgoingWebhook::fromJson(jsonObject(R"({"trigger": "keywords", "trigger_config_json": "{bad"})"));
    EXPECT_EQ(w.trigger, TriggerMode::keywords);
    EXPECT_TRUE(w.triggerConfig == TriggerConfig(TriggerConfigKeywords{})) << "bad JSON: no keywords, case ignored";
    EXPECT_EQ(w.contextSize, 10);
    // A keywords trigger with a configuration object does not imply support: this record has both
    // and still answers false.
    EXPECT_FALSE(w.supportsTriggerConfig());

    struct ReasonCase {
        bool active;
        const char *reason;
        bool autoDisabled;
    };
    // The place of the words in the reason does not matter, as "failures_automatic" counts too.
    // "auto" without a failure is not enough, and an active webhook is not auto-disabled whatever
    // its reason says.
    const ReasonCase reasons[] = {{false, "auto_outgoing_consecutive_failures", true},
                                  {false, "failures_automatic", true},
                                  {false, "auto_paused", false},
                                  {true, "auto_failure", false}};
    for (const ReasonCase &c : reasons) {
        SCOPED_TRACE(c.reason);
        OutgoingWebhook x;
        x.isActive = c.active;
        x.disabledReason = QString::fromUtf8(c.reason);
        EXPECT_EQ(x.isAutoDisabled(), c.autoDisabled);
    }

    // Status names are matched exactly, so "DELIVERED" in capitals is as unknown as "gone". An
    // unknown status reads as failed, so it cannot pass for a successful delivery.
    for (const char *status : {"", "DELIVERED", "gone"})
        EXPECT_EQ(OutgoingWebhookDelivery::fromJson(QJsonObject{{"status", status}}).status, OutgoingDeliveryStatus::failed);
    EXPECT_EQ(OutgoingWebhookDelivery::fromJson(jsonObject(R"({"status": "dead_letter"})")).status,
              OutgoingDeliveryStatus::deadLetter);

    const auto test = OutgoingWebhookTestResult::fromPayload(jsonObject(R"({"http_status": 500, "error": " boom "})"));
    EXPECT_EQ(test.httpStatus, 500);
    // Blanks decide only whether an error exists: a text of nothing but spaces is absent, while
    // any other keeps its surrounding spaces.
    EXPECT_EQ(test.error, QStringLiteral(" boom ")) << "kept untrimmed";
    EXPECT_FALSE(OutgoingWebhookTestResult::fromPayload(jsonObject(R"({"error": "   "})")).error);
}

TEST(EventTypes, SelectionHidesTheMemberEventsButReadingKeepsThem) {
    // The member events are held back from the choices offered, but records that already contain
    // them must keep them when read and written.
    EXPECT_EQ(eventtypes::selectableValues().size(), 7);
    EXPECT_FALSE(eventtypes::selectableValues().contains(ET::memberJoined));
    // Text instead of a list gives an empty list here, although BotAccount::fromJson throws for
    // the same value; callers that need the strict check have to make it themselves.
    EXPECT_EQ(eventtypes::fromWireList(QJsonValue(QStringLiteral("MESSAGE_CREATED"))), QList<ET>{});
    // Writing keeps the order and the repeated entry, so a caller that wants unique names must
    // remove duplicates first.
    EXPECT_EQ(eventtypes::toWireList({ET::memberJoined, ET::messageCreated, ET::memberJoined}),
              (QJsonArray{"MEMBER_JOINED", "MESSAGE_CREATED", "MEMBER_JOINED"}));
    // Labels are Russian text for display and are separate from the wire names, so they must not
    // be sent to the service.
    EXPECT_EQ(eventtypes::label(ET::conversationArchived), "Канал заархивирован");
}

} // namespace
