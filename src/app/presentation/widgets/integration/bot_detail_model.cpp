/*
 * Backs the page of one bot: puts its record into display texts and runs invite, token renewal and
 * deletion through the bots provider. The texts are computed from bot() on each read, so a
 * provider's signal only has to be passed on as `changed` for the view to read them again. The
 * space and bot ids must be set before an action starts. Each action raises its flag, awaits the
 * provider, checks that the model still exists, lowers the flag and then reports by signal.
 */
#include "presentation/widgets/integration/bot_detail_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/utils/bot_texts.h"
#include "presentation/utils/integration_error_mapper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace vintorra {

namespace {
// Gives null for an unregistered type instead of asking the locator for it; the model then works
// without that provider, with empty lists and actions that end at once.
template <typename T>
T *botDetailHolder() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}
} // namespace

BotDetailModel::BotDetailModel(QObject *parent)
    : BotDetailModel(botDetailHolder<IntegrationBotsProvider>(), botDetailHolder<ConversationsProvider>(), parent) {}

BotDetailModel::BotDetailModel(IntegrationBotsProvider *bots, ConversationsProvider *conversations, QObject *parent)
    : QObject(parent), m_bots(bots), m_conversations(conversations) {
    // Both providers feed the one signal that all properties name as their NOTIFY, so a change in
    // either refreshes the whole page.
    if (m_bots) connect(m_bots, &IntegrationStateProvider::changed, this, &BotDetailModel::changed);
    if (m_conversations) connect(m_conversations, &ConversationsProvider::listsChanged, this, &BotDetailModel::changed);
}

void BotDetailModel::setBotId(const QString &botId) {
    if (m_botId == botId) return;
    m_botId = botId;
    // Keeps a copy for bot() to fall back on, so the page still has its texts once the bot leaves
    // the list, as after a deletion. It is taken only when the id changes.
    m_openedWith = m_bots ? m_bots->botById(botId) : std::nullopt;
    Q_EMIT changed();
}

BotAccount BotDetailModel::bot() const {
    // Looks the bot up on each call. With neither a listed bot nor a kept copy the result is a
    // default BotAccount, so callers need no null check.
    if (m_bots)
        if (auto fresh = m_bots->botById(m_botId)) return *fresh;
    return m_openedWith.value_or(BotAccount{});
}

QString BotDetailModel::deliveryLabel() const { return bottexts::deliveryModeLabel(bot().eventDeliveryMode); }

QString BotDetailModel::eventsText() const {
    const QStringList labels = eventtypes::labels(bot().eventTypes);
    return labels.isEmpty() ? QStringLiteral("Нет событий") : labels.join(QStringLiteral(", "));
}

QString BotDetailModel::channelsText() const {
    QList<Conversation> channels;
    // Narrows the list to this space's non-voice conversations before the summary;
    // inviteCandidates() keeps the voice ones.
    if (m_conversations)
        for (const Conversation &c : m_conversations->conversations())
            if (c.spaceId == m_spaceId && !c.isVoice()) channels.append(c);
    return bottexts::channelSummary(bot().channelIds, channels);
}

QString BotDetailModel::webhookTitle() const {
    // A missing URL, or one without a host such as "hooks/bot", gets the plain title.
    const QUrl url(bot().webhookUrl.value_or(QString()));
    return url.isValid() && !url.host().isEmpty() ? QStringLiteral("Webhook URL: ") + url.host() : QStringLiteral("Webhook URL");
}

QString BotDetailModel::webhookSubtitle() const {
    const QString url = bot().webhookUrl.value_or(QString());
    return url.isEmpty() ? QStringLiteral("URL не указан") : url;
}

QString BotDetailModel::createdText() const { return bottexts::createdDate(bot().createdAt); }

QString BotDetailModel::deleteQuestion() const {
    return QStringLiteral("Бот \"%1\" будет удалён. Все интеграции, использующие его токен, перестанут работать.")
        .arg(bot().resolvedDisplayName());
}

QVariantList BotDetailModel::inviteCandidates() const {
    QVariantList out;
    if (m_conversations)
        for (const Conversation &c : m_conversations->conversations())
            if (c.spaceId == m_spaceId) out.append(QVariantMap{{"id", c.id}, {"name", c.name}});
    return out;
}

QString BotDetailModel::failureText(const QString &fallback) const {
    // Reads the provider's error at the moment of the call, so it is meant for right after an
    // operation has failed.
    return IntegrationErrorMapper::mapOrFallback(m_bots && m_bots->error() ? *m_bots->error() : QString(), fallback);
}

void BotDetailModel::copyWebhookUrl() {
    // Also rules out a missing URL, which the dereference below depends on.
    if (!canCopyWebhook()) return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(*bot().webhookUrl);
    Q_EMIT notice(QStringLiteral("Webhook URL скопирован"), false);
}

void BotDetailModel::invite(const QString &conversationId, const QString &conversationName) {
    // A QCoro task runs at once up to its first suspension, so inviteNow() has raised the flag by
    // the time a second click comes.
    if (m_inviting) return;
    spawn(inviteNow(conversationId, conversationName), "BotDetailModel.invite");
}

// The strings are taken by value because the coroutine outlives the caller's references once it
// suspends.
QCoro::Task<> BotDetailModel::inviteNow(QString conversationId, QString conversationName) {
    if (!m_bots) co_return;
    QPointer<BotDetailModel> self(this);
    m_inviting = true;
    Q_EMIT changed();
    const bool done = co_await m_bots->inviteBotToConversation(bot().id, conversationId, m_spaceId);
    // The page may be closed during the request; the outcome is then dropped without touching the
    // model.
    if (!self) co_return;
    m_inviting = false;
    Q_EMIT changed();
    if (done) Q_EMIT notice(QStringLiteral("Бот \"%1\" добавлен в «%2»").arg(bot().resolvedDisplayName(), conversationName), false);
    else Q_EMIT notice(failureText(QStringLiteral("Не удалось пригласить бота")), true);
}

void BotDetailModel::regenerateToken() {
    if (m_regenerating) return;
    spawn(regenerateNow(), "BotDetailModel.regenerateToken");
}

QCoro::Task<> BotDetailModel::regenerateNow() {
    if (!m_bots) co_return;
    QPointer<BotDetailModel> self(this);
    m_regenerating = true;
    Q_EMIT changed();
    const std::optional<BotTokenRegenerationResult> result = co_await m_bots->regenerateToken(bot().id, m_spaceId);
    if (!self) co_return;
    // Lowered on success and failure alike, before the outcome is announced, so another attempt is
    // possible from then on.
    m_regenerating = false;
    Q_EMIT changed();
    // The token is passed straight to the signal and kept in no member, so the view must take it
    // from there.
    if (!result) Q_EMIT notice(failureText(QStringLiteral("Ошибка генерации токена")), true);
    else Q_EMIT tokenIssued(result->bot.resolvedDisplayName(), result->token);
}

void BotDetailModel::deleteBot() {
    // Guards against a second deletion only; the other actions have their own flags and may run
    // meanwhile.
    if (m_deleting) return;
    spawn(deleteNow(), "BotDetailModel.deleteBot");
}

QCoro::Task<> BotDetailModel::deleteNow() {
    if (!m_bots) co_return;
    QPointer<BotDetailModel> self(this);
    m_deleting = true;
    Q_EMIT changed();
    const bool done = co_await m_bots->deleteBot(bot().id, m_spaceId);
    if (!self) co_return;
    m_deleting = false;
    Q_EMIT changed();
    // Success sends `deleted` without a notice; a failure leaves the bot id as it was and shows
    // the error text.
    if (done) Q_EMIT deleted();
    else Q_EMIT notice(failureText(QStringLiteral("Ошибка удаления бота")), true);
}

} // namespace vintorra
