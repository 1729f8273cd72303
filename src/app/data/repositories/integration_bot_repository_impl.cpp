/*
 * Sends the bot requests and the command list over the WebSocket client and turns the answers into
 * domain objects. The request methods share one shape: a local body coroutine builds the JSON
 * payload, awaits it through m_requests and converts the answer if one is wanted, and
 * m_requests.run gets that body along with the method name and a readable operation label.
 * Payloads come from free helpers and static functions that touch no member, so they depend on
 * their arguments alone. Nothing is remembered between calls, so the methods need no particular
 * order.
 */
#include "data/repositories/integration_bot_repository_impl.h"

namespace vintorra {

// Each operation names its body before awaiting it: GCC 12 may destroy a temporary made inside a
// co_await expression twice.

namespace {

// Shared by the delete, token and invite requests. Both arguments are plain strings with the bot
// first and the space second, so swapping them at a call would compile without complaint.
QJsonObject botIdPayload(const QString &botId, const QString &spaceId) {
    return {{"space_id", spaceId}, {"bot_id", botId}};
}

// The delivery settings of a create, or of an update that names a mode. An update to `none` also
// clears the stored webhook address; `poll` leaves it alone.
void putDelivery(QJsonObject &out, BotEventDeliveryMode mode, const QList<OutgoingWebhookEventType> &types,
                 const QStringList &channels, const std::optional<QString> &webhookUrl, bool clearing) {
    // Mode none wins over the lists passed in: with two event types and three channels the payload
    // still carries two empty arrays. Both keys are written for every mode, so the service never
    // has to tell a missing list from an empty one.
    const bool none = mode == BotEventDeliveryMode::none;
    out.insert(QStringLiteral("event_delivery_mode"), botdelivery::wireValue(mode));
    out.insert(QStringLiteral("event_types"), none ? QJsonArray() : eventtypes::toWireList(types));
    out.insert(QStringLiteral("channel_ids"), none ? QJsonArray() : QJsonArray::fromStringList(channels));
    const QString url = webhookUrl ? webhookUrl->trimmed() : QString();
    // The address goes out only in webhook mode and only if trimming leaves something, so an
    // address of blanks leaves the key out. In poll mode an address that was passed in is dropped.
    if (mode == BotEventDeliveryMode::webhook && !url.isEmpty()) out.insert(QStringLiteral("webhook_url"), url);
    // The create path passes clearing as false, so a new bot with mode none has no webhook_url key
    // at all.
    if (clearing && none) out.insert(QStringLiteral("webhook_url"), QString());
}

} // namespace

IntegrationBotRepositoryImpl::IntegrationBotRepositoryImpl(WebSocketClient &client, const ApiConfig &config,
                                                           const ApiLogger &logger)
    : m_requests(client, config, logger, QStringLiteral("integration.bot")) {}

// The optional texts are tested for presence, not content: an unset description leaves its key
// out, while one that is set but empty is still sent. The delivery settings are part of every
// create, because a draft holds a mode outright, not an optional one.
QJsonObject IntegrationBotRepositoryImpl::createPayload(const BotDraft &draft) {
    QJsonObject out{{"space_id", draft.spaceId}, {"name", draft.name}};
    if (draft.displayName) out.insert(QStringLiteral("display_name"), *draft.displayName);
    if (draft.description) out.insert(QStringLiteral("description"), *draft.description);
    if (draft.avatarUrl) out.insert(QStringLiteral("avatar_url"), *draft.avatarUrl);
    putDelivery(out, draft.eventDeliveryMode, draft.eventTypes, draft.channelIds, draft.webhookUrl, false);
    return out;
}

// The name, display name, description and avatar address go out with every update, so a caller
// that edits one of them still sends the other three as they stand in changes. Only the delivery
// settings can be left out.
QJsonObject IntegrationBotRepositoryImpl::updatePayload(const BotChanges &changes) {
    QJsonObject out{{"space_id", changes.spaceId},         {"bot_id", changes.botId},
                    {"name", changes.name},                {"display_name", changes.displayName},
                    {"description", changes.description}, {"avatar_url", changes.avatarUrl}};
    // Naming a mode makes the delivery settings a full set: a list left unset goes out as an empty
    // array, not as a missing key. Mode webhook with only channelIds set therefore sends
    // event_types as []. The early return keeps the field-by-field rules below from overwriting
    // what putDelivery decided.
    if (changes.eventDeliveryMode) {
        putDelivery(out, *changes.eventDeliveryMode, changes.eventTypes.value_or(QList<OutgoingWebhookEventType>()),
                    changes.channelIds.value_or(QStringList()), changes.webhookUrl, true);
        return out;
    }
    if (changes.eventTypes) out.insert(QStringLiteral("event_types"), eventtypes::toWireList(*changes.eventTypes));
    if (changes.channelIds) out.insert(QStringLiteral("channel_ids"), QJsonArray::fromStringList(*changes.channelIds));
    // With no mode named, an address that is set is sent even if trimming leaves it blank, whereas
    // putDelivery would drop it.
    if (changes.webhookUrl) out.insert(QStringLiteral("webhook_url"), changes.webhookUrl->trimmed());
    return out;
}

// The parameters are taken by value so that they live in this coroutine's frame. The body captures
// them by reference and reads them while run is awaited, so run must be awaited here and not
// started and left behind. The other request methods rely on the same rule.
QCoro::Task<QList<SlashCommand>> IntegrationBotRepositoryImpl::listCommands(QString spaceId, QString conversationId) {
    const QString method = QStringLiteral("integration.commands.list");
    const QString operation = QStringLiteral("list commands");
    const auto body = [&]() -> QCoro::Task<QList<SlashCommand>> {
        const QJsonObject payload{{"space_id", spaceId}, {"conversation_id", conversationId}};
        const QJsonObject answer = co_await m_requests.payloadOf(method, payload);
        co_return IntegrationRequests::readList<SlashCommand>(answer, QLatin1StringView("commands"),
                                                              [](const QJsonObject &o) { return SlashCommand::fromJson(o); });
    };
    co_return co_await m_requests.run<QList<SlashCommand>>(method, operation, body);
}

QCoro::Task<QList<BotAccount>> IntegrationBotRepositoryImpl::listBots(QString spaceId) {
    const QString method = QStringLiteral("integration.bot.list");
    const QString operation = QStringLiteral("list bots");
    const auto body = [&]() -> QCoro::Task<QList<BotAccount>> {
        const QJsonObject payload{{"space_id", spaceId}};
        const QJsonObject answer = co_await m_requests.payloadOf(method, payload);
        co_return IntegrationRequests::readList<BotAccount>(answer, QLatin1StringView("bots"),
                                                            [](const QJsonObject &o) { return BotAccount::fromJson(o); });
    };
    co_return co_await m_requests.run<QList<BotAccount>>(method, operation, body);
}

QCoro::Task<BotCreationResult> IntegrationBotRepositoryImpl::createBot(BotDraft draft) {
    const QString method = QStringLiteral("integration.bot.create");
    const QString operation = QStringLiteral("create bot");
    const auto body = [&]() -> QCoro::Task<BotCreationResult> {
        const QJsonObject answer = co_await m_requests.payloadOf(method, createPayload(draft));
        // Converting the answer inside the body means that an exception from fromPayload passes
        // through run, just as one from the request does.
        co_return BotCreationResult::fromPayload(answer);
    };
    co_return co_await m_requests.run<BotCreationResult>(method, operation, body);
}

QCoro::Task<BotAccount> IntegrationBotRepositoryImpl::updateBot(BotChanges changes) {
    const QString method = QStringLiteral("integration.bot.update");
    const QString operation = QStringLiteral("update bot");
    const auto body = [&]() -> QCoro::Task<BotAccount> {
        const QJsonObject answer = co_await m_requests.payloadOf(method, updatePayload(changes));
        co_return BotAccount::fromJson(IntegrationRequests::recordOrPayload(answer, QLatin1StringView("bot")));
    };
    co_return co_await m_requests.run<BotAccount>(method, operation, body);
}

QCoro::Task<> IntegrationBotRepositoryImpl::deleteBot(QString botId, QString spaceId) {
    const QString method = QStringLiteral("integration.bot.delete");
    const QString operation = QStringLiteral("delete bot");
    const auto body = [&]() -> QCoro::Task<> {
        // The caller gets no value back, so send is used in place of payloadOf, and a failure can
        // show itself only as an exception.
        co_await m_requests.send(method, botIdPayload(botId, spaceId));
    };
    co_await m_requests.run<void>(method, operation, body);
}

QCoro::Task<BotTokenRegenerationResult> IntegrationBotRepositoryImpl::regenerateToken(QString botId, QString spaceId) {
    const QString method = QStringLiteral("integration.bot.regenerate_token");
    const QString operation = QStringLiteral("regenerate bot token");
    const auto body = [&]() -> QCoro::Task<BotTokenRegenerationResult> {
        const QJsonObject answer = co_await m_requests.payloadOf(method, botIdPayload(botId, spaceId));
        co_return BotTokenRegenerationResult::fromPayload(answer);
    };
    co_return co_await m_requests.run<BotTokenRegenerationResult>(method, operation, body);
}

QCoro::Task<> IntegrationBotRepositoryImpl::inviteBotToConversation(QString botId, QString conversationId, QString spaceId) {
    const QString method = QStringLiteral("integration.bot.invite");
    const QString operation = QStringLiteral("invite bot to conversation");
    const auto body = [&]() -> QCoro::Task<> {
        // Starts from the common id pair and adds one key, which gives space_id, bot_id and
        // conversation_id.
        QJsonObject payload = botIdPayload(botId, spaceId);
        payload.insert(QStringLiteral("conversation_id"), conversationId);
        co_await m_requests.send(method, payload);
    };
    co_await m_requests.run<void>(method, operation, body);
}

} // namespace vintorra
