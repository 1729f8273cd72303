/*
 * Keeps the outgoing webhooks of a space in one list, fed by full loads, by the answers to single
 * requests and by pushed events. Changes run through the base class's runChange() with a request
 * lambda and an apply lambda. Answers that carry a webhook mostly meet in putAnswered(), which
 * decides between replacing and appending. Refreshing one webhook and reading deliveries await
 * their use cases directly, so these two check the object's lifetime and report failures
 * themselves.
 */
#include "presentation/providers/integration_outgoing_webhooks_provider.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/integration_frame_decoder.h"
#include "domain/use_cases/integration/outgoing/create_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/delete_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/get_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/list_outgoing_deliveries_use_case.h"
#include "domain/use_cases/integration/outgoing/list_outgoing_webhooks_use_case.h"
#include "domain/use_cases/integration/outgoing/rotate_outgoing_signing_secret_use_case.h"
#include "domain/use_cases/integration/outgoing/test_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/update_outgoing_webhook_use_case.h"

namespace vintorra {

IntegrationOutgoingWebhooksProvider::IntegrationOutgoingWebhooksProvider(OutgoingWebhookUseCases useCases,
                                                                         IntegrationFrameDecoder *decoder, QObject *parent)
    : IntegrationStateProvider(parent), m_useCases(useCases) {
    // The decoder is optional; without it no pushed event reaches the list.
    if (decoder) {
        connect(decoder, &IntegrationFrameDecoder::outgoingCreated, this, &IntegrationOutgoingWebhooksProvider::onCreated);
        connect(decoder, &IntegrationFrameDecoder::outgoingUpdated, this, &IntegrationOutgoingWebhooksProvider::onUpdated);
        connect(decoder, &IntegrationFrameDecoder::outgoingDeleted, this, &IntegrationOutgoingWebhooksProvider::onDeleted);
        connect(decoder, &IntegrationFrameDecoder::outgoingDisabled, this, &IntegrationOutgoingWebhooksProvider::onDisabled);
    }
}

void IntegrationOutgoingWebhooksProvider::putAnswered(const OutgoingWebhook &webhook, const QString &spaceId) {
    // A listed webhook is replaced without asking admits(); that check is only for newcomers,
    // which might belong to a space left meanwhile or have been deleted while the request ran.
    if (m_webhooks.replaceById(webhook)) return;
    if (admits(webhook.id, spaceId)) m_webhooks.appendIfNew(webhook);
}

void IntegrationOutgoingWebhooksProvider::loadOutgoingWebhooks(const QString &spaceId) {
    spawn(loadOutgoingWebhooksNow(spaceId), "IntegrationOutgoingWebhooksProvider.loadOutgoingWebhooks");
}

QCoro::Task<> IntegrationOutgoingWebhooksProvider::loadOutgoingWebhooksNow(QString spaceId) {
    const auto run = [this, spaceId]() { return m_useCases.list.execute(spaceId); };
    // The loaded list replaces the old one whole, so webhooks missing from the answer disappear.
    const auto apply = [this](const QList<OutgoingWebhook> &list) { m_webhooks.assign(list); };
    co_await runLoad<QList<OutgoingWebhook>>(spaceId, run, apply);
}

QCoro::Task<std::optional<OutgoingWebhook>> IntegrationOutgoingWebhooksProvider::refreshWebhook(QString webhookId,
                                                                                               QString spaceId) {
    // The holder may be destroyed while the request is out, so it is watched and tested before any
    // member is touched again.
    QPointer<IntegrationOutgoingWebhooksProvider> self(this);
    const Result<OutgoingWebhook> result = co_await m_useCases.get.execute(webhookId, spaceId);
    if (!self) co_return std::nullopt;
    if (result.isFailure()) {
        // The list keeps the webhook as it was. The caller gets an empty optional both here and
        // when the holder is gone.
        reportFailure(result.errorMessage());
        co_return std::nullopt;
    }
    putAnswered(result.value(), spaceId);
    // This path doesn't go through runChange(), so listeners have to be told here, after the list
    // has been brought up to date.
    notify();
    co_return result.value();
}

QCoro::Task<std::optional<OutgoingWebhookCreationResult>> IntegrationOutgoingWebhooksProvider::createWebhook(
    OutgoingWebhookDraft draft) {
    const QString spaceId = draft.spaceId;
    const auto run = [this, draft]() { return m_useCases.create.execute(draft); };
    const auto apply = [this, spaceId](const OutgoingWebhookCreationResult &created) {
        // Unlike the other answers, this one never replaces: if the created event came first, the
        // entry it listed stays.
        if (admits(created.webhook.id, spaceId)) m_webhooks.appendIfNew(created.webhook);
    };
    co_return co_await runChange<OutgoingWebhookCreationResult>({}, run, apply);
}

QCoro::Task<std::optional<OutgoingWebhook>> IntegrationOutgoingWebhooksProvider::updateWebhook(OutgoingWebhookChanges changes) {
    const QString spaceId = changes.spaceId;
    const auto run = [this, changes]() { return m_useCases.update.execute(changes); };
    const auto apply = [this, spaceId](const OutgoingWebhook &w) { putAnswered(w, spaceId); };
    co_return co_await runChange<OutgoingWebhook>({}, run, apply);
}

QCoro::Task<bool> IntegrationOutgoingWebhooksProvider::toggleActive(QString webhookId, bool isActive, QString spaceId) {
    // Only the ids and the flag are filled in; the remaining fields keep their defaults, so the
    // update asks for no other change.
    OutgoingWebhookChanges changes;
    changes.webhookId = webhookId;
    changes.spaceId = spaceId;
    changes.isActive = isActive;
    const std::optional<OutgoingWebhook> updated = co_await updateWebhook(changes);
    // Tells whether the update succeeded, not the resulting state: switching a webhook off
    // successfully gives true.
    co_return updated.has_value();
}

QCoro::Task<bool> IntegrationOutgoingWebhooksProvider::deleteWebhook(QString webhookId, QString spaceId) {
    const auto run = asConfirmation([this, webhookId, spaceId]() { return m_useCases.remove.execute(webhookId, spaceId); });
    const auto apply = [this, webhookId](bool) {
        // Noting the id keeps admits() from letting the webhook back in when an update or test
        // answer arrives after the deletion.
        noteDeleted(webhookId);
        m_webhooks.removeById(webhookId);
    };
    const std::optional<bool> done = co_await runChange<bool>({}, run, apply);
    // No value, as after a failure, becomes false.
    co_return done.value_or(false);
}

QCoro::Task<std::optional<OutgoingWebhookRotationResult>> IntegrationOutgoingWebhooksProvider::rotateSigningSecret(
    QString webhookId, QString spaceId) {
    const auto run = [this, webhookId, spaceId]() { return m_useCases.rotateSecret.execute(webhookId, spaceId); };
    // Only the webhook goes into the list; the new secret stays in the result handed to the
    // caller.
    const auto apply = [this, spaceId](const OutgoingWebhookRotationResult &r) { putAnswered(r.webhook, spaceId); };
    co_return co_await runChange<OutgoingWebhookRotationResult>({}, run, apply);
}

QCoro::Task<std::optional<OutgoingWebhookTestResult>> IntegrationOutgoingWebhooksProvider::testWebhook(QString webhookId,
                                                                                                      QString spaceId) {
    const auto run = [this, webhookId, spaceId]() { return m_useCases.test.execute(webhookId, spaceId); };
    // A test is marked with a busy kind of its own, where the other changes here use the default
    // rules.
    const ChangeRules testing{Busy::Testing, true};
    // The answer to a test carries the webhook too, so the list picks up whatever state the test
    // left it in.
    const auto apply = [this, spaceId](const OutgoingWebhookTestResult &r) { putAnswered(r.webhook, spaceId); };
    co_return co_await runChange<OutgoingWebhookTestResult>(testing, run, apply);
}

QCoro::Task<std::optional<QList<OutgoingWebhookDelivery>>> IntegrationOutgoingWebhooksProvider::loadDeliveries(
    QString webhookId, QString filter, QString spaceId) {
    QPointer<IntegrationOutgoingWebhooksProvider> self(this);
    const Result<QList<OutgoingWebhookDelivery>> result = co_await m_useCases.deliveries.execute(webhookId, filter, spaceId);
    if (!self) co_return std::nullopt;
    // Deliveries are handed over and not kept here, so no change is announced. An empty list means
    // a webhook without matching deliveries, while an empty optional means the request failed or
    // the holder is gone.
    if (result.isSuccess()) co_return result.value();
    reportFailure(result.errorMessage());
    co_return std::nullopt;
}

// No callback is passed to the apply helpers, as there is no row model to bring along.
void IntegrationOutgoingWebhooksProvider::onCreated(const OutgoingWebhook &webhook) { applyCreated(m_webhooks, webhook); }
void IntegrationOutgoingWebhooksProvider::onUpdated(const OutgoingWebhook &webhook) { applyUpdated(m_webhooks, webhook); }
void IntegrationOutgoingWebhooksProvider::onDeleted(const QString &webhookId) { applyDeleted(m_webhooks, webhookId); }

void IntegrationOutgoingWebhooksProvider::onDisabled(const QString &webhookId, const QString &reason) {
    // The event brings just an id and a reason, not a whole webhook, so the new entry is derived
    // from the listed one.
    m_webhooks.changeById(webhookId, [&reason](const OutgoingWebhook &w) { return w.disabledWith(reason); });
    notify();
}

} // namespace vintorra
