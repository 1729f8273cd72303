// The bot, incoming and outgoing webhook requests on the wire: exact payloads with their clearing
// rules, how replies are read, and how failures keep their kind through the use cases.
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/repositories/integration_bot_repository_impl.h"
#include "data/repositories/integration_outgoing_webhook_repository_impl.h"
#include "data/repositories/integration_webhook_repository_impl.h"
#include "domain/use_cases/integration/create_bot_use_case.h"
#include "domain/use_cases/integration/delete_bot_use_case.h"
#include "domain/use_cases/integration/list_bots_use_case.h"
#include "domain/use_cases/integration/list_webhooks_use_case.h"
#include "domain/use_cases/integration/outgoing/create_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/list_outgoing_deliveries_use_case.h"
#include "domain/use_cases/integration/outgoing/test_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/update_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/update_bot_use_case.h"
#include "domain/use_cases/integration/update_webhook_use_case.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;
using ET = OutgoingWebhookEventType;

namespace {

// Runs the integration use cases through the real repository implementations down to a fake socket
// client, so a test sees both the exact JSON that goes out and the result made from a scripted
// reply. The three repositories share one client, which records their requests in a single list; a
// test reads the last of them or clears the list before counting. A reply must be scripted for a
// request type before the use case runs, and it serves later runs of that type until another
// replaces it. The client, logger and config are declared before the repositories because members
// are constructed in that order.
struct IntegrationAdminWire : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    ApiConfig config;
    IntegrationBotRepositoryImpl bots{client, config, logger};
    IntegrationWebhookRepositoryImpl webhooks{client, config, logger};
    IntegrationOutgoingWebhookRepositoryImpl outgoing{client, config, logger};

    // Needs at least one recorded request, since last() on an empty list is not allowed. A request
    // sent without a payload reads as an empty object here. After a run that sent nothing it still
    // returns the payload of the request before, so callers check the result first.
    QJsonObject lastPayload() const { return client.requests().last().payload.value_or(QJsonObject()); }
};

// Create and update follow different rules: create leaves out a text that was not given, while
// update sends its four texts on each run. In both, the delivery mode decides which of events,
// channels and address go along.
TEST_F(IntegrationAdminWire, BotPayloadsSendOnlyWhatTheModeUses) {
    CreateBotUseCase create{bots};
    UpdateBotUseCase update{bots};
    // The two replies differ in shape on purpose: create wraps the bot next to its token, update
    // answers with the bare bot.
    client.replyWith("integration.bot.create", jsonObject(R"({"bot": {"id": "b1"}, "token": "tok"})"));
    // The name differs from the " bot " that is sent, so finding it in the result proves that it
    // was read from the reply and not copied from the changes.
    client.replyWith("integration.bot.update", jsonObject(R"({"id": "b1", "name": "read-from-payload"})"));

    struct CreateCase {
        const char *why;
        BotDraft draft;
        const char *sent;
    };
    // Drafts are filled by position: space, name, display name, description, avatar, mode, events,
    // channels, address. An unset optional leaves its key out, whereas a blank one is sent as an
    // empty string: in the poll case the description "  " becomes "", and the unset avatar has no
    // key at all.
    const CreateCase creates[] = {
        {"none drops events, channels and the address whatever the form held",
         {"s1", " bot ", std::nullopt, std::nullopt, std::nullopt, BotEventDeliveryMode::none, {ET::messageCreated}, {"c1"},
          QStringLiteral("https://x.example/h")},
         R"({"space_id": "s1", "name": "bot", "event_delivery_mode": "none", "event_types": [], "channel_ids": []})"},
        {"poll sends events and channels but no address; given texts trimmed, blank ones empty",
         {"s1", "bot", QStringLiteral(" Bot "), QStringLiteral("  "), std::nullopt, BotEventDeliveryMode::poll,
          {ET::messageCreated, ET::memberLeft}, {"c2", "c1"}, QStringLiteral("https://x.example/h")},
         R"({"space_id": "s1", "name": "bot", "display_name": "Bot", "description": "", "event_delivery_mode": "poll",
             "event_types": ["MESSAGE_CREATED", "MEMBER_LEFT"], "channel_ids": ["c2", "c1"]})"},
        {"webhook sends the trimmed address",
         {"s1", "bot", std::nullopt, std::nullopt, QStringLiteral(" https://a.example/p.png "), BotEventDeliveryMode::webhook,
          {ET::reactionAdded}, {}, QStringLiteral(" https://x.example/h ")},
         R"({"space_id": "s1", "name": "bot", "avatar_url": "https://a.example/p.png", "event_delivery_mode": "webhook",
             "event_types": ["REACTION_ADDED"], "channel_ids": [], "webhook_url": "https://x.example/h"})"},
    };
    for (const CreateCase &c : creates) {
        SCOPED_TRACE(c.why);
        const auto result = runTask(create.execute(c.draft));
        // ASSERT leaves the whole test at once, so neither the token nor the payload is read after
        // a failed run.
        ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
        EXPECT_EQ(result.value().token, "tok");
        EXPECT_EQ(lastPayload(), jsonObject(c.sent));
    }

    // The four texts are plain values and always present; the last four are optional delivery
    // settings. All are unset here, so each case below turns on just the ones it is about.
    BotChanges base{"b1", "s1", " bot ", " Bot ", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    struct UpdateCase {
        const char *why;
        BotChanges changes;
        const char *delivery;  // the keys beyond the always-sent texts
    };
    // Edits a copy taken from base, so that a setting made for one case cannot leak into the next.
    auto with = [&](auto edit) {
        BotChanges c = base;
        edit(c);
        return c;
    };
    // Mode none sends the address as an empty string, since leaving the key out would not tell the
    // service to clear a stored one. It also empties the events, so the given messageCreated goes
    // out as [].
    const UpdateCase updates[] = {
        {"no mode and no events: neither mode nor events", base, "{}"},
        {"mode none clears the stored address",
         with([](BotChanges &c) { c.eventDeliveryMode = BotEventDeliveryMode::none; c.eventTypes = QList<ET>{ET::messageCreated}; }),
         R"({"event_delivery_mode": "none", "event_types": [], "channel_ids": [], "webhook_url": ""})"},
        {"mode poll sends no address",
         with([](BotChanges &c) {
             // Poll drops the given address altogether, unlike none, which sends it empty. The
             // channels were not given, yet they go out as [] because a mode was chosen; without a
             // mode they would be left out.
             c.eventDeliveryMode = BotEventDeliveryMode::poll;
             c.eventTypes = QList<ET>{ET::messageCreated};
             c.webhookUrl = QStringLiteral("https://x.example/h");
         }),
         R"({"event_delivery_mode": "poll", "event_types": ["MESSAGE_CREATED"], "channel_ids": []})"},
        {"without a mode only what was given",
         with([](BotChanges &c) { c.channelIds = QStringList{"c9"}; c.webhookUrl = QStringLiteral(" https://x.example/h "); }),
         R"({"channel_ids": ["c9"], "webhook_url": "https://x.example/h"})"},
    };
    for (const UpdateCase &c : updates) {
        SCOPED_TRACE(c.why);
        const auto result = runTask(update.execute(c.changes));
        ASSERT_TRUE(result.isSuccess()) << result.errorMessage().toStdString();
        EXPECT_EQ(result.value().name, "read-from-payload") << "a reply without a bot object is the bot";
        // Starts with the keys that each update carries, trimmed: " Bot " becomes "Bot", and the
        // empty description and avatar are still sent.
        QJsonObject expected = jsonObject(R"({"space_id": "s1", "bot_id": "b1", "name": "bot", "display_name": "Bot",
                                              "description": "", "avatar_url": ""})");
        const QJsonObject delivery = jsonObject(c.delivery);
        // Adds the case's own keys to the common ones. The comparison covers the whole object, so
        // a key too many fails just as a missing one does; key order plays no part.
        for (auto it = delivery.begin(); it != delivery.end(); ++it) expected.insert(it.key(), it.value());
        EXPECT_EQ(lastPayload(), expected);
    }
}

// Each draft breaks one rule and must be refused with that rule's text before a request is made.
// No reply is scripted, as none should be needed.
TEST_F(IntegrationAdminWire, ValidationFailuresSendNothing) {
    CreateBotUseCase create{bots};
    UpdateBotUseCase update{bots};
    // One character over the limit of 32. The display name of 81 and the description of 501 below
    // sit just above their limits of 80 and 500 in the same way.
    const QString longName(33, QLatin1Char('a'));
    struct Case {
        BotDraft draft;
        const char *message;
    };
    // Gives one event by default, so a case about the name or the address does not stumble over
    // the rule that poll and webhook need an event.
    auto draft = [](QString name, BotEventDeliveryMode mode, QList<ET> types = {ET::messageCreated},
                    std::optional<QString> url = std::nullopt, std::optional<QString> avatar = std::nullopt) {
        return BotDraft{"s1", name, std::nullopt, std::nullopt, avatar, mode, types, {}, url};
    };
    // Events are required only when they are delivered: the avatar cases have none and still reach
    // the avatar message, because their mode is none, while poll with an empty list is refused. A
    // webhook address must be https and carry no fragment, and a missing one gets the same message
    // as a wrong one.
    const Case cases[] = {
        {draft("   ", BotEventDeliveryMode::none), "Имя бота обязательно"},
        {draft(longName, BotEventDeliveryMode::none), "Имя бота не должно превышать 32 символа"},
        {draft("-bot", BotEventDeliveryMode::none), "Имя бота: только строчные буквы, цифры и дефисы"},
        {draft("bot-", BotEventDeliveryMode::none), "Имя бота: только строчные буквы, цифры и дефисы"},
        {draft("Bot", BotEventDeliveryMode::none), "Имя бота: только строчные буквы, цифры и дефисы"},
        {draft("my_bot", BotEventDeliveryMode::none), "Имя бота: только строчные буквы, цифры и дефисы"},
        {BotDraft{"s1", "b", QString(81, 'x'), std::nullopt, std::nullopt, BotEventDeliveryMode::none, {}, {}, std::nullopt},
         "Отображаемое имя не должно превышать 80 символов"},
        {BotDraft{"s1", "b", std::nullopt, QString(501, 'x'), std::nullopt, BotEventDeliveryMode::none, {}, {}, std::nullopt},
         "Описание не должно превышать 500 символов"},
        {draft("b", BotEventDeliveryMode::none, {}, std::nullopt, QStringLiteral("not a url")), "Введите корректный URL аватара"},
        {draft("b", BotEventDeliveryMode::none, {}, std::nullopt, QStringLiteral("ftp://files.example/a.png")),
         "URL аватара должен начинаться с http:// или https://"},
        {draft("b", BotEventDeliveryMode::poll, {}), "Выберите хотя бы одно событие"},
        {draft("b", BotEventDeliveryMode::webhook, {ET::messageCreated}, QStringLiteral("http://x.example/h")),
         "Введите HTTPS URL webhook"},
        {draft("b", BotEventDeliveryMode::webhook, {ET::messageCreated}, QStringLiteral("https://x.example/h#f")),
         "Введите HTTPS URL webhook"},
        {draft("b", BotEventDeliveryMode::webhook, {ET::messageCreated}, std::nullopt), "Введите HTTPS URL webhook"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = runTask(create.execute(c.draft));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.error().kindName(), "ValidationException");
        EXPECT_EQ(result.errorMessage(), QString::fromUtf8(c.message));
    }
    // Calls prepare directly, so names that pass cause no request and the final check for an empty
    // list still holds. " padded " passes because the name is trimmed before its characters are
    // checked.
    for (const char *passing : {"a", "7", "deploy-bot-2", " padded "})
        EXPECT_FALSE(std::holds_alternative<ValidationException>(CreateBotUseCase::prepare(draft(passing, BotEventDeliveryMode::none))))
            << passing;

    // Switches the mode but names no events. An update cannot see what is stored, so this is
    // judged like a create with an empty list.
    BotChanges switchToWebhook{"b1", "s1", "bot", "", "", "", BotEventDeliveryMode::webhook, std::nullopt, std::nullopt,
                               QStringLiteral("https://x.example/h")};
    const auto noEvents = runTask(update.execute(switchToWebhook));
    EXPECT_EQ(noEvents.errorMessage(), "Выберите хотя бы одно событие") << "missing events become an empty list";
    // The address is checked even when the mode is left unset.
    BotChanges badAddress{"b1", "s1", "bot", "", "", "", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("http://x")};
    EXPECT_EQ(runTask(update.execute(badAddress)).errorMessage(), "Введите HTTPS URL webhook");
    // Covers the create and update runs together: the fixture is new for each test, so the list
    // started out empty.
    EXPECT_TRUE(client.requests().isEmpty());
}

// Callers tell failures apart by kind. A reply that arrived but cannot be read becomes a
// ServerException, and an exception thrown by the transport comes through with its kind and text
// unchanged.
TEST_F(IntegrationAdminWire, FailuresKeepTheirKindAndAnUnreadableReplyIsNoNetworkFailure) {
    ListBotsUseCase list{bots};
    DeleteBotUseCase remove{bots};
    // A handler returns the whole reply, whereas replyWith takes only the payload. That is why a
    // reply with no payload has to be scripted through a handler.
    const auto noPayload = [](const FakeWebSocketClient::Request &) { return jsonObject(R"({"type": "x.response"})"); };
    struct Case {
        const char *why;
        // Kept as a function and run just before its own case: all cases script the same request
        // type, so setting them up in advance would leave only the last one in force.
        std::function<void()> script;
        const char *kind;
        const char *message;
    };
    // One bad element fails the whole list. In [{"id": "b1"}, 3] the first bot is readable, yet it
    // is not returned on its own.
    const Case cases[] = {
        {"a payload error, trimmed", [&] { client.replyError("integration.bot.list", "  permission denied "); },
         "UnknownApiException", "permission denied"},
        {"no payload", [&] { client.setHandler("integration.bot.list", noPayload); }, "UnknownApiException",
         "Empty payload from integration.bot.list"},
        {"an element that is not an object",
         [&] { client.replyWith("integration.bot.list", jsonObject(R"({"bots": [{"id": "b1"}, 3]})")); }, "ServerException",
         "Не удалось прочитать ответ сервиса (integration.bot.list)"},
        {"a key of another kind",
         [&] { client.replyWith("integration.bot.list", jsonObject(R"({"bots": [{"id": "b1", "message_count": "many"}]})")); },
         "ServerException", "Не удалось прочитать ответ сервиса (integration.bot.list)"},
        {"the transport's own failure",
         [&] {
             // The return type is spelled out because the body only throws; it would otherwise be
             // deduced as void and not fit a handler that returns an object.
             client.setHandler("integration.bot.list", [](const auto &) -> QJsonObject { throw NetworkException("offline"); });
         },
         "NetworkException", "offline"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.script();
        const auto result = runTask(list.execute("s1"));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.error().kindName(), c.kind);
        EXPECT_EQ(result.errorMessage(), QString::fromUtf8(c.message));
    }

    // The error is trimmed before it is judged, so "   " counts as none. The missing "bots" key is
    // no failure either.
    client.replyWith("integration.bot.list", jsonObject(R"({"error": "   "})"));
    EXPECT_TRUE(runTask(list.execute("s1")).isSuccess()) << "a blank error is a success";
    client.setHandler("integration.bot.delete", noPayload);
    EXPECT_TRUE(runTask(remove.execute("b1", "s1")).isSuccess()) << "a delete reads no data, so no payload is fine";
    // The use case takes the bot before the space, both as strings, so a swap would compile; this
    // comparison is what catches it.
    EXPECT_EQ(lastPayload(), jsonObject(R"({"space_id": "s1", "bot_id": "b1"})"));
}

TEST_F(IntegrationAdminWire, IncomingWebhookRequests) {
    UpdateWebhookUseCase update{webhooks};
    ListWebhooksUseCase list{webhooks};
    client.replyWith("integration.webhook.update", jsonObject(R"({"webhook": {"id": "w1", "default_push": false}})"));
    // Only the last field, the default push, is set. It must be sent as false, not dropped as if
    // it were unset, and the five unset fields must leave no key behind.
    const auto pushOnly = runTask(update.execute(WebhookChanges{"w1", "s1", std::nullopt, std::nullopt, std::nullopt,
                                                                std::nullopt, std::nullopt, false}));
    ASSERT_TRUE(pushOnly.isSuccess());
    EXPECT_EQ(pushOnly.value().defaultPush, false);
    EXPECT_EQ(lastPayload(), jsonObject(R"({"space_id": "s1", "webhook_id": "w1", "default_push": false})"));
    // An unset name means no change, but a given name that is blank after trimming is refused.
    EXPECT_EQ(runTask(update.execute(WebhookChanges{"w1", "s1", QStringLiteral("  ")})).errorMessage(),
              "Название webhook не может быть пустым");

    // A reply without the list key reads as an empty list, not as a failure.
    client.replyWith("integration.webhook.list", jsonObject(R"({})"));
    EXPECT_TRUE(runTask(list.execute("s1")).value().isEmpty());
    EXPECT_EQ(WebhookDraft().requireSignature, true);
    // The draft does not mention the signature, so the true in the payload comes from the struct's
    // default checked above. The unset description has no key.
    EXPECT_EQ(IntegrationWebhookRepositoryImpl::createPayload(WebhookDraft{"s1", "n", "c1", std::nullopt, QStringLiteral("🤖")}),
              jsonObject(R"({"space_id": "s1", "name": "n", "channel_id": "c1", "icon_emoji": "🤖", "require_signature": true})"));
}

TEST_F(IntegrationAdminWire, OutgoingWebhookRequests) {
    CreateOutgoingWebhookUseCase create{outgoing};
    UpdateOutgoingWebhookUseCase update{outgoing};
    TestOutgoingWebhookUseCase test{outgoing};
    ListOutgoingDeliveriesUseCase deliveries{outgoing};
    client.replyWith("integration.outgoing.create", jsonObject(R"({"webhook": {"id": "o1"}, "signing_secret": "sec"})"));
    client.replyWith("integration.outgoing.update", jsonObject(R"({"id": "o1"})"));

    // Keywords mode with no keywords is refused for a message event, as a case below shows. It
    // passes here because a reaction takes no trigger, so the mode and its form are replaced
    // before sending. The context size of 10 is likewise dropped to 0, because context is off.
    OutgoingWebhookDraft reactions{"s1", " hook ", " https://x.example/in ", std::nullopt, {ET::reactionAdded}, {},
                                   TriggerMode::keywords, TriggerConfigKeywords{}, false, 10};
    const auto created = runTask(create.execute(reactions));
    ASSERT_TRUE(created.isSuccess()) << created.errorMessage().toStdString();
    EXPECT_EQ(created.value().signingSecret, "sec");
    EXPECT_EQ(lastPayload(), jsonObject(R"({"space_id": "s1", "name": "hook", "url": "https://x.example/in",
        "event_types": ["REACTION_ADDED"], "channel_ids": [], "trigger": "all", "trigger_config_json": "",
        "include_context": false, "context_size": 0})"))
        << "no event takes a trigger: sent as all; no context: size 0";

    struct Case {
        const char *why;
        OutgoingWebhookDraft draft;
        const char *message;
    };
    // Uses a message event, which does take a trigger, so the trigger rules apply. The defaults
    // are valid apart from the form passed in.
    auto messages = [](TriggerConfig config, TriggerMode mode = TriggerMode::keywords, bool context = false, qint64 size = 10) {
        return OutgoingWebhookDraft{"s1", "hook", "https://x.example/in", std::nullopt, {ET::messageCreated}, {}, mode, config,
                                    context, size};
    };
    QStringList many;
    // Makes kw0 to kw20, which is 21 different words, one over the limit. Each has at least three
    // characters, so the length rule cannot be the one that fails.
    for (int i = 0; i < 21; ++i) many << QStringLiteral("kw%1").arg(i);
    // Keywords are measured after trimming, so " a " counts as one character. The mailto address
    // is not https either, but it gets the message for a malformed URL, so the host is checked
    // before the scheme.
    const Case cases[] = {
        {"21 keywords", messages(TriggerConfigKeywords{many}), "Не более 20 ключевых слов"},
        {"a one-letter keyword between blanks", messages(TriggerConfigKeywords{{"ok", " a "}}),
         "Ключевое слово должно быть длиной от 2 символов"},
        {"no keywords", messages(TriggerConfigKeywords{}), "Добавьте хотя бы одно ключевое слово"},
        {"a form of another mode", messages(TriggerConfigMention{"b1"}), "Конфигурация триггера не соответствует выбранному режиму"},
        {"mention without a bot", messages(TriggerConfigMention{" "}, TriggerMode::mention),
         "Выберите бота для режима \"Упоминание\""},
        {"context of 51", messages(TriggerConfigAll{}, TriggerMode::all, true, 51), "Размер контекста должен быть от 1 до 50"},
        {"plain http",
         OutgoingWebhookDraft{"s1", "hook", "http://x.example", std::nullopt, {ET::messageCreated}},
         "URL должен использовать HTTPS"},
        {"no host", OutgoingWebhookDraft{"s1", "hook", "mailto:a@b", std::nullopt, {ET::messageCreated}}, "Некорректный URL"},
        {"no events", OutgoingWebhookDraft{"s1", "hook", "https://x.example"}, "Выберите хотя бы одно событие"},
    };
    // Drops the create recorded above, so that the check after the loop counts only these cases.
    // The scripted replies stay: the update below still uses the one set at the top.
    client.clearRequests();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(runTask(create.execute(c.draft)).errorMessage(), QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(client.requests().isEmpty());

    // Only the name changes, yet is_active goes out as null, while the other unset fields have no
    // key.
    const auto renamed = runTask(update.execute(OutgoingWebhookChanges{"o1", "s1", QStringLiteral(" new ")}));
    ASSERT_TRUE(renamed.isSuccess());
    EXPECT_EQ(lastPayload(), jsonObject(R"({"space_id": "s1", "webhook_id": "o1", "name": "new", "is_active": null})"));

    // In a bot list reply, a non-blank error in the payload makes the call fail. Here the same key
    // describes the tested endpoint, so it must end up in the value.
    client.replyWith("integration.outgoing.test", jsonObject(R"({"http_status": 500, "error": "endpoint down"})"));
    const auto tested = runTask(test.execute("o1", "s1"));
    ASSERT_TRUE(tested.isSuccess()) << "the endpoint's error is the test's result";
    EXPECT_EQ(tested.value().error, QStringLiteral("endpoint down"));

    client.clearRequests();
    // The filter is checked before anything is sent; "pending" is not accepted, while "failed"
    // below is.
    EXPECT_EQ(runTask(deliveries.execute("o1", "pending", "s1")).errorMessage(), "Недопустимый фильтр");
    EXPECT_TRUE(client.requests().isEmpty());
    client.replyWith("integration.outgoing.list_deliveries", jsonObject(R"({"deliveries": [{"status": "retrying"}]})"));
    ASSERT_EQ(runTask(deliveries.execute("o1", "failed", "s1")).value().size(), 1);
    // The caller gives neither the limit of 50 nor include_payload; both are filled in on the way
    // to the wire.
    EXPECT_EQ(lastPayload(), jsonObject(R"({"space_id": "s1", "webhook_id": "o1", "filter": "failed", "limit": 50,
                                            "include_payload": true})"));
}

} // namespace
