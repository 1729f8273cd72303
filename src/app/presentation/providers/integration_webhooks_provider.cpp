/*
 * Runs the webhook requests and keeps the listed webhooks in step with their answers and with
 * pushed events. Most operations follow one pattern: a `run` lambda calls the use case, an `apply`
 * lambda puts its value into m_webhooks, and the base's runLoad or runChange awaits the one, calls
 * the other and handles flags, errors and notifications. getDeliveryLogs goes round that pattern
 * because it changes no list. Decoder events reach the same m_webhooks, so an answer and an event
 * about the same webhook may come in either order.
 */
#include "presentation/providers/integration_webhooks_provider.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/integration_frame_decoder.h"
#include "domain/use_cases/integration/create_webhook_use_case.h"
#include "domain/use_cases/integration/delete_webhook_use_case.h"
#include "domain/use_cases/integration/get_delivery_logs_use_case.h"
#include "domain/use_cases/integration/list_webhooks_use_case.h"
#include "domain/use_cases/integration/rotate_webhook_token_use_case.h"
#include "domain/use_cases/integration/test_webhook_use_case.h"
#include "domain/use_cases/integration/toggle_webhook_use_case.h"
#include "domain/use_cases/integration/update_webhook_use_case.h"

namespace vintorra {

// WebhookUseCases holds references, so copying it copies no use case: the objects behind it must
// outlive this provider. Without a decoder the list changes only through the provider's own
// requests.
IntegrationWebhooksProvider::IntegrationWebhooksProvider(WebhookUseCases useCases, IntegrationFrameDecoder *decoder,
                                                         QObject *parent)
    : IntegrationStateProvider(parent), m_useCases(useCases) {
    if (decoder) {
        connect(decoder, &IntegrationFrameDecoder::webhookCreated, this, &IntegrationWebhooksProvider::onCreated);
        connect(decoder, &IntegrationFrameDecoder::webhookUpdated, this, &IntegrationWebhooksProvider::onUpdated);
        connect(decoder, &IntegrationFrameDecoder::webhookDeleted, this, &IntegrationWebhooksProvider::onDeleted);
        connect(decoder, &IntegrationFrameDecoder::webhookDisabled, this, &IntegrationWebhooksProvider::onDisabled);
    }
}

void IntegrationWebhooksProvider::loadWebhooks(const QString &spaceId) {
    spawn(loadWebhooksNow(spaceId), "IntegrationWebhooksProvider.loadWebhooks");
}

QCoro::Task<> IntegrationWebhooksProvider::loadWebhooksNow(QString spaceId) {
    const auto run = [this, spaceId]() { return m_useCases.list.execute(spaceId); };
    // The answer replaces the whole list. runLoad calls this only if the space is still the
    // current one, so a slow answer for space A cannot overwrite the list of space B.
    const auto apply = [this](const QList<Webhook> &list) { m_webhooks.assign(list); };
    co_await runLoad<QList<Webhook>>(spaceId, run, apply);
}

QCoro::Task<std::optional<WebhookCreationResult>> IntegrationWebhooksProvider::createWebhook(WebhookDraft draft) {
    const QString spaceId = draft.spaceId;
    const auto run = [this, draft]() { return m_useCases.create.execute(draft); };
    const auto apply = [this, spaceId](const WebhookCreationResult &created) {
        // The reader may have opened another space during the request, or the created event may
        // have come first; admits() covers the first case and appendIfNew the second. The caller
        // gets the creation result either way.
        if (admits(created.webhook.id, spaceId)) m_webhooks.appendIfNew(created.webhook);
    };
    co_return co_await runChange<WebhookCreationResult>({}, run, apply);
}

QCoro::Task<bool> IntegrationWebhooksProvider::updateWebhook(WebhookChanges changes) {
    const auto run = [this, changes]() { return m_useCases.update.execute(changes); };
    // Has no effect when the webhook is no longer listed, for example after a switch of space; the
    // method still returns true because the service accepted the change.
    const auto apply = [this](const Webhook &w) { m_webhooks.replaceById(w); };
    const auto done = co_await runChange<Webhook>({}, run, apply);
    co_return done.has_value();
}

QCoro::Task<bool> IntegrationWebhooksProvider::toggleWebhook(QString webhookId, bool isActive, QString spaceId) {
    const auto run = [this, webhookId, isActive, spaceId]() { return m_useCases.toggle.execute(webhookId, isActive, spaceId); };
    // The second value is clearsError: with false, an earlier error stays visible while the toggle
    // runs and is replaced only if the toggle fails.
    const ChangeRules keepsError{Busy::Submitting, false};
    const auto apply = [this](const Webhook &w) { m_webhooks.replaceById(w); };
    const auto done = co_await runChange<Webhook>(keepsError, run, apply);
    co_return done.has_value();
}

QCoro::Task<bool> IntegrationWebhooksProvider::deleteWebhook(QString webhookId, QString spaceId) {
    // The use case returns a result without a value, but runChange needs one to hand to `apply`,
    // hence the wrapper that answers true.
    const auto run = asConfirmation([this, webhookId, spaceId]() { return m_useCases.remove.execute(webhookId, spaceId); });
    const auto apply = [this, webhookId](bool) {
        // Remembering the id makes admits() refuse it from now on, so a creation answer or event
        // that arrives late cannot list the webhook again.
        noteDeleted(webhookId);
        m_webhooks.removeById(webhookId);
    };
    const std::optional<bool> done = co_await runChange<bool>({}, run, apply);
    // Refusal because another change is running, failure, and a sign-out during the request all
    // come back as false.
    co_return done.value_or(false);
}

QCoro::Task<std::optional<WebhookTokenRotationResult>> IntegrationWebhooksProvider::rotateToken(QString webhookId,
                                                                                              QString spaceId) {
    const auto run = [this, webhookId, spaceId]() { return m_useCases.rotateToken.execute(webhookId, spaceId); };
    // Only the webhook part enters the list; the full rotation result goes to the caller and is
    // not kept here.
    const auto apply = [this](const WebhookTokenRotationResult &r) { m_webhooks.replaceById(r.webhook); };
    co_return co_await runChange<WebhookTokenRotationResult>({}, run, apply);
}

QCoro::Task<std::optional<QString>> IntegrationWebhooksProvider::testWebhook(QString webhookId, QString spaceId) {
    const auto run = [this, webhookId, spaceId]() { return m_useCases.test.execute(webhookId, spaceId); };
    // With its own flag a test send can run beside a create, update or delete, but a second test
    // is refused until the first has ended.
    const ChangeRules testing{Busy::Testing, true};
    const auto apply = [this](const WebhookTestResult &r) { m_webhooks.replaceById(r.webhook); };
    const auto done = co_await runChange<WebhookTestResult>(testing, run, apply);
    co_return done ? std::optional<QString>(done->messageId) : std::nullopt;
}

QCoro::Task<std::optional<QList<WebhookDeliveryLog>>> IntegrationWebhooksProvider::getDeliveryLogs(QString webhookId,
                                                                                                  QString filter,
                                                                                                  QString spaceId) {
    QPointer<IntegrationWebhooksProvider> self(this);
    const Result<QList<WebhookDeliveryLog>> result = co_await m_useCases.deliveryLogs.execute(webhookId, filter, spaceId);
    // reportFailure writes to this object, so its existence must be checked after the await.
    // Success returns the logs without emitting changed().
    if (!self) co_return std::nullopt;
    if (result.isSuccess()) co_return result.value();
    reportFailure(result.errorMessage());
    co_return std::nullopt;
}

void IntegrationWebhooksProvider::onCreated(const Webhook &webhook) { applyCreated(m_webhooks, webhook); }
void IntegrationWebhooksProvider::onUpdated(const Webhook &webhook) { applyUpdated(m_webhooks, webhook); }
void IntegrationWebhooksProvider::onDeleted(const QString &webhookId) { applyDeleted(m_webhooks, webhookId); }

void IntegrationWebhooksProvider::onDisabled(const QString &webhookId, const QString &reason) {
    // The lambda may hold `reason` by reference because changeById calls it before returning. The
    // entry is switched off and given the reason in one step, so listeners never see one without
    // the other.
    m_webhooks.changeById(webhookId, [&reason](const Webhook &w) { return w.copyWith(false, reason); });
    notify();
}

} // namespace vintorra
