/*
 * Derives what the reveal page shows from the token, the signing secret, the regeneration flag and
 * the application state. A value is readable only while both the user's toggle is on and the
 * application is active, so going to the background masks it without resetting the toggle, and
 * coming back shows it again. Whether a secret is present selects the wording of the banner,
 * confirmation and leave texts.
 */
#include "presentation/widgets/integration/bot_token_reveal_model.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vintorra {

BotTokenRevealModel::BotTokenRevealModel(QObject *parent) : QObject(parent) {
    // The signal reports only later changes, so the starting state is read here. Any state other
    // than active counts as background.
    m_inBackground = QGuiApplication::applicationState() != Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setApplicationActive(state == Qt::ApplicationActive); });
}

void BotTokenRevealModel::setApplicationActive(bool active) {
    // The field holds the opposite of the argument: with m_inBackground false and active true,
    // both sides are false and nothing is emitted.
    if (m_inBackground == !active) return;
    m_inBackground = !active;
    Q_EMIT changed();
}

void BotTokenRevealModel::setConfirmed(bool confirmed) {
    if (m_confirmed == confirmed) return;
    m_confirmed = confirmed;
    Q_EMIT changed();
}

// The hint is for a newly created webhook bot that came without a secret; a regeneration or
// another delivery mode does not raise it.
bool BotTokenRevealModel::showsMissingSecretHint() const {
    return !hasWebhookSecret() && !m_regeneration && m_deliveryMode == QLatin1StringView("webhook");
}

QString BotTokenRevealModel::shownToken() const {
    if (!hasToken()) return QStringLiteral("Токен не пришёл в ответе сервиса");
    // The mask has a fixed length, so it does not give away how long the token is.
    return tokenVisible() ? m_token : QString(kMaskLength, QChar(0x2022));
}

QString BotTokenRevealModel::shownSecret() const { return secretVisible() ? m_secret : QString(kMaskLength, QChar(0x2022)); }

QString BotTokenRevealModel::title() const {
    return m_regeneration ? QStringLiteral("Токен обновлён") : QStringLiteral("Бот создан");
}

QString BotTokenRevealModel::headline() const {
    return m_regeneration ? QStringLiteral("Токен \"%1\" обновлён").arg(m_botName) : QStringLiteral("Бот \"%1\" создан").arg(m_botName);
}

QString BotTokenRevealModel::bannerText() const {
    return hasWebhookSecret() ? QStringLiteral("API токен и signing secret показываются один раз. Сохраните их сейчас.")
                              : QStringLiteral("Токен показывается один раз. Сохраните его сейчас. При потере потребуется "
                                               "генерация нового токена.");
}

QString BotTokenRevealModel::confirmText() const {
    return hasWebhookSecret() ? QStringLiteral("Я сохранил токен и signing secret") : QStringLiteral("Я сохранил токен");
}

QString BotTokenRevealModel::leaveTitle() const {
    return hasWebhookSecret() ? QStringLiteral("Вы сохранили credentials?") : QStringLiteral("Вы сохранили токен?");
}

QString BotTokenRevealModel::leaveText() const {
    return hasWebhookSecret() ? QStringLiteral("API токен и signing secret больше не будут доступны после закрытия.")
                              : QStringLiteral("Токен больше не будет доступен после закрытия. При потере потребуется "
                                               "генерация нового токена.");
}

void BotTokenRevealModel::toggleTokenVisible() {
    m_tokenVisible = !m_tokenVisible;
    Q_EMIT changed();
}

void BotTokenRevealModel::toggleSecretVisible() {
    m_secretVisible = !m_secretVisible;
    Q_EMIT changed();
}

// Copying sets only the copied flag; m_confirmed stays as it was, so the user still has to confirm
// separately.
void BotTokenRevealModel::copyToken() {
    if (!hasToken()) return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(m_token);
    Q_EMIT copiedMessage(QStringLiteral("Токен скопирован"));
    m_tokenCopied = true;
    Q_EMIT changed();
}

void BotTokenRevealModel::copySecret() {
    // A secret made only of whitespace counts as absent here, but a present one is copied
    // untrimmed.
    if (!hasWebhookSecret()) return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(m_secret);
    Q_EMIT copiedMessage(QStringLiteral("Signing secret скопирован"));
    m_secretCopied = true;
    Q_EMIT changed();
}

} // namespace vintorra
