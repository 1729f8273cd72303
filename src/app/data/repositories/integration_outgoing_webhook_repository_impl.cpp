/*
 * Lists, reads, creates, changes and deletes outgoing webhooks over the WebSocket client, and also
 * rotates their signing secret, tests them and lists their deliveries. In each request method a
 * body coroutine builds the payload, awaits it through m_requests and converts the answer if one
 * is wanted, and m_requests.run receives that body with the method name and an operation label.
 * Requests aimed at an existing webhook start from the same pair of ids. Create and update have
 * separate payload builders because they treat unset and empty fields differently.
 */
#include "data/repositories/integration_outgoing_webhook_repository_impl.h"

namespace vintorra {

// Each operation names its body before awaiting it: GCC 12 may destroy a temporary made inside a
// co_await expression twice.

namespace {

// The webhook comes first and the space second, both as plain strings, so a swapped call would
// still compile. The update and the delivery list add their own keys to the returned object.
QJsonObject outgoingWebhookIdPayload(const QString &webhookId, const QString &spaceId) {
    return {{"space_id", spaceId}, {"webhook_id", webhookId}};
}

// Get and update share this step, so both look for the record under the same "webhook" key.
OutgoingWebhook outgoingWebhookOf(const QJsonObject &payload) {
    return OutgoingWebhook::fromJson(IntegrationRequests::recordOrPayload(payload, QLatin1StringView("webhook")));
}

} // namespace

IntegrationOutgoingWebhookRepositoryImpl::IntegrationOutgoingWebhookRepositoryImpl(WebSocketClient &client,
                                                                                   const ApiConfig &config,
                                                                                   const ApiLogger &logger)
    : m_requests(client, config, logger, QStringLiteral("integration.outgoing")) {}

QJsonObject IntegrationOutgoingWebhookRepositoryImpl::createPayload(const OutgoingWebhookDraft &draft) {
    QJsonObject out{{"space_id", draft.spaceId}, {"name", draft.name}};
    // A description that is set but empty counts as unset here, since a new webhook has no older
    // text to clear. updatePayload does send an empty one.
    if (draft.description && !draft.description->isEmpty()) out.insert(QStringLiteral("description"), *draft.description);
    out.insert(QStringLiteral("url"), draft.url);
    out.insert(QStringLiteral("event_types"), eventtypes::toWireList(draft.eventTypes));
    out.insert(QStringLiteral("channel_ids"), QJsonArray::fromStringList(draft.channelIds));
    out.insert(QStringLiteral("trigger"), triggermode::wireValue(draft.trigger));
    // The trigger settings travel as JSON text in a string, not as a nested object, and are
    // written whatever the trigger mode is.
    out.insert(QStringLiteral("trigger_config_json"), triggerconfig::toJsonString(draft.triggerConfig));
    out.insert(QStringLiteral("include_context"), draft.includeContext);
    // Sent even when include_context is false, so the two context keys are present in every
    // create.
    out.insert(QStringLiteral("context_size"), draft.contextSize);
    return out;
}

// A field left unset keeps its key out of the payload, with is_active as the exception, and a
// field that is set is sent even if empty. Changing just the name gives space_id, webhook_id, name
// and is_active.
QJsonObject IntegrationOutgoingWebhookRepositoryImpl::updatePayload(const OutgoingWebhookChanges &changes) {
    QJsonObject out = outgoingWebhookIdPayload(changes.webhookId, changes.spaceId);
    if (changes.name) out.insert(QStringLiteral("name"), *changes.name);
    if (changes.description) out.insert(QStringLiteral("description"), *changes.description);
    if (changes.url) out.insert(QStringLiteral("url"), *changes.url);
    if (changes.eventTypes) out.insert(QStringLiteral("event_types"), eventtypes::toWireList(*changes.eventTypes));
    // A list that is set but empty goes out as [], which is not the same as an unset one, whose
    // key is missing. A caller that means "leave the channels alone" must leave the field unset.
    if (changes.channelIds) out.insert(QStringLiteral("channel_ids"), QJsonArray::fromStringList(*changes.channelIds));
    if (changes.trigger) out.insert(QStringLiteral("trigger"), triggermode::wireValue(*changes.trigger));
    if (changes.triggerConfig)
        out.insert(QStringLiteral("trigger_config_json"), triggerconfig::toJsonString(*changes.triggerConfig));
    if (changes.includeContext) out.insert(QStringLiteral("include_context"), *changes.includeContext);
    if (changes.contextSize) out.insert(QStringLiteral("context_size"), *changes.contextSize);
    // Written in every update, with null standing for unset. The test asks whether a value is
    // present, not what it is, so a set false is sent as false and not as null. Naming QJsonValue
    // on both sides gives the conditional a single type.
    out.insert(QStringLiteral("is_active"), changes.isActive ? QJsonValue(*changes.isActive) : QJsonValue(QJsonValue::Null));
    return out;
}

// The space id is taken by value so that it stays in this coroutine's frame while the body, which
// captures it by reference, is suspended. Awaiting run before returning keeps that reference
// valid, and the methods below depend on the same order.
QCoro::Task<QList<OutgoingWebhook>> IntegrationOutgoingWebhookRepositoryImpl::listOutgoingWebhooks(QString spaceId) {
    const QString method = QStringLiteral("integration.outgoing.list");
    const QString operation = QStringLiteral("list outgoing webhooks");
    const auto body = [&]() -> QCoro::Task<QList<OutgoingWebhook>> {
        const QJsonObject payload{{"space_id", spaceId}};
        const QJsonObject answer = co_await m_requests.payloadOf(method, payload);
        co_return IntegrationRequests::readList<OutgoingWebhook>(
            answer, QLatin1StringView("webhooks"), [](const QJsonObject &o) { return OutgoingWebhook::fromJson(o); });
    };
    co_return co_await m_requests.run<QList<OutgoingWebhook>>(method, operation, body);
}

QCoro::Task<OutgoingWebhook> IntegrationOutgoingWebhookRepositoryImpl::getOutgoingWebhook(QString webhookId, QString spaceId) {
    const QString method = QStringLiteral("integration.outgoing.get");
    const QString operation = QStringLiteral("get outgoing webhook");
    const auto body = [&]() -> QCoro::Task<OutgoingWebhook> {
        co_return outgoingWebhookOf(co_await m_requests.payloadOf(method, outgoingWebhookIdPayload(webhookId, spaceId)));
    };
    co_return co_await m_requests.run<OutgoingWebhook>(method, operation, body);
}

QCoro::Task<OutgoingWebhookCreationResult> IntegrationOutgoingWebhookRepositoryImpl::createOutgoingWebhook(
    OutgoingWebhookDraft draft) {
    const QString method = QStringLiteral("integration.outgoing.create");
    const QString operation = QStringLiteral("create outgoing webhook");
    const auto body = [&]() -> QCoro::Task<OutgoingWebhookCreationResult> {
        // The payload is built when the body runs, from the draft held in the outer frame. The
        // answer is read as a creation result, a type of its own and not a plain OutgoingWebhook.
        co_return OutgoingWebhookCreationResult::fromPayload(co_await m_requests.payloadOf(method, createPayload(draft)));
    };
    co_return co_await m_requests.run<OutgoingWebhookCreationResult>(method, operation, body);
}

QCoro::Task<OutgoingWebhook> IntegrationOutgoingWebhookRepositoryImpl::updateOutgoingWebhook(OutgoingWebhookChanges changes) {
    const QString method = QStringLiteral("integration.outgoing.update");
    const QString operation = QStringLiteral("update outgoing webhook");
    const auto body = [&]() -> QCoro::Task<OutgoingWebhook> {
        co_return outgoingWebhookOf(co_await m_requests.payloadOf(method, updatePayload(changes)));
    };
    co_return co_await m_requests.run<OutgoingWebhook>(method, operation, body);
}

QCoro::Task<> IntegrationOutgoingWebhookRepositoryImpl::deleteOutgoingWebhook(QString webhookId, QString spaceId) {
    const QString method = QStringLiteral("integration.outgoing.delete");
    const QString operation = QStringLiteral("delete outgoing webhook");
    // No answer is read back, so send is enough; success shows only in the coroutine ending
    // without an exception.
    const auto body = [&]() -> QCoro::Task<> { co_await m_requests.send(method, outgoingWebhookIdPayload(webhookId, spaceId)); };
    co_await m_requests.run<void>(method, operation, body);
}

// Sends just the two ids. Whatever the answer holds reaches the caller only through the returned
// result, as this method stores nothing.
QCoro::Task<OutgoingWebhookRotationResult> IntegrationOutgoingWebhookRepositoryImpl::rotateSigningSecret(QString webhookId,
                                                                                                        QString spaceId) {
    const QString method = QStringLiteral("integration.outgoing.rotate_signing_secret");
    const QString operation = QStringLiteral("rotate outgoing webhook signing secret");
    const auto body = [&]() -> QCoro::Task<OutgoingWebhookRotationResult> {
        co_return OutgoingWebhookRotationResult::fromPayload(
            co_await m_requests.payloadOf(method, outgoingWebhookIdPayload(webhookId, spaceId)));
    };
    co_return co_await m_requests.run<OutgoingWebhookRotationResult>(method, operation, body);
}

QCoro::Task<OutgoingWebhookTestResult> IntegrationOutgoingWebhookRepositoryImpl::testOutgoingWebhook(QString webhookId,
                                                                                                    QString spaceId) {
    const QString method = QStringLiteral("integration.outgoing.test");
    const QString operation = QStringLiteral("test outgoing webhook");
    const auto body = [&]() -> QCoro::Task<OutgoingWebhookTestResult> {
        // This request goes through payloadKeepingError where the others that read an answer use
        // payloadOf, so what that call returns is what the test result is built from.
        co_return OutgoingWebhookTestResult::fromPayload(
            co_await m_requests.payloadKeepingError(method, outgoingWebhookIdPayload(webhookId, spaceId)));
    };
    co_return co_await m_requests.run<OutgoingWebhookTestResult>(method, operation, body);
}

QCoro::Task<QList<OutgoingWebhookDelivery>> IntegrationOutgoingWebhookRepositoryImpl::listDeliveries(
    QString webhookId, QString filter, qint64 limit, bool includePayload, QString spaceId) {
    const QString method = QStringLiteral("integration.outgoing.list_deliveries");
    const QString operation = QStringLiteral("list outgoing deliveries");
    const auto body = [&]() -> QCoro::Task<QList<OutgoingWebhookDelivery>> {
        QJsonObject payload = outgoingWebhookIdPayload(webhookId, spaceId);
        // The filter and the limit are passed on as given, with no default and no range check, so
        // a limit of 0 or -1 enters the payload unchanged. The include_payload key is written even
        // when false.
        payload.insert(QStringLiteral("filter"), filter);
        payload.insert(QStringLiteral("limit"), limit);
        payload.insert(QStringLiteral("include_payload"), includePayload);
        const QJsonObject answer = co_await m_requests.payloadOf(method, payload);
        co_return IntegrationRequests::readList<OutgoingWebhookDelivery>(
            answer, QLatin1StringView("deliveries"), [](const QJsonObject &o) { return OutgoingWebhookDelivery::fromJson(o); });
    };
    co_return co_await m_requests.run<QList<OutgoingWebhookDelivery>>(method, operation, body);
}

} // namespace vintorra
