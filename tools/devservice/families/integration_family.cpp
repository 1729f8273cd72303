// Integrations: the bots, incoming and outgoing webhooks of a space ("integration.bot.*",
// "integration.webhook.*", "integration.outgoing.*", for the space's managers), the commands a
// conversation offers after "/" ("integration.commands.list": the service's own "/poll" and
// "/remind"), and the bots' side over HTTP: a bot posts into a conversation it was invited to with
// POST /api/v1/bot/messages {"conversation_id", "text"} and "Authorization: Bearer <token>", and the
// members see the message live; PATCH /api/v1/bot/messages/<id> changes its metadata (and text). A "/remind …" message is answered privately (an ephemeral reply to
// the sender, nothing stored), as the real service confirms a reminder; "/poll" with a quoted
// question and two to ten quoted options makes a poll message, which members vote on with
// "message.poll.vote" / "unvote" (the message family); a "/poll" that names no such poll is
// answered privately with how to write it.
// Webhooks both ways: an outside system POSTs {"text"} to an incoming webhook's address
// (/api/v1/webhooks/incoming/<id>/<token>, signed where the webhook requires it) and the message
// appears in the webhook's channel; a member's new message is POSTed, signed, to every outgoing
// webhook that wants it. Each post and delivery is kept for the delivery logs.
// "/testbot" starts the devservice's own bot in the channel (families/test_bot.h): its interactive
// and rich messages, and the HTTPS side that answers presses and form submissions.
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/integration_store.h"
#include "families/message_store.h"
#include "families/store_answer.h"
#include "families/test_bot.h"
#include "families/webhook_sender.h"
#include "http_routes.h"

#include "core/utils/json_reader.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace vintorra::devservice {

namespace {

QJsonArray builtinCommands() {
    return {QJsonObject{{"trigger", "/poll"},
                        {"description", QStringLiteral("Создать опрос с вариантами ответа")},
                        {"usage_hint", QStringLiteral("\"Вопрос\" \"Вариант 1\" \"Вариант 2\"")},
                        {"is_builtin", true}},
            QJsonObject{{"trigger", "/remind"},
                        {"description", QStringLiteral("Напомнить себе или участнику")},
                        {"usage_hint", QStringLiteral("me \"Текст\" in 30m")},
                        {"is_builtin", true}}};
}

// The arguments of a command: quoted texts (with \" and \\ inside) or bare words; none when a quote
// is left open.
std::optional<QStringList> commandArguments(const QString &text) {
    QStringList arguments;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        QString argument;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\') && i < text.size()) {
                    argument += text.at(i++);
                } else if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                } else {
                    argument += c;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            while (i < text.size() && !text.at(i).isSpace()) argument += text.at(i++);
        }
        arguments << argument.trimmed();
    }
    return arguments;
}

constexpr int kPollMaxOptions = 10;

// "/poll "Question" "Option 1" "Option 2" …": a poll when the question and two to ten options are
// not blank.
std::optional<PollRecord> pollOfCommand(const QString &text) {
    const QString command = text.trimmed();
    if (!command.startsWith(QLatin1String("/poll "))) return std::nullopt;
    const std::optional<QStringList> arguments = commandArguments(command.mid(6));
    if (!arguments || arguments->size() < 3 || arguments->size() > kPollMaxOptions + 1) return std::nullopt;
    if (std::any_of(arguments->cbegin(), arguments->cend(), [](const QString &a) { return a.isEmpty(); })) return std::nullopt;
    PollRecord poll;
    poll.question = arguments->first();
    for (qsizetype i = 1; i < arguments->size(); ++i) poll.options.append({QString::number(i), arguments->at(i)});
    return poll;
}

QHttpServerResponse jsonAnswer(const QJsonObject &body, QHttpServerResponse::StatusCode status) {
    return QHttpServerResponse("application/json", QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

class IntegrationFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        auto &spaces = service.stores().get<SpaceStore>();
        auto &conversations = service.stores().get<ConversationStore>();
        m_messages = &service.stores().get<MessageStore>();
        m_store = &service.stores().create<IntegrationStore>(spaces, conversations, service.clock());

        service.handleSession(QStringLiteral("integration.commands.list"),
                              [&spaces, &conversations](const ServiceRequest &r, const Caller &c) {
                                  const QString spaceId = textArg(r, "space_id");
                                  const QString conversationId = textArg(r, "conversation_id");
                                  if (!spaces.isMember(spaceId, c.user.id))
                                      return replyFailure(r, QStringLiteral("space not found"), QStringLiteral("NOT_FOUND"));
                                  if (!conversationId.isEmpty() && !conversations.canAccess(conversationId, c.user.id))
                                      return replyFailure(r, QStringLiteral("conversation not found"), QStringLiteral("NOT_FOUND"));
                                  r.reply(QJsonObject{{"commands", builtinCommands()}});
                              });
        m_testBot = &service.stores().create<TestBot>(service, *m_store);
        m_messages->setCommandAnswer([this](const QString &caller, const QString &conversationId,
                                            const QString &text) -> std::optional<QString> {
            const QString command = text.trimmed();
            if (command == QLatin1String(TestBot::command)) return m_testBot->start(caller, conversationId);
            if (command == QLatin1String("/poll") || (command.startsWith(QLatin1String("/poll ")) && !pollOfCommand(command)))
                return QStringLiteral("Чтобы создать опрос: /poll \"Вопрос\" \"Вариант 1\" \"Вариант 2\" (до 10 вариантов)");
            if (!command.startsWith(QLatin1String("/remind "))) return std::nullopt;
            return QStringLiteral("Напоминание создано: ") + command.mid(8).trimmed();
        });
        m_messages->setPollCommand(&pollOfCommand);

        using Store = IntegrationStore;
        using Op = std::function<Store::Outcome(Store &, const QString &, const QJsonObject &)>;
        // Read at each request: the port is known only once the service listens.
        const auto postingBase = [&service] { return service.httpUrl(QStringLiteral("/api/v1/webhooks/incoming/")).toString(); };
        const std::pair<const char *, Op> requests[] = {
            {"integration.bot.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.listBots(c, p); }},
            {"integration.bot.create", [](Store &s, const QString &c, const QJsonObject &p) { return s.createBot(c, p); }},
            {"integration.bot.update", [](Store &s, const QString &c, const QJsonObject &p) { return s.updateBot(c, p); }},
            {"integration.bot.delete", [](Store &s, const QString &c, const QJsonObject &p) { return s.deleteBot(c, p); }},
            {"integration.bot.regenerate_token",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.regenerateBotToken(c, p); }},
            {"integration.bot.invite", [](Store &s, const QString &c, const QJsonObject &p) { return s.inviteBot(c, p); }},
            {"integration.webhook.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.listWebhooks(c, p); }},
            {"integration.webhook.create",
             [postingBase](Store &s, const QString &c, const QJsonObject &p) { return s.createWebhook(c, p, postingBase()); }},
            {"integration.webhook.update",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.updateWebhook(c, p, false); }},
            {"integration.webhook.toggle", [](Store &s, const QString &c, const QJsonObject &p) { return s.updateWebhook(c, p, true); }},
            {"integration.webhook.delete", [](Store &s, const QString &c, const QJsonObject &p) { return s.deleteWebhook(c, p); }},
            {"integration.webhook.rotate_token",
             [postingBase](Store &s, const QString &c, const QJsonObject &p) { return s.rotateWebhookToken(c, p, postingBase()); }},
            {"integration.webhook.logs", [](Store &s, const QString &c, const QJsonObject &p) { return s.webhookLogs(c, p); }},
            {"integration.outgoing.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.listOutgoing(c, p); }},
            {"integration.outgoing.get", [](Store &s, const QString &c, const QJsonObject &p) { return s.getOutgoing(c, p); }},
            {"integration.outgoing.create", [](Store &s, const QString &c, const QJsonObject &p) { return s.createOutgoing(c, p); }},
            {"integration.outgoing.update", [](Store &s, const QString &c, const QJsonObject &p) { return s.updateOutgoing(c, p); }},
            {"integration.outgoing.delete", [](Store &s, const QString &c, const QJsonObject &p) { return s.deleteOutgoing(c, p); }},
            {"integration.outgoing.rotate_signing_secret",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.rotateOutgoingSecret(c, p); }},
            {"integration.outgoing.list_deliveries",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.outgoingDeliveries(c, p); }},
        };
        for (const auto &[type, op] : requests)
            service.handleSession(QString::fromLatin1(type), [this, op](const ServiceRequest &r, const Caller &c) {
                answerWith(*m_service, r, [&] { return op(*m_store, c.user.id, r.payload()); });
            });

        m_messages->setIntegrationAuthors(
            {[this](const QString &authorId, const QString &conversationId) {
                 if (const DevIncomingWebhook *webhook = m_store->webhook(authorId))
                     return webhook->isActive && webhook->channelId == conversationId;
                 return m_store->botMayWrite(authorId, conversationId);
             },
             [this](const QString &authorId) -> std::optional<wire::MessageAuthor> {
                 if (const DevIncomingWebhook *webhook = m_store->webhook(authorId))
                     return wire::MessageAuthor{webhook->name, webhook->name, {}, webhook->iconUrl, false};
                 const DevBot *bot = m_store->bot(authorId);
                 if (!bot) return std::nullopt;
                 return wire::MessageAuthor{bot->name, bot->displayName.isEmpty() ? bot->name : bot->displayName, {},
                                            bot->avatarUrl, false};
             }});
        service.http().route(HttpRoutes::Method::Post, QStringLiteral("/api/v1/bot/messages"),
                             [this](const QHttpServerRequest &request) { return botPost(request); });
        service.http().route(HttpRoutes::Method::Patch, QStringLiteral("/api/v1/bot/messages/"),
                             [this](const QHttpServerRequest &request) { return botEdit(request); });
        service.http().route(HttpRoutes::Method::Post, QStringLiteral("/api/v1/webhooks/incoming/"),
                             [this](const QHttpServerRequest &request) { return incomingPost(request); });
        service.http().route(HttpRoutes::Method::Post, QStringLiteral("/api/v1/integration/button_click"),
                             [this](const QHttpServerRequest &request) { return m_testBot->answerClick(request); });
        service.http().route(HttpRoutes::Method::Post, QStringLiteral("/api/v1/integration/modal_submit"),
                             [this](const QHttpServerRequest &request) { return m_testBot->answerSubmit(request); });
        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/testbot/chart.png"),
                             [this](const QHttpServerRequest &) { return m_testBot->chart(); });

        service.handleSession(QStringLiteral("integration.webhook.test"), [this](const ServiceRequest &r, const Caller &c) {
            answerWith(*m_service, r, [&] { return testIncoming(c.user.id, r.payload()); });
        });
        service.handleSession(QStringLiteral("integration.outgoing.test"), [this](const ServiceRequest &r, const Caller &c) {
            testOutgoing(r, c.user.id);
        });
        // Every member is told of a new message; the deliveries go once per message.
        service.onPush([this](const QString &, const QString &type, const QJsonObject &payload) {
            if (type == QLatin1StringView("message.new")) deliverOutgoing(payload.value(QLatin1StringView("message")).toObject());
        });
    }

private:
    // The bot the request's bearer token names, or none.
    const DevBot *botOf(const QHttpServerRequest &request) const {
        const QByteArray authorization = headerOf(request, "authorization");
        const QByteArray prefix("Bearer ");
        return authorization.startsWith(prefix) ? m_store->botOfToken(QString::fromUtf8(authorization.mid(prefix.size()).trimmed()))
                                                : nullptr;
    }

    // A bot's message: its token names it, the conversation must be one it was invited to.
    QHttpServerResponse botPost(const QHttpServerRequest &request) {
        using Status = QHttpServerResponse::StatusCode;
        const DevBot *bot = botOf(request);
        if (!bot) return jsonAnswer({{"error", "invalid bot token"}}, Status::Unauthorized);
        const auto body = json::parseObject(request.body());
        if (!body) return jsonAnswer({{"error", "the body must be a JSON object"}}, Status::BadRequest);
        QJsonObject payload;
        try {
            payload = {{"conversation_id", json::stringOr(*body, QLatin1StringView("conversation_id"))},
                       {"text", json::stringOr(*body, QLatin1StringView("text"))},
                       {"bot_metadata_json", json::stringOr(*body, QLatin1StringView("bot_metadata_json"))}};
        } catch (const json::JsonTypeError &e) {
            return jsonAnswer({{"error", e.message()}}, Status::BadRequest);
        }
        const QString botId = bot->id;
        if (!m_store->botMayWrite(botId, payload.value("conversation_id").toString()))
            return jsonAnswer({{"error", "conversation not found"}}, Status::Forbidden);
        const MessageStore::Outcome outcome = m_messages->send(botId, payload);
        if (outcome.refused()) return jsonAnswer({{"error", outcome.error}}, Status::BadRequest);
        m_store->countMessage(botId);
        pushAll(outcome.pushes);
        return jsonAnswer(outcome.payload, Status::Ok);
    }

    // PATCH /api/v1/bot/messages/<id> {"bot_metadata_json", "text"?}: the bot changes what its own
    // message carries (its controls, its run's state); members see it as an edit.
    QHttpServerResponse botEdit(const QHttpServerRequest &request) {
        using Status = QHttpServerResponse::StatusCode;
        const DevBot *bot = botOf(request);
        if (!bot) return jsonAnswer({{"error", "invalid bot token"}}, Status::Unauthorized);
        const QString messageId = request.url().path(QUrl::FullyDecoded).mid(QStringLiteral("/api/v1/bot/messages/").size());
        const auto body = json::parseObject(request.body());
        if (!body) return jsonAnswer({{"error", "the body must be a JSON object"}}, Status::BadRequest);
        QJsonObject payload{{"message_id", messageId}};
        try {
            if (body->contains(QLatin1StringView("text"))) payload.insert("text", json::stringOr(*body, QLatin1StringView("text")));
            if (body->contains(QLatin1StringView("bot_metadata_json")))
                payload.insert("bot_metadata_json", json::stringOr(*body, QLatin1StringView("bot_metadata_json")));
        } catch (const json::JsonTypeError &e) {
            return jsonAnswer({{"error", e.message()}}, Status::BadRequest);
        }
        const MessageStore::Outcome outcome = m_messages->editAsIntegration(bot->id, payload);
        if (outcome.refused())
            return jsonAnswer({{"error", outcome.error}},
                              outcome.error == QLatin1String("message not found") ? Status::NotFound : Status::BadRequest);
        pushAll(outcome.pushes);
        return jsonAnswer(outcome.payload, Status::Ok);
    }

    // A message written as the webhook into its channel, told to everyone who sees it.
    MessageStore::Outcome postAsWebhook(const QString &webhookId, const QString &conversationId, const QString &text) {
        MessageStore::Outcome outcome = m_messages->send(webhookId, {{"conversation_id", conversationId}, {"text", text}});
        if (!outcome.refused()) pushAll(outcome.pushes);
        return outcome;
    }

    void pushAll(const QList<SpacePush> &pushes) { devservice::pushAll(*m_service, pushes); }

    // The incoming post: the path names the webhook and carries its token; what the checks or the
    // message store decided joins the webhook's log.
    QHttpServerResponse incomingPost(const QHttpServerRequest &request) {
        using Status = QHttpServerResponse::StatusCode;
        QElapsedTimer took;
        took.start();
        const QStringList parts =
            request.url().path().mid(QStringLiteral("/api/v1/webhooks/incoming/").size()).split(QLatin1Char('/'));
        if (parts.size() != 2) return jsonAnswer({{"error", "webhook not found"}}, Status::NotFound);
        const QString webhookId = parts.at(0);
        const DevIncomingVerdict verdict =
            m_store->checkIncoming(webhookId, parts.at(1), request.body(), headerOf(request, "x-quorvalin-signature"));
        const auto finish = [&](int status, const QString &error, const QJsonObject &body) {
            if (verdict.webhook) pushAll(m_store->recordIncoming(webhookId, status, took.elapsed(), error));
            return jsonAnswer(body, static_cast<Status>(status));
        };
        if (verdict.httpStatus != 200) return finish(verdict.httpStatus, verdict.error, {{"error", verdict.error}});
        const auto body = json::parseObject(request.body());
        QString text;
        try {
            if (body) text = json::stringOr(*body, QLatin1StringView("text"));
        } catch (const json::JsonTypeError &) {
        }
        if (text.trimmed().isEmpty()) {
            const QString error = QStringLiteral("the body must be a JSON object with a text");
            return finish(400, error, {{"error", error}});
        }
        const MessageStore::Outcome outcome = postAsWebhook(webhookId, verdict.webhook->channelId, text);
        if (outcome.refused()) return finish(400, outcome.error, {{"error", outcome.error}});
        const QString messageId = outcome.payload.value("message").toObject().value("message_id").toString();
        return finish(200, {}, {{"message_id", messageId}});
    }

    // The test send of an incoming webhook: a short message into its channel, as the webhook.
    MessageStore::Outcome testIncoming(const QString &caller, const QJsonObject &payload) {
        const IntegrationStore::Outcome found = m_store->testWebhook(caller, payload);
        if (found.refused()) return found;
        const QJsonObject webhook = found.payload.value("webhook").toObject();
        const MessageStore::Outcome posted = postAsWebhook(webhook.value("id").toString(), webhook.value("channel_id").toString(),
                                                           QStringLiteral("Проверочное сообщение webhook"));
        if (posted.refused()) return posted;
        return MessageStore::Outcome::ok(
            {{"webhook", webhook}, {"message_id", posted.payload.value("message").toObject().value("message_id")}});
    }

    // The outgoing test posts a test event to the address and answers what the address did.
    void testOutgoing(const ServiceRequest &request, const QString &caller) {
        const IntegrationStore::Outcome found = m_store->getOutgoing(caller, request.payload());
        if (found.refused()) return answerWith(*m_service, request, [&] { return found; });
        const QJsonObject webhook = found.payload.value("webhook").toObject();
        const auto target = m_store->outgoingTarget(webhook.value("id").toString());
        const QByteArray body = QJsonDocument(QJsonObject{{"event_type", "TEST"},
                                                          {"webhook_id", webhook.value("id")},
                                                          {"space_id", webhook.value("space_id")},
                                                          {"timestamp", m_service->clock().now().toUTC().toString(Qt::ISODateWithMs)}})
                                    .toJson(QJsonDocument::Compact);
        m_sender.post(target->url, QStringLiteral("TEST"), body, target->signingSecret,
                      [this, request, caller](const WebhookAnswer &answer) {
                          QJsonObject reply{{"http_status", answer.httpStatus}, {"duration_ms", answer.durationMs}};
                          if (!answer.error.isEmpty()) reply.insert("error", answer.error);
                          // The webhook as it is now (it may have changed or gone while the address answered).
                          const IntegrationStore::Outcome now = m_store->getOutgoing(caller, request.payload());
                          if (!now.refused()) reply.insert("webhook", now.payload.value("webhook"));
                          request.reply(reply);
                      });
    }

    void deliverOutgoing(const QJsonObject &message) {
        const QString messageId = message.value(QLatin1StringView("message_id")).toString();
        if (messageId.isEmpty() || m_delivered.contains(messageId)) return;
        m_delivered.insert(messageId);
        // Messages of bots and webhooks go to no outgoing webhook: two integrations would feed each other.
        const QString authorId = message.value(QLatin1StringView("author_id")).toString();
        if (m_store->bot(authorId) || m_store->webhook(authorId)) return;
        for (const DevOutgoingTarget &target : m_store->outgoingFor(message)) {
            QJsonObject event{{"event_type", "MESSAGE_CREATED"},
                              {"webhook_id", target.webhookId},
                              {"space_id", message.value(QLatin1StringView("space_id"))},
                              {"conversation_id", message.value(QLatin1StringView("conversation_id"))},
                              {"message", message}};
            if (target.contextSize > 0) event.insert("context", m_messages->messagesBefore(messageId, target.contextSize, {}));
            const QByteArray body = QJsonDocument(event).toJson(QJsonDocument::Compact);
            const QString conversationId = message.value(QLatin1StringView("conversation_id")).toString();
            m_sender.post(target.url, QStringLiteral("MESSAGE_CREATED"), body, target.signingSecret,
                          [this, webhookId = target.webhookId, conversationId, body](const WebhookAnswer &answer) {
                              pushAll(m_store->recordOutgoing(
                                  webhookId, DevOutgoingDelivery{{}, QStringLiteral("MESSAGE_CREATED"), conversationId,
                                                                 answer.httpStatus, answer.durationMs, answer.error, body, {}}));
                          });
        }
    }

    DevService *m_service = nullptr;
    MessageStore *m_messages = nullptr;
    IntegrationStore *m_store = nullptr;
    WebhookSender m_sender;
    QSet<QString> m_delivered;
    TestBot *m_testBot = nullptr;  // a store, so tests read what it received
};

} // namespace

std::unique_ptr<ServiceFamily> makeIntegrationFamily() { return std::make_unique<IntegrationFamily>(); }

} // namespace vintorra::devservice
