// Integrations: the bots, incoming and outgoing webhooks of a space ("integration.bot.*",
// "integration.webhook.*", "integration.outgoing.*", for the space's managers), the commands a
// conversation offers after "/" ("integration.commands.list": the service's own "/poll" and
// "/remind"), and the bots' side over HTTP: a bot posts into a conversation it was invited to with
// POST /api/v1/bot/messages {"conversation_id", "text"} and "Authorization: Bearer <token>", and the
// members see the message live. A "/remind …" message is answered privately (an ephemeral reply to
// the sender, nothing stored), as the real service confirms a reminder; "/poll" goes out as an
// ordinary message.
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/integration_store.h"
#include "families/message_store.h"
#include "families/store_answer.h"
#include "http_routes.h"

#include "core/utils/json_reader.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>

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
        m_messages->setCommandAnswer([](const QString &, const QString &, const QString &text) -> std::optional<QString> {
            const QString command = text.trimmed();
            if (!command.startsWith(QLatin1String("/remind "))) return std::nullopt;
            return QStringLiteral("Напоминание создано: ") + command.mid(8).trimmed();
        });

        using Store = IntegrationStore;
        using Op = std::function<Store::Outcome(Store &, const QString &, const QJsonObject &)>;
        const QString postingBase = service.httpUrl(QStringLiteral("/api/v1/webhooks/incoming/")).toString();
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
             [postingBase](Store &s, const QString &c, const QJsonObject &p) { return s.createWebhook(c, p, postingBase); }},
            {"integration.webhook.update",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.updateWebhook(c, p, false); }},
            {"integration.webhook.toggle", [](Store &s, const QString &c, const QJsonObject &p) { return s.updateWebhook(c, p, true); }},
            {"integration.webhook.delete", [](Store &s, const QString &c, const QJsonObject &p) { return s.deleteWebhook(c, p); }},
            {"integration.webhook.rotate_token",
             [postingBase](Store &s, const QString &c, const QJsonObject &p) { return s.rotateWebhookToken(c, p, postingBase); }},
            {"integration.webhook.logs", [](Store &s, const QString &c, const QJsonObject &p) { return s.webhookLogs(c, p); }},
            {"integration.outgoing.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.listOutgoing(c, p); }},
            {"integration.outgoing.get", [](Store &s, const QString &c, const QJsonObject &p) { return s.getOutgoing(c, p); }},
            {"integration.outgoing.create", [](Store &s, const QString &c, const QJsonObject &p) { return s.createOutgoing(c, p); }},
            {"integration.outgoing.update", [](Store &s, const QString &c, const QJsonObject &p) { return s.updateOutgoing(c, p); }},
            {"integration.outgoing.delete", [](Store &s, const QString &c, const QJsonObject &p) { return s.deleteOutgoing(c, p); }},
            {"integration.outgoing.rotate_signing_secret",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.rotateOutgoingSecret(c, p); }},
            {"integration.outgoing.test", [](Store &s, const QString &c, const QJsonObject &p) { return s.testOutgoing(c, p); }},
            {"integration.outgoing.list_deliveries",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.outgoingDeliveries(c, p); }},
        };
        for (const auto &[type, op] : requests)
            service.handleSession(QString::fromLatin1(type), [this, op](const ServiceRequest &r, const Caller &c) {
                answerWith(*m_service, r, [&] { return op(*m_store, c.user.id, r.payload()); });
            });

        m_messages->setIntegrationAuthors(
            {[this](const QString &authorId, const QString &conversationId) { return m_store->botMayWrite(authorId, conversationId); },
             [this](const QString &authorId) -> std::optional<wire::MessageAuthor> {
                 const DevBot *bot = m_store->bot(authorId);
                 if (!bot) return std::nullopt;
                 return wire::MessageAuthor{bot->name, bot->displayName.isEmpty() ? bot->name : bot->displayName, {},
                                            bot->avatarUrl, false};
             }});
        service.http().route(HttpRoutes::Method::Post, QStringLiteral("/api/v1/bot/messages"),
                             [this](const QHttpServerRequest &request) { return botPost(request); });
    }

private:
    // A bot's message: its token names it, the conversation must be one it was invited to.
    QHttpServerResponse botPost(const QHttpServerRequest &request) {
        using Status = QHttpServerResponse::StatusCode;
        const QByteArray authorization = headerOf(request, "authorization");
        const QByteArray prefix("Bearer ");
        const DevBot *bot = authorization.startsWith(prefix)
                                ? m_store->botOfToken(QString::fromUtf8(authorization.mid(prefix.size()).trimmed()))
                                : nullptr;
        if (!bot) return jsonAnswer({{"error", "invalid bot token"}}, Status::Unauthorized);
        const auto body = json::parseObject(request.body());
        if (!body) return jsonAnswer({{"error", "the body must be a JSON object"}}, Status::BadRequest);
        QJsonObject payload;
        try {
            payload = {{"conversation_id", json::stringOr(*body, QLatin1StringView("conversation_id"))},
                       {"text", json::stringOr(*body, QLatin1StringView("text"))}};
        } catch (const json::JsonTypeError &e) {
            return jsonAnswer({{"error", e.message()}}, Status::BadRequest);
        }
        const QString botId = bot->id;
        if (!m_store->botMayWrite(botId, payload.value("conversation_id").toString()))
            return jsonAnswer({{"error", "conversation not found"}}, Status::Forbidden);
        const MessageStore::Outcome outcome = m_messages->send(botId, payload);
        if (outcome.refused()) return jsonAnswer({{"error", outcome.error}}, Status::BadRequest);
        m_store->countMessage(botId);
        for (const SpacePush &push : outcome.pushes)
            for (const QString &userId : push.userIds) m_service->pushToUser(userId, push.type, push.payload);
        return jsonAnswer(outcome.payload, Status::Ok);
    }

    DevService *m_service = nullptr;
    MessageStore *m_messages = nullptr;
    IntegrationStore *m_store = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeIntegrationFamily() { return std::make_unique<IntegrationFamily>(); }

} // namespace vintorra::devservice
