/*
 * Shows one outgoing webhook and runs the actions on it. Nothing of the webhook is stored here but
 * its id: each getter looks the entry up again through `webhook()`, and the provider's change
 * signal is passed on as `changed`, which makes QML read the getters anew. Each action is a
 * coroutine started by a plain invokable, and it checks after its wait that the model still exists
 * before touching it. Failures, and the outcome of a test, go out through `notice`, while a
 * rotation and a removal have success signals of their own.
 */
#include "presentation/widgets/integration/outgoing_webhook_detail_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/utils/webhook_texts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vintorra {

OutgoingWebhookDetailModel::OutgoingWebhookDetailModel(QObject *parent)
    : OutgoingWebhookDetailModel(ServiceLocator::instance().find<IntegrationOutgoingWebhooksProvider>(),
                                 ServiceLocator::instance().find<ConversationsProvider>(), parent) {}

OutgoingWebhookDetailModel::OutgoingWebhookDetailModel(IntegrationOutgoingWebhooksProvider *webhooks,
                                                       ConversationsProvider *conversations, QObject *parent)
    : QObject(parent), m_webhooks(webhooks), m_conversations(conversations) {
    // The getters read the provider's list, so its changes have to be announced as this model's
    // own.
    if (m_webhooks) connect(m_webhooks, &IntegrationStateProvider::changed, this, &OutgoingWebhookDetailModel::changed);
}

void OutgoingWebhookDetailModel::setWebhookId(const QString &webhookId) {
    m_webhookId = webhookId;
    Q_EMIT changed();
}

void OutgoingWebhookDetailModel::open() {
    if (!m_webhooks || m_webhookId.isEmpty()) return;
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its own frame while captures would die with the temporary lambda. It
    // doesn't touch the model either, so the refresh may outlast the page.
    spawn([](QPointer<IntegrationOutgoingWebhooksProvider> holder, QString id, QString space) -> QCoro::Task<> {
        if (holder) co_await holder->refreshWebhook(id, space);
    }(m_webhooks, m_webhookId, m_spaceId),
          "OutgoingWebhookDetailModel.open");
}

// Returns a copy, which stays valid when the provider's list changes. It is empty when the
// provider is gone or lists no such id, and the getters below then fall back to empty text or
// false.
std::optional<OutgoingWebhook> OutgoingWebhookDetailModel::webhook() const {
    if (m_webhooks)
        for (const OutgoingWebhook &listed : m_webhooks->webhooks())
            if (listed.id == m_webhookId) return listed;
    return std::nullopt;
}

QString OutgoingWebhookDetailModel::name() const { return webhook() ? webhook()->name : QString(); }
QString OutgoingWebhookDetailModel::description() const { return webhook() ? webhook()->description : QString(); }
QString OutgoingWebhookDetailModel::url() const { return webhook() ? webhook()->url : QString(); }
QString OutgoingWebhookDetailModel::healthText() const { return webhook() ? webhooktexts::outgoingHealth(*webhook()).text : QString(); }
QString OutgoingWebhookDetailModel::healthTone() const { return webhook() ? webhooktexts::outgoingHealth(*webhook()).tone : QString(); }
QStringList OutgoingWebhookDetailModel::eventLabels() const { return webhook() ? eventtypes::labels(webhook()->eventTypes) : QStringList(); }
QString OutgoingWebhookDetailModel::triggerSummary() const { return webhook() ? webhooktexts::triggerSummary(*webhook()) : QString(); }
bool OutgoingWebhookDetailModel::isActive() const { return webhook() && webhook()->isActive; }
bool OutgoingWebhookDetailModel::autoDisabled() const { return webhook() && webhook()->isAutoDisabled(); }
// Joins this model's own two flags with the provider's submitting state, so a change started
// elsewhere through the same provider counts too.
bool OutgoingWebhookDetailModel::busy() const { return m_rotating || m_deleting || (m_webhooks && m_webhooks->isSubmitting()); }
bool OutgoingWebhookDetailModel::testing() const { return m_webhooks && m_webhooks->isTesting(); }

QStringList OutgoingWebhookDetailModel::channelNames() const {
    QStringList names;
    const std::optional<OutgoingWebhook> shown = webhook();
    if (!shown) return names;
    for (const QString &id : shown->channelIds) {
        // The fallback label comes first and a known conversation's name replaces it: id
        // "a1b2c3d4" gives "канал a1b2c3" until a match is found.
        QString name = QStringLiteral("канал ") + id.left(6);
        if (m_conversations)
            for (const Conversation &c : m_conversations->conversations())
                if (c.id == id) name = c.name;
        names.append(name);
    }
    return names;
}

QString OutgoingWebhookDetailModel::contextLine() const {
    const std::optional<OutgoingWebhook> shown = webhook();
    if (!shown || !shown->includeContext) return {};
    return QStringLiteral("Прикрепляется %1 предыдущих сообщений").arg(shown->contextSize);
}

QString OutgoingWebhookDetailModel::deleteQuestion() const {
    // Both values go into one `arg` call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the webhook's name would be taken for a place to fill.
    return QStringLiteral("Подписка \"%1\" будет удалена. События перестанут отправляться на %2.")
        .arg(name(), webhooktexts::hostOf(url()));
}

// The provider's error is more exact than the fallback, so it wins when there is one.
QString OutgoingWebhookDetailModel::errorOr(const QString &fallback) const {
    return m_webhooks && m_webhooks->error() ? *m_webhooks->error() : fallback;
}

void OutgoingWebhookDetailModel::copyUrl() const { QGuiApplication::clipboard()->setText(url()); }

void OutgoingWebhookDetailModel::toggleActive() { spawn(toggleNow(), "OutgoingWebhookDetailModel.toggleActive"); }

QCoro::Task<> OutgoingWebhookDetailModel::toggleNow() {
    // A found webhook also proves that the provider is alive, which is why the call below uses it
    // without another check.
    if (!webhook() || busy()) co_return;
    QPointer<OutgoingWebhookDetailModel> self(this);
    co_await m_webhooks->toggleActive(m_webhookId, !webhook()->isActive, m_spaceId);
    // Only a failure is announced here. `self` is tested first because the members can't be read
    // once the model is gone.
    if (self && m_webhooks && m_webhooks->error()) Q_EMIT notice(*m_webhooks->error(), false);
}

void OutgoingWebhookDetailModel::test() { spawn(testNow(), "OutgoingWebhookDetailModel.test"); }

QCoro::Task<> OutgoingWebhookDetailModel::testNow() {
    // There is no local flag for a test: the provider's testing state keeps a second one from
    // starting.
    if (!m_webhooks || testing()) co_return;
    QPointer<OutgoingWebhookDetailModel> self(this);
    const std::optional<OutgoingWebhookTestResult> result = co_await m_webhooks->testWebhook(m_webhookId, m_spaceId);
    if (!self) co_return;
    if (!result) {
        Q_EMIT notice(errorOr(QStringLiteral("Не удалось проверить отправку")), false);
        co_return;
    }
    const webhooktexts::ToneText outcome = webhooktexts::testOutcome(*result);
    Q_EMIT notice(outcome.text, outcome.tone == QLatin1StringView("success"));
}

void OutgoingWebhookDetailModel::rotateSecret() { spawn(rotateNow(), "OutgoingWebhookDetailModel.rotateSecret"); }

QCoro::Task<> OutgoingWebhookDetailModel::rotateNow() {
    if (m_rotating || !m_webhooks) co_return;
    QPointer<OutgoingWebhookDetailModel> self(this);
    // Set before the wait, so a second call meanwhile ends at the check above.
    m_rotating = true;
    Q_EMIT changed();
    const std::optional<OutgoingWebhookRotationResult> result = co_await m_webhooks->rotateSigningSecret(m_webhookId, m_spaceId);
    if (!self) co_return;
    if (!result) {
        // No reveal page follows a failure, so nobody would call `rotationShown` and the flag is
        // cleared here.
        m_rotating = false;
        Q_EMIT changed();
        Q_EMIT notice(errorOr(QStringLiteral("Не удалось обновить secret")), false);
        co_return;
    }
    // Stays busy until the reveal page is closed (`rotationShown`).
    Q_EMIT rotated(result->webhook.name, result->signingSecret);
}

// Must be called after each `rotated` signal: until then `busy` stays true and further rotations
// are ignored.
void OutgoingWebhookDetailModel::rotationShown() {
    m_rotating = false;
    Q_EMIT changed();
}

void OutgoingWebhookDetailModel::remove() { spawn(removeNow(), "OutgoingWebhookDetailModel.remove"); }

QCoro::Task<> OutgoingWebhookDetailModel::removeNow() {
    if (m_deleting || !m_webhooks) co_return;
    QPointer<OutgoingWebhookDetailModel> self(this);
    m_deleting = true;
    Q_EMIT changed();
    const bool done = co_await m_webhooks->deleteWebhook(m_webhookId, m_spaceId);
    if (!self) co_return;
    if (done) {
        // The deleting flag stays set on success, so `busy` holds and a repeated call does nothing
        // while the page goes away.
        Q_EMIT deleted();
        co_return;
    }
    // After a failure the webhook can still be used, so the flag is lowered before the notice goes
    // out.
    m_deleting = false;
    Q_EMIT changed();
    Q_EMIT notice(errorOr(QStringLiteral("Не удалось удалить")), false);
}

} // namespace vintorra
