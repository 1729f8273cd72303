/*
 * Backs the detail page of one webhook with a local copy taken from the provider's list. The
 * public actions each start a coroutine that awaits the provider and reports through signals. The
 * two switches write to the copy before the request and put the old value back on failure, while
 * refresh() replaces the copy with the provider's. After every wait the coroutines check that the
 * model still exists before touching it.
 */
#include "presentation/widgets/integration/webhook_detail_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/integration_webhooks_provider.h"

#include <QLocale>

namespace vintorra {

namespace {

// Converts to local time and formats with Russian month names whatever the system locale is. The
// day has no leading zero but the hour does, so nine in the morning on the fifth starts with "5"
// and ends with "09:00".
QString detailTime(const QDateTime &time) {
    return QLocale(QStringLiteral("ru_RU")).toString(time.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

} // namespace

WebhookDetailModel::WebhookDetailModel(QObject *parent)
    : WebhookDetailModel(ServiceLocator::instance().find<IntegrationWebhooksProvider>(), parent) {}

WebhookDetailModel::WebhookDetailModel(IntegrationWebhooksProvider *webhooks, QObject *parent)
    : QObject(parent), m_webhooks(webhooks) {}

void WebhookDetailModel::setWebhookId(const QString &webhookId) {
    m_webhookId = webhookId;
    // refresh() leaves the copy alone when it finds no match, so without this reset the previous
    // webhook would still be shown under the new id.
    m_webhook.reset();
    refresh();
}

// Looks the id up in the provider's current list and copies the match. With no match the present
// copy stays and no signal is sent.
void WebhookDetailModel::refresh() {
    if (!m_webhooks) return;
    for (const Webhook &webhook : m_webhooks->webhooks())
        if (webhook.id == m_webhookId) {
            m_webhook = webhook;
            Q_EMIT changed();
            return;
        }
}

QString WebhookDetailModel::lastDelivery() const {
    return m_webhook && m_webhook->lastDeliveryAt ? detailTime(*m_webhook->lastDeliveryAt) : QStringLiteral("Нет доставок");
}

QString WebhookDetailModel::created() const { return m_webhook ? detailTime(m_webhook->createdAt) : QString(); }

// Prefers the provider's own error text; the fallback is used when the provider has none or no
// longer exists.
QString WebhookDetailModel::errorOr(const QString &fallback) const {
    return m_webhooks && m_webhooks->error() ? *m_webhooks->error() : fallback;
}

void WebhookDetailModel::setActive(bool active) { spawn(setActiveNow(active), "WebhookDetailModel.setActive"); }

QCoro::Task<> WebhookDetailModel::setActiveNow(bool active) {
    if (!m_webhook || !m_webhooks) co_return;
    QPointer<WebhookDetailModel> self(this);
    // Remembered before the switch is flipped, because the copy is the only place the old value is
    // held here.
    const bool before = m_webhook->isActive;
    m_webhook->isActive = active;
    Q_EMIT changed();
    const bool done = co_await m_webhooks->toggleWebhook(m_webhookId, active, m_spaceId);
    if (!self) co_return;
    if (done) {
        refresh();
        co_return;
    }
    // setWebhookId() may have emptied the copy during the wait, so it is checked again before the
    // old value goes back.
    if (m_webhook) m_webhook->isActive = before;
    Q_EMIT changed();
    Q_EMIT notice(errorOr(QStringLiteral("Ошибка переключения")), false);
}

void WebhookDetailModel::setPush(bool on) { spawn(setPushNow(on), "WebhookDetailModel.setPush"); }

QCoro::Task<> WebhookDetailModel::setPushNow(bool on) {
    if (!m_webhook || !m_webhooks) co_return;
    QPointer<WebhookDetailModel> self(this);
    // Kept as an optional so that "not set" survives a failed change. If the value was unset,
    // pushOn() shows true; switching off shows false, and a failure restores the unset value,
    // which shows true again.
    const std::optional<bool> before = m_webhook->defaultPush;
    m_webhook->defaultPush = on;
    Q_EMIT changed();
    WebhookChanges changes;
    changes.webhookId = m_webhookId;
    changes.spaceId = m_spaceId;
    changes.defaultPush = on;
    const bool done = co_await m_webhooks->updateWebhook(changes);
    // Success needs no further step here, since the copy already holds the new value; unlike
    // setActiveNow(), it is not read again from the provider.
    if (!self || done) co_return;
    if (m_webhook) m_webhook->defaultPush = before;
    Q_EMIT changed();
    Q_EMIT notice(errorOr(QStringLiteral("Не удалось обновить настройку push")), false);
}

void WebhookDetailModel::test() { spawn(testNow(), "WebhookDetailModel.test"); }

QCoro::Task<> WebhookDetailModel::testNow() {
    // One test at a time: a second call during the wait ends here without a notice.
    if (m_testing || !m_webhooks) co_return;
    QPointer<WebhookDetailModel> self(this);
    m_testing = true;
    Q_EMIT changed();
    const std::optional<QString> messageId = co_await m_webhooks->testWebhook(m_webhookId, m_spaceId);
    if (!self) co_return;
    m_testing = false;
    if (messageId) {
        Q_EMIT notice(QStringLiteral("Проверочная отправка выполнена"), true);
        refresh();
    } else {
        Q_EMIT notice(errorOr(QStringLiteral("Не удалось проверить отправку")), false);
    }
    // Announces the cleared testing flag in both outcomes; refresh() alone would not do so after a
    // failure or when the webhook is not in the list.
    Q_EMIT changed();
}

void WebhookDetailModel::rotateToken() { spawn(rotateNow(), "WebhookDetailModel.rotateToken"); }

QCoro::Task<> WebhookDetailModel::rotateNow() {
    if (!m_webhooks) co_return;
    QPointer<WebhookDetailModel> self(this);
    const std::optional<WebhookTokenRotationResult> result = co_await m_webhooks->rotateToken(m_webhookId, m_spaceId);
    if (!self) co_return;
    if (!result) {
        Q_EMIT notice(errorOr(QStringLiteral("Ошибка ротации")), false);
        co_return;
    }
    // The copy is renewed first, so a receiver of rotated() already sees the provider's current
    // webhook. The address and secret travel in the signal and are not stored in the model.
    refresh();
    Q_EMIT rotated(result->webhook.name, result->webhookUrl, result->signingSecret, result->webhook.requireSignature);
}

void WebhookDetailModel::remove() { spawn(removeNow(), "WebhookDetailModel.remove"); }

QCoro::Task<> WebhookDetailModel::removeNow() {
    if (!m_webhooks) co_return;
    QPointer<WebhookDetailModel> self(this);
    const bool done = co_await m_webhooks->deleteWebhook(m_webhookId, m_spaceId);
    // The page may have been closed while the deletion ran; then neither signal is sent.
    if (!self) co_return;
    if (done) Q_EMIT deleted();
    else Q_EMIT notice(errorOr(QStringLiteral("Ошибка удаления")), false);
}

} // namespace vintorra
