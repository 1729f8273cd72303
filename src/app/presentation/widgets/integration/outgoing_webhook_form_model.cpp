/*
 * Holds the state of the form that creates or edits an outgoing webhook, checks it and sends it.
 * `setWebhookId` decides the mode: a webhook found in the provider's list is copied into the
 * fields and kept as the original, and `submitNow` updates when there is an original and creates
 * when there is none. The trigger mode and its config variant are two fields that must agree, so
 * the methods that change the mode also adjust the config. `draft` and `changes` turn the fields
 * into requests, both taking the trigger from `sentTrigger`. The field errors are worked out from
 * the current text on each read, while the keyword and form errors are stored.
 */
#include "presentation/widgets/integration/outgoing_webhook_form_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "domain/use_cases/integration/outgoing/outgoing_webhook_validators.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/utils/bot_texts.h"
#include "presentation/widgets/integration/bot_form_model.h"
#include "presentation/widgets/integration/webhook_form_model.h"

#include <QUrl>

namespace vintorra {

namespace {

// Turns "no refusal" into an empty string, which the form reads as a value that passes.
QString messageOf(const std::optional<ValidationException> &refusal) { return refusal ? refusal->message() : QString(); }

// The refusal text in `keywordRefusal` spells this number out, so the two have to change together.
constexpr int kMaxKeywords = 20;

} // namespace

namespace outgoingform {

QString nameError(const QString &name) { return messageOf(OutgoingWebhookValidators::validateName(name)); }
QString descriptionError(const QString &description) {
    return messageOf(OutgoingWebhookValidators::validateDescription(description));
}
QString urlError(const QString &url) {
    const QString refusal = messageOf(OutgoingWebhookValidators::validateUrl(url));
    if (!refusal.isEmpty()) return refusal;
    // A fragment never reaches the receiver; an address carrying one is a mistyped one.
    if (QUrl(url.trimmed()).hasFragment()) return QStringLiteral("Некорректный URL");
    return {};
}

// The first failing rule gives the message, and a full list comes before the rules on the word
// itself. Lengths are taken after trimming: " a " counts as 1 and is refused, "ab" passes. With
// "Deploy" in the list, "deploy" is a duplicate.
QString keywordRefusal(const QStringList &keywords, const QString &typed) {
    const QString keyword = typed.trimmed();
    if (keywords.size() >= kMaxKeywords) return QStringLiteral("Не более 20 ключевых слов");
    if (keyword.size() < 2) return QStringLiteral("Минимум 2 символа");
    if (keyword.size() > 100) return QStringLiteral("Максимум 100 символов");
    if (keywords.contains(keyword, Qt::CaseInsensitive)) return QStringLiteral("Это слово уже добавлено");
    return {};
}

int sliderStart(qint64 storedSize) { return storedSize >= 1 && storedSize <= 50 ? static_cast<int>(storedSize) : 10; }

} // namespace outgoingform

OutgoingWebhookFormModel::OutgoingWebhookFormModel(QObject *parent)
    : OutgoingWebhookFormModel(ServiceLocator::instance().find<IntegrationOutgoingWebhooksProvider>(),
                               ServiceLocator::instance().find<IntegrationBotsProvider>(),
                               ServiceLocator::instance().find<ConversationsProvider>(), parent) {}

OutgoingWebhookFormModel::OutgoingWebhookFormModel(IntegrationOutgoingWebhooksProvider *webhooks, IntegrationBotsProvider *bots,
                                                   ConversationsProvider *conversations, QObject *parent)
    : QObject(parent), m_webhooks(webhooks), m_bots(bots), m_conversations(conversations) {
    // Bots arrive after the form is shown, and passing the signal on lets the mention picker read
    // `bots` again.
    if (m_bots) connect(m_bots, &IntegrationStateProvider::changed, this, &OutgoingWebhookFormModel::changed);
}

void OutgoingWebhookFormModel::setSpaceId(const QString &spaceId) {
    m_spaceId = spaceId;
    // The mention picker offers the space's bots as they are now.
    if (m_bots && !spaceId.isEmpty()) m_bots->loadBots(spaceId);
    Q_EMIT changed();
}

void OutgoingWebhookFormModel::setWebhookId(const QString &webhookId) {
    m_webhookId = webhookId;
    // Dropped before the search, so an id that isn't listed leaves the form in create mode rather
    // than tied to the previous webhook.
    m_original.reset();
    if (m_webhooks)
        for (const OutgoingWebhook &webhook : m_webhooks->webhooks())
            if (webhook.id == webhookId) m_original = webhook;
    // Without a match the fields keep what they hold, which for a new form are the defaults from
    // the header.
    if (m_original) {
        m_name = m_original->name;
        m_description = m_original->description;
        m_url = m_original->url;
        m_active = m_original->isActive;
        m_eventTypes = m_original->eventTypes;
        m_channelIds = m_original->channelIds;
        m_trigger = m_original->trigger;
        m_triggerConfig = m_original->triggerConfig;
        m_includeContext = m_original->includeContext;
        // The slider covers 1 to 50, so a stored 25 is kept while 0 or 80 becomes 10.
        m_contextSize = outgoingform::sliderStart(m_original->contextSize);
    }
    Q_EMIT changed();
}

QVariantList OutgoingWebhookFormModel::eventTypeOptions() { return BotFormModel::eventTypeOptions(); }

// The events go to QML as their enum numbers, the same numbers that `toggleEventType` and
// `isEventTypeSelected` take.
QVariantList OutgoingWebhookFormModel::selectedEventTypes() const {
    QVariantList out;
    for (const OutgoingWebhookEventType type : m_eventTypes) out.append(static_cast<int>(type));
    return out;
}

// One chosen event that takes a trigger is enough. With no events chosen the result is false.
bool OutgoingWebhookFormModel::supportsTrigger() const {
    return std::any_of(m_eventTypes.begin(), m_eventTypes.end(), eventtypes::triggerApplies);
}

// The list lives inside the config variant, so in another mode there is none and the result is
// empty.
QStringList OutgoingWebhookFormModel::keywords() const {
    const auto *config = std::get_if<TriggerConfigKeywords>(&m_triggerConfig);
    return config ? config->keywords : QStringList();
}

bool OutgoingWebhookFormModel::caseSensitive() const {
    const auto *config = std::get_if<TriggerConfigKeywords>(&m_triggerConfig);
    return config && config->caseSensitive;
}

void OutgoingWebhookFormModel::setCaseSensitive(bool caseSensitive) {
    auto *config = std::get_if<TriggerConfigKeywords>(&m_triggerConfig);
    // Only a keywords config has this switch. In another mode the value is dropped and no change
    // is announced.
    if (!config) return;
    config->caseSensitive = caseSensitive;
    Q_EMIT changed();
}

QString OutgoingWebhookFormModel::mentionBotId() const {
    const auto *config = std::get_if<TriggerConfigMention>(&m_triggerConfig);
    return config ? config->botId : QString();
}

QVariantList OutgoingWebhookFormModel::bots() const {
    QVariantList out;
    if (m_bots)
        for (const BotAccount &bot : m_bots->bots()) out.append(QVariantMap{{"id", bot.id}, {"name", bot.resolvedDisplayName()}});
    return out;
}

QString OutgoingWebhookFormModel::channelsLine() const {
    return m_channelIds.isEmpty() ? QStringLiteral("Сейчас отправляется из всех каналов пространства")
                                  : QStringLiteral("%1 выбрано").arg(m_channelIds.size());
}

QString OutgoingWebhookFormModel::channelPickerText() const {
    // The number and the noun are filled in separately because the Russian word for channels
    // changes its form with the count.
    return m_channelIds.isEmpty() ? QStringLiteral("Все каналы пространства")
                                  : QStringLiteral("%1 %2").arg(m_channelIds.size()).arg(bottexts::channelsWord(m_channelIds.size()));
}

QVariantList OutgoingWebhookFormModel::textChannels() const { return webhookform::textChannels(m_conversations, m_spaceId); }

void OutgoingWebhookFormModel::toggleEventType(int type) {
    // Numbers from QML are checked before the cast, so a value outside the range never enters the
    // list.
    if (type < 0 || type > static_cast<int>(OutgoingWebhookEventType::memberLeft)) return;
    m_eventTypes = botform::toggled(m_eventTypes, static_cast<OutgoingWebhookEventType>(type));
    // Without a message event the trigger has nothing to narrow: it goes back to all messages.
    if (!supportsTrigger() && m_trigger != TriggerMode::all) {
        m_trigger = TriggerMode::all;
        m_triggerConfig = TriggerConfigAll{};
    }
    Q_EMIT changed();
}

bool OutgoingWebhookFormModel::isEventTypeSelected(int type) const {
    return m_eventTypes.contains(static_cast<OutgoingWebhookEventType>(type));
}

void OutgoingWebhookFormModel::setTriggerIndex(int index) {
    // The segment index is cast straight to the mode, so the enum's order has to match the
    // segments: 0, 1, 2.
    if (index < 0 || index > static_cast<int>(TriggerMode::keywords)) return;
    m_trigger = static_cast<TriggerMode>(index);
    // Works out which mode the config now held belongs to, from the type inside the variant.
    const TriggerMode configMode = std::holds_alternative<TriggerConfigKeywords>(m_triggerConfig) ? TriggerMode::keywords
                                   : std::holds_alternative<TriggerConfigMention>(m_triggerConfig) ? TriggerMode::mention
                                                                                                    : TriggerMode::all;
    // Picking "keywords" again keeps the words already typed. Going from keywords to mention and
    // back starts with an empty list, since each real switch replaces the config.
    if (configMode != m_trigger) {
        if (m_trigger == TriggerMode::keywords) m_triggerConfig = TriggerConfigKeywords{};
        else if (m_trigger == TriggerMode::mention) m_triggerConfig = TriggerConfigMention{};
        else m_triggerConfig = TriggerConfigAll{};
    }
    // The message belongs to the keyword input as it was before the pick.
    m_keywordError.clear();
    Q_EMIT changed();
}

bool OutgoingWebhookFormModel::addKeyword(const QString &typed) {
    auto *config = std::get_if<TriggerConfigKeywords>(&m_triggerConfig);
    // Blank input is refused silently: the result is false, and `keywordError` is left as it was.
    if (!config || typed.trimmed().isEmpty()) return false;
    m_keywordError = outgoingform::keywordRefusal(config->keywords, typed);
    // The trimmed text is stored, the same form that was checked, so the duplicate check compares
    // like with like.
    if (m_keywordError.isEmpty()) config->keywords.append(typed.trimmed());
    Q_EMIT changed();
    return m_keywordError.isEmpty();
}

void OutgoingWebhookFormModel::removeKeyword(const QString &keyword) {
    auto *config = std::get_if<TriggerConfigKeywords>(&m_triggerConfig);
    if (!config) return;
    // The match is exact, letter case included, so the caller passes the word as `keywords` lists
    // it.
    config->keywords.removeAll(keyword);
    Q_EMIT changed();
}

void OutgoingWebhookFormModel::clearKeywordError() {
    if (m_keywordError.isEmpty()) return;
    m_keywordError.clear();
    Q_EMIT changed();
}

void OutgoingWebhookFormModel::setMentionBotId(const QString &botId) {
    // Keeps the mode and config in step: a bot set in another mode would put a mention config
    // under the wrong mode.
    if (m_trigger != TriggerMode::mention) return;
    m_triggerConfig = TriggerConfigMention{botId};
    Q_EMIT changed();
}

void OutgoingWebhookFormModel::setChannelIds(const QStringList &ids) {
    m_channelIds = ids;
    Q_EMIT changed();
}

// Both requests take the trigger from here, so a create and an update follow the same rule. Mode
// and config are returned as a pair and can't come from different states.
std::pair<TriggerMode, TriggerConfig> OutgoingWebhookFormModel::sentTrigger() const {
    if (!supportsTrigger()) return {TriggerMode::all, TriggerConfigAll{}};
    return {m_trigger, m_triggerConfig};
}

OutgoingWebhookDraft OutgoingWebhookFormModel::draft() const {
    const auto [trigger, config] = sentTrigger();
    // A blank description is left out of a create request. In `changes` it is sent as an empty
    // string instead, so clearing the field reaches the update.
    const QString description = m_description.trimmed();
    return OutgoingWebhookDraft{m_spaceId,    m_name.trimmed(), m_url.trimmed(),   description.isEmpty() ? std::nullopt : std::optional(description),
                                m_eventTypes, m_channelIds,     trigger,           config,
                                m_includeContext, m_contextSize};
}

// Carries every editable field whether or not it was altered, and unlike the draft it includes the
// activity switch.
OutgoingWebhookChanges OutgoingWebhookFormModel::changes() const {
    const auto [trigger, config] = sentTrigger();
    OutgoingWebhookChanges changes;
    changes.webhookId = m_webhookId;
    changes.spaceId = m_spaceId;
    changes.name = m_name.trimmed();
    changes.description = m_description.trimmed();
    changes.url = m_url.trimmed();
    changes.eventTypes = m_eventTypes;
    changes.channelIds = m_channelIds;
    changes.trigger = trigger;
    changes.triggerConfig = config;
    changes.includeContext = m_includeContext;
    changes.contextSize = m_contextSize;
    changes.isActive = m_active;
    return changes;
}

void OutgoingWebhookFormModel::submit() { spawn(submitNow(), "OutgoingWebhookFormModel.submit"); }

QCoro::Task<> OutgoingWebhookFormModel::submitNow() {
    if (!canSubmit() || !m_webhooks) co_return;
    // `canSubmit` doesn't cover the field checks, so they are repeated here. Nothing is emitted on
    // this path, as the field errors are already readable through their properties.
    if (!nameError().isEmpty() || !descriptionError().isEmpty() || !urlError().isEmpty()) co_return;
    QPointer<OutgoingWebhookFormModel> self(this);
    // Set before the first wait: `canSubmit` is false from here on, so a second press sends
    // nothing.
    m_submitting = true;
    m_formError.clear();
    Q_EMIT changed();
    if (!m_original) {
        const OutgoingWebhookDraft request = draft();
        // Taken before the wait, as the user could flip the switch while the request is running.
        // The request is a copy for the same reason.
        const bool startsActive = m_active;
        const std::optional<OutgoingWebhookCreationResult> created = co_await m_webhooks->createWebhook(request);
        if (!self) co_return;
        // The provider is held by a guarded pointer and may be gone after the wait, so it is
        // checked again before its error is read.
        if (!created) {
            m_submitting = false;
            m_formError = m_webhooks && m_webhooks->error() ? *m_webhooks->error() : QStringLiteral("Не удалось создать webhook");
            Q_EMIT changed();
            co_return;
        }
        // The create request carries no activity flag: a webhook created with the switch off is
        // switched off right after, before anything is delivered to it. A failure shows in the
        // holder's error; the one-time secret is shown either way.
        if (!startsActive && m_webhooks) {
            // Uses the space id from the request that was sent, not the field, which may have
            // changed since.
            co_await m_webhooks->toggleActive(created->webhook.id, false, request.spaceId);
            if (!self) co_return;
        }
        // Lowered only after the switch-off has ended too, so the form stays blocked through both
        // calls and is ready again when `created` is emitted.
        m_submitting = false;
        Q_EMIT changed();
        // `this->` is needed because the local result has the same name as the signal and hides
        // it.
        Q_EMIT this->created(created->webhook.name, created->signingSecret);
        co_return;
    }
    const std::optional<OutgoingWebhook> saved = co_await m_webhooks->updateWebhook(changes());
    // The model may have been destroyed during the wait, and then no member can be touched.
    if (!self) co_return;
    m_submitting = false;
    if (!saved)
        m_formError = m_webhooks && m_webhooks->error() ? *m_webhooks->error() : QStringLiteral("Не удалось обновить webhook");
    Q_EMIT changed();
    // Comes last, after the submitting flag is down and `changed` is out, so a handler that closes
    // the form sees its final state. On failure the form keeps its fields and shows `formError`.
    if (saved) Q_EMIT updated();
}

} // namespace vintorra
