/*
 * Keeps the state of the webhook form and turns it into a create or an update request. Setting the
 * webhook id looks it up in the provider; a match fills the fields and switches the form to
 * editing, and its stored copy later decides which request submit() sends. Edits, choices and
 * submission progress are all announced through changed(), on which the derived hints, errors and
 * canSubmit depend. The outcome comes as created(), updated() or a form error.
 */
#include "presentation/widgets/integration/webhook_form_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/integration_webhooks_provider.h"

#include <algorithm>

namespace vintorra {

namespace webhookform {

// tapEmoji() compares whole strings with this list, so the variation selector matters: U+26A0
// without the U+FE0F that follows it here would not be accepted.
QStringList presetEmojis() {
    return {QStringLiteral("🚀"), QStringLiteral("🔔"), QStringLiteral("🔧"), QStringLiteral("📈"),
            QStringLiteral("\u26A0\uFE0F"), QStringLiteral("🤖"), QStringLiteral("\u2699\uFE0F"), QStringLiteral("⚡"),
            QStringLiteral("🐛"), QStringLiteral("📝")};
}

// Keeps the conversations of the given space that are not voice channels. Without a provider the
// result is an empty list.
QVariantList textChannels(const ConversationsProvider *conversations, const QString &spaceId) {
    QList<Conversation> channels;
    if (conversations)
        for (const Conversation &c : conversations->conversations())
            if (c.spaceId == spaceId && !c.isVoice()) channels.append(c);
    // Plain character-code order: upper case before lower case.
    std::sort(channels.begin(), channels.end(), [](const Conversation &a, const Conversation &b) { return a.name < b.name; });
    QVariantList out;
    for (const Conversation &c : channels) out.append(QVariantMap{{"id", c.id}, {"name", c.name}, {"isPublic", c.isPublic}});
    return out;
}

} // namespace webhookform

WebhookFormModel::WebhookFormModel(QObject *parent)
    : WebhookFormModel(ServiceLocator::instance().find<IntegrationWebhooksProvider>(),
                       ServiceLocator::instance().find<ConversationsProvider>(), parent) {}

WebhookFormModel::WebhookFormModel(IntegrationWebhooksProvider *webhooks, ConversationsProvider *conversations, QObject *parent)
    : QObject(parent), m_webhooks(webhooks), m_conversations(conversations) {}

void WebhookFormModel::setSpaceId(const QString &spaceId) {
    m_spaceId = spaceId;
    // The channel list and the looked-up channel name depend on the space, so they must be read
    // again too.
    Q_EMIT changed();
}

void WebhookFormModel::setWebhookId(const QString &webhookId) {
    m_webhookId = webhookId;
    // Cleared before the lookup, so an empty or unknown id leaves the form in create mode. The
    // fields are overwritten only when a match is found.
    m_original.reset();
    if (m_webhooks)
        for (const Webhook &webhook : m_webhooks->webhooks())
            if (webhook.id == webhookId) m_original = webhook;
    if (m_original) {
        m_name = m_original->name;
        m_description = m_original->description;
        m_iconUrl = m_original->iconUrl.value_or(QString());
        m_channelId = m_original->channelId;
        m_emoji = m_original->iconEmoji;
        // Drops a name picked earlier, so that channelName() looks up the name belonging to the
        // loaded channel id.
        m_chosenChannelName.reset();
    }
    Q_EMIT changed();
}

// A name picked by the user wins. Otherwise the channel id is searched among the space's text
// channels, and the result is empty if it is not there, for instance while the conversations are
// not available.
QString WebhookFormModel::channelName() const {
    if (m_chosenChannelName) return *m_chosenChannelName;
    for (const QVariant &channel : textChannels())
        if (channel.toMap().value("id").toString() == m_channelId) return channel.toMap().value("name").toString();
    return {};
}

QVariantList WebhookFormModel::textChannels() const { return webhookform::textChannels(m_conversations, m_spaceId); }

QString WebhookFormModel::signatureHint() const {
    return m_requireSignature ? QStringLiteral("Безопаснее: запросы без подписи X-Quorvalin-Signature отклоняются.")
                              : QStringLiteral("Token-only режим: достаточно URL-токена. Для простых CI/CD-скриптов, где сложно считать HMAC.");
}

// A name of spaces alone counts as missing, the same test canSubmit() makes, so the message and
// the disabled submission agree on it.
QString WebhookFormModel::nameError() const {
    return m_name.trimmed().isEmpty() ? QStringLiteral("Название обязательно") : QString();
}

void WebhookFormModel::tapEmoji(const QString &emoji) {
    // Tested before the preset list, so an emoji loaded from an existing webhook can be cleared by
    // tapping it even if it is not a preset. Any other emoji outside the list leaves the choice as
    // it is.
    if (m_emoji == emoji) m_emoji.reset();
    else if (webhookform::presetEmojis().contains(emoji)) m_emoji = emoji;
    Q_EMIT changed();
}

void WebhookFormModel::chooseChannel(const QString &id, const QString &name) {
    m_channelId = id;
    m_chosenChannelName = name;
    Q_EMIT changed();
}

WebhookDraft WebhookFormModel::draft() const {
    // Blank optional text becomes "no value" instead of an empty string: "  " gives none, and " ci
    // " gives "ci".
    const auto givenOrNone = [](const QString &text) {
        return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text.trimmed());
    };
    return WebhookDraft{m_spaceId, m_name.trimmed(), m_channelId, givenOrNone(m_description), m_emoji, givenOrNone(m_iconUrl),
                        m_requireSignature};
}

WebhookChanges WebhookFormModel::changes() const {
    WebhookChanges changes;
    changes.webhookId = m_webhookId;
    changes.spaceId = m_spaceId;
    changes.name = m_name.trimmed();
    changes.channelId = m_channelId;
    changes.description = m_description.trimmed();
    // An unset value and an empty one both count as "had none". With an address stored and the
    // field now blank, empty text is sent; with none stored and the field blank, neither branch
    // below runs and iconUrl keeps its default. The emoji follows the same scheme.
    const bool hadIconUrl = m_original && !m_original->iconUrl.value_or(QString()).isEmpty();
    const bool hadEmoji = m_original && !m_original->iconEmoji.value_or(QString()).isEmpty();
    if (!m_iconUrl.trimmed().isEmpty()) changes.iconUrl = m_iconUrl.trimmed();
    else if (hadIconUrl) changes.iconUrl = QString();
    if (m_emoji) changes.iconEmoji = *m_emoji;
    else if (hadEmoji) changes.iconEmoji = QString();
    return changes;
}

void WebhookFormModel::submit() { spawn(submitNow(), "WebhookFormModel.submit"); }

QCoro::Task<> WebhookFormModel::submitNow() {
    // canSubmit() is checked here as well, so a call that does not come from an enabled button
    // still cannot send a form without a name or channel.
    if (m_submitting || !m_webhooks || !canSubmit()) co_return;
    QPointer<WebhookFormModel> self(this);
    m_submitting = true;
    m_formError.clear();
    Q_EMIT changed();
    if (!m_original) {
        const WebhookDraft request = draft();
        // Request and channel name are taken before the wait, so that created() reports the
        // channel as it was at submission even if the user picks another one meanwhile.
        const QString shownChannel = channelName();
        const std::optional<WebhookCreationResult> created = co_await m_webhooks->createWebhook(request);
        if (!self) co_return;
        // Must be cleared before changed() is emitted, since canSubmit() reads it; otherwise the
        // form would stay locked after a failure.
        m_submitting = false;
        if (!created) {
            m_formError = m_webhooks && m_webhooks->error() ? *m_webhooks->error() : QStringLiteral("Не удалось создать webhook");
            Q_EMIT changed();
            co_return;
        }
        Q_EMIT changed();
        // The local result hides the signal of the same name, hence the explicit this. The
        // one-time values live in that local and go no further than the signal.
        Q_EMIT this->created(created->webhook.name, created->webhookUrl, created->signingSecret, created->webhook.id, shownChannel,
                             created->webhook.requireSignature);
        co_return;
    }
    // The temporary made by changes() lives until the whole awaited expression is finished, so it
    // stays valid during the request.
    const bool saved = co_await m_webhooks->updateWebhook(changes());
    if (!self) co_return;
    m_submitting = false;
    if (!saved)
        m_formError = m_webhooks && m_webhooks->error() ? *m_webhooks->error() : QStringLiteral("Не удалось обновить webhook");
    Q_EMIT changed();
    // Sent last, after the submitting flag is cleared, and no member is used afterwards, so a
    // receiver may close the form.
    if (saved) Q_EMIT updated();
}

} // namespace vintorra
