/*
 * Keeps the state of a page that reveals a webhook's credentials and derives its texts from two
 * flags, outgoing and rotation. The URL and the secret sit behind a mask that gives way when the
 * user has asked for the value and the application is active. State changes go out through the one
 * changed signal, which makes QML read the properties again. The test send runs as a coroutine
 * that may outlive the model.
 */
#include "presentation/widgets/integration/webhook_secret_reveal_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/integration_webhooks_provider.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vintorra {

namespace {

// The mask has 32 bullets whatever it covers, so it gives away neither the length of the value nor
// whether it is empty.
QString revealMask() { return QString(WebhookSecretRevealModel::kMaskLength, QChar(0x2022)); }

} // namespace

WebhookSecretRevealModel::WebhookSecretRevealModel(QObject *parent)
    : WebhookSecretRevealModel(ServiceLocator::instance().find<IntegrationWebhooksProvider>(), parent) {}

WebhookSecretRevealModel::WebhookSecretRevealModel(IntegrationWebhooksProvider *webhooks, QObject *parent)
    : QObject(parent), m_webhooks(webhooks) {
    // applicationStateChanged reports later changes, so the state at construction has to be read
    // separately.
    m_inBackground = QGuiApplication::applicationState() != Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setApplicationActive(state == Qt::ApplicationActive); });
}

void WebhookSecretRevealModel::setApplicationActive(bool active) {
    // The flag is the inverse of the argument: with active true and m_inBackground false nothing
    // has changed and no signal goes out. The user's own show choices are left alone, so an
    // uncovered value reappears on return to the foreground.
    if (m_inBackground == !active) return;
    m_inBackground = !active;
    Q_EMIT changed();
}

void WebhookSecretRevealModel::setSaved(bool saved) {
    if (m_saved == saved) return;
    m_saved = saved;
    Q_EMIT changed();
}

QString WebhookSecretRevealModel::shownUrl() const { return urlVisible() ? m_webhookUrl : revealMask(); }
QString WebhookSecretRevealModel::shownSecret() const { return secretVisible() ? m_secret : revealMask(); }

QString WebhookSecretRevealModel::title() const {
    if (!m_rotation) return QStringLiteral("Webhook создан");
    return m_outgoing ? QStringLiteral("Secret обновлён") : QStringLiteral("Токен обновлён");
}

QString WebhookSecretRevealModel::headline() const {
    const QString subject = m_rotation ? (m_outgoing ? QStringLiteral("Secret") : QStringLiteral("Токен")) : QStringLiteral("Webhook");
    // One arg call with three values fills the places in a single pass, so a webhook name that
    // contains %3 is kept as it is. Both rotation subjects are masculine, which lets them share
    // the word ending.
    return QStringLiteral("%1 \"%2\" %3").arg(subject, m_webhookName, m_rotation ? QStringLiteral("обновлён") : QStringLiteral("создан"));
}

QString WebhookSecretRevealModel::bannerText() const {
    return m_outgoing ? QStringLiteral("Signing secret показывается один раз. Используйте его для проверки HMAC-подписи Quorvalin у "
                                       "себя на принимающей стороне. При потере потребуется ротация.")
                      : QStringLiteral("Signing secret показывается один раз. Сохраните его сейчас. При потере потребуется ротация "
                                       "токена.");
}

QString WebhookSecretRevealModel::confirmText() const {
    return m_outgoing ? QStringLiteral("Я сохранил signing secret") : QStringLiteral("Я сохранил URL и signing secret");
}

QString WebhookSecretRevealModel::leaveTitle() const {
    return m_outgoing ? QStringLiteral("Вы сохранили secret?") : QStringLiteral("Вы сохранили данные?");
}

QString WebhookSecretRevealModel::leaveText() const {
    return m_outgoing ? QStringLiteral("Signing secret больше не будет доступен после закрытия. Сохраните его в безопасном месте.")
                      : QStringLiteral("Signing secret больше не будет доступен после закрытия. Убедитесь, что скопировали URL и "
                                       "secret.");
}

void WebhookSecretRevealModel::toggleUrlVisible() {
    m_urlShown = !m_urlShown;
    Q_EMIT changed();
}

void WebhookSecretRevealModel::toggleSecretVisible() {
    m_secretShown = !m_secretShown;
    Q_EMIT changed();
}

void WebhookSecretRevealModel::copyUrl() {
    QGuiApplication::clipboard()->setText(m_webhookUrl);
    m_urlCopied = true;
    Q_EMIT changed();
    Q_EMIT copiedMessage(QStringLiteral("URL скопирован"));
}

void WebhookSecretRevealModel::copySecret() {
    QGuiApplication::clipboard()->setText(m_secret);
    m_secretCopied = true;
    Q_EMIT changed();
    Q_EMIT copiedMessage(m_outgoing ? QStringLiteral("Signing secret скопирован") : QStringLiteral("Secret скопирован"));
}

void WebhookSecretRevealModel::test() { spawn(testNow(), "WebhookSecretRevealModel.test"); }

QCoro::Task<> WebhookSecretRevealModel::testNow() {
    // m_testing is set before the wait below, so a second call during a running send ends here.
    if (m_testing || m_outgoing || !m_webhooks) co_return;
    QPointer<WebhookSecretRevealModel> self(this);
    m_testing = true;
    Q_EMIT changed();
    const std::optional<QString> messageId = co_await m_webhooks->testWebhook(m_webhookId, m_spaceId);
    // The model may have been destroyed during the wait; self lives in the coroutine frame and
    // tells this before a member is touched.
    if (!self) co_return;
    m_testing = false;
    Q_EMIT changed();
    // No message id means failure. The provider is checked anew because it may be gone after the
    // wait; then, or when it holds no error, the general text is used.
    if (messageId) Q_EMIT testFinished(QStringLiteral("Проверочная отправка выполнена в #") + m_channelName, true);
    else
        Q_EMIT testFinished(m_webhooks && m_webhooks->error() ? *m_webhooks->error() : QStringLiteral("Не удалось проверить отправку"),
                            false);
}

} // namespace vintorra
