/*
 * Carries out the incoming webhook operations, each as one request and one decoded answer. An
 * operation fixes its method name and a readable label, builds the payload in a local coroutine
 * and hands that to run(), which awaits it and sorts the failures. Payload building and decoding
 * both happen inside that coroutine, so an exception from either is handled like one from the
 * request. The operations share no data with each other beyond the request helper.
 */
#include "data/repositories/integration_webhook_repository_impl.h"

namespace vintorra {

// Each operation names its body before awaiting it: GCC 12 may destroy a temporary made inside a
// co_await expression twice.

namespace {

// The two ids that address an existing webhook; update, toggle and the log query add their own
// keys to this object.
QJsonObject incomingWebhookIdPayload(const QString &webhookId, const QString &spaceId) {
    return {{"space_id", spaceId}, {"webhook_id", webhookId}};
}

// Reads both answer shapes: {"webhook": {...}} and a payload that is itself the webhook record.
Webhook webhookOf(const QJsonObject &payload) {
    return Webhook::fromJson(IntegrationRequests::recordOrPayload(payload, QLatin1StringView("webhook")));
}

} // namespace

// The last argument is the source tag that run() puts into the log entry of an unreadable reply.
IntegrationWebhookRepositoryImpl::IntegrationWebhookRepositoryImpl(WebSocketClient &client, const ApiConfig &config,
                                                                   const ApiLogger &logger)
    : m_requests(client, config, logger, QStringLiteral("integration.webhook")) {}

// The space, name, channel and signature flag are sent on every create. An optional field that
// holds no value leaves its key out, rather than sending null.
QJsonObject IntegrationWebhookRepositoryImpl::createPayload(const WebhookDraft &draft) {
    QJsonObject out{{"space_id", draft.spaceId}, {"name", draft.name}, {"channel_id", draft.channelId}};
    if (draft.description) out.insert(QStringLiteral("description"), *draft.description);
    if (draft.iconUrl) out.insert(QStringLiteral("icon_url"), *draft.iconUrl);
    if (draft.iconEmoji) out.insert(QStringLiteral("icon_emoji"), *draft.iconEmoji);
    // Sent for false as well, so the service is told the choice in both cases.
    out.insert(QStringLiteral("require_signature"), draft.requireSignature);
    return out;
}

// Builds a partial update: the ids go in first, then only the fields that hold a value. Changing
// just the name gives "space_id", "webhook_id" and "name", and with no changes the two ids remain.
QJsonObject IntegrationWebhookRepositoryImpl::updatePayload(const WebhookChanges &changes) {
    QJsonObject out = incomingWebhookIdPayload(changes.webhookId, changes.spaceId);
    if (changes.name) out.insert(QStringLiteral("name"), *changes.name);
    if (changes.channelId) out.insert(QStringLiteral("channel_id"), *changes.channelId);
    // The test asks whether a value is held, not what it is, so an empty description still goes
    // out and differs from one left untouched.
    if (changes.description) out.insert(QStringLiteral("description"), *changes.description);
    if (changes.iconUrl) out.insert(QStringLiteral("icon_url"), *changes.iconUrl);
    if (changes.iconEmoji) out.insert(QStringLiteral("icon_emoji"), *changes.iconEmoji);
    if (changes.defaultPush) out.insert(QStringLiteral("default_push"), *changes.defaultPush);
    return out;
}

// Ends with the whole list or an exception: one element that is not an object fails the call, and
// no partial list is returned.
QCoro::Task<QList<Webhook>> IntegrationWebhookRepositoryImpl::listWebhooks(QString spaceId) {
    const QString method = QStringLiteral("integration.webhook.list");
    const QString operation = QStringLiteral("list webhooks");
    // The lambda object holds the captures its coroutine uses, so it must live until that
    // coroutine ends. run() takes a copy into its own frame, and the references in it point into
    // this frame, which is suspended meanwhile.
    const auto body = [&]() -> QCoro::Task<QList<Webhook>> {
        const QJsonObject payload{{"space_id", spaceId}};
        const QJsonObject answer = co_await m_requests.payloadOf(method, payload);
        // An answer without "webhooks" gives an empty list, so it cannot be told from a space that
        // has none.
        co_return IntegrationRequests::readList<Webhook>(answer, QLatin1StringView("webhooks"),
                                                         [](const QJsonObject &o) { return Webhook::fromJson(o); });
    };
    co_return co_await m_requests.run<QList<Webhook>>(method, operation, body);
}

QCoro::Task<WebhookCreationResult> IntegrationWebhookRepositoryImpl::createWebhook(WebhookDraft draft) {
    const QString method = QStringLiteral("integration.webhook.create");
    const QString operation = QStringLiteral("create webhook");
    const auto body = [&]() -> QCoro::Task<WebhookCreationResult> {
        const QJsonObject answer = co_await m_requests.payloadOf(method, createPayload(draft));
        // Gets the whole checked payload, not just the record under "webhook", so the decoder can
        // also read keys beside it.
        co_return WebhookCreationResult::fromPayload(answer);
    };
    co_return co_await m_requests.run<WebhookCreationResult>(method, operation, body);
}

// The result is decoded from the service's answer, not put together from the changes that were
// sent.
QCoro::Task<Webhook> IntegrationWebhookRepositoryImpl::updateWebhook(WebhookChanges changes) {
    const QString method = QStringLiteral("integration.webhook.update");
    const QString operation = QStringLiteral("update webhook");
    const auto body = [&]() -> QCoro::Task<Webhook> {
        co_return webhookOf(co_await m_requests.payloadOf(method, updatePayload(changes)));
    };
    co_return co_await m_requests.run<Webhook>(method, operation, body);
}

// Despite the name, the caller gives the wanted state and nothing is flipped here. Two calls with
// isActive true both ask for an active webhook.
QCoro::Task<Webhook> IntegrationWebhookRepositoryImpl::toggleWebhook(QString webhookId, bool isActive, QString spaceId) {
    const QString method = QStringLiteral("integration.webhook.toggle");
    const QString operation = QStringLiteral("toggle webhook");
    const auto body = [&]() -> QCoro::Task<Webhook> {
        QJsonObject payload = incomingWebhookIdPayload(webhookId, spaceId);
        payload.insert(QStringLiteral("is_active"), isActive);
        co_return webhookOf(co_await m_requests.payloadOf(method, payload));
    };
    co_return co_await m_requests.run<Webhook>(method, operation, body);
}

QCoro::Task<> IntegrationWebhookRepositoryImpl::deleteWebhook(QString webhookId, QString spaceId) {
    const QString method = QStringLiteral("integration.webhook.delete");
    const QString operation = QStringLiteral("delete webhook");
    // Uses send(), so a reply without a payload is enough for success; payloadOf would reject it
    // as empty. A non-blank "error" in the payload still throws.
    const auto body = [&]() -> QCoro::Task<> { co_await m_requests.send(method, incomingWebhookIdPayload(webhookId, spaceId)); };
    co_await m_requests.run<void>(method, operation, body);
}

QCoro::Task<WebhookTokenRotationResult> IntegrationWebhookRepositoryImpl::rotateToken(QString webhookId, QString spaceId) {
    const QString method = QStringLiteral("integration.webhook.rotate_token");
    const QString operation = QStringLiteral("rotate webhook token");
    const auto body = [&]() -> QCoro::Task<WebhookTokenRotationResult> {
        // A reported "error" throws before this decoding starts, so a rotation result is built
        // only from an answer that passed the check.
        co_return WebhookTokenRotationResult::fromPayload(
            co_await m_requests.payloadOf(method, incomingWebhookIdPayload(webhookId, spaceId)));
    };
    co_return co_await m_requests.run<WebhookTokenRotationResult>(method, operation, body);
}

QCoro::Task<WebhookTestResult> IntegrationWebhookRepositoryImpl::testWebhook(QString webhookId, QString spaceId) {
    const QString method = QStringLiteral("integration.webhook.test");
    const QString operation = QStringLiteral("test webhook");
    const auto body = [&]() -> QCoro::Task<WebhookTestResult> {
        // payloadOf throws on a non-blank "error", so such a test ends in an exception here and
        // not in a WebhookTestResult.
        co_return WebhookTestResult::fromPayload(co_await m_requests.payloadOf(method, incomingWebhookIdPayload(webhookId, spaceId)));
    };
    co_return co_await m_requests.run<WebhookTestResult>(method, operation, body);
}

// The reply is read like the webhook list: no "logs" gives an empty list, and an entry that is not
// an object fails the whole call.
QCoro::Task<QList<WebhookDeliveryLog>> IntegrationWebhookRepositoryImpl::getDeliveryLogs(QString webhookId, QString filter,
                                                                                         QString spaceId) {
    const QString method = QStringLiteral("integration.webhook.logs");
    const QString operation = QStringLiteral("get delivery logs");
    const auto body = [&]() -> QCoro::Task<QList<WebhookDeliveryLog>> {
        QJsonObject payload = incomingWebhookIdPayload(webhookId, spaceId);
        // Passed on as given, an empty filter included; its values are not checked on this side.
        payload.insert(QStringLiteral("filter"), filter);
        const QJsonObject answer = co_await m_requests.payloadOf(method, payload);
        co_return IntegrationRequests::readList<WebhookDeliveryLog>(
            answer, QLatin1StringView("logs"), [](const QJsonObject &o) { return WebhookDeliveryLog::fromJson(o); });
    };
    co_return co_await m_requests.run<QList<WebhookDeliveryLog>>(method, operation, body);
}

} // namespace vintorra
