/*
 * Holds the editable state of one bot and turns it into either a draft for a new bot or a set of
 * changes for an existing one. Which path runs depends on m_original, the snapshot that setBotId
 * takes: without it the form creates, with it the change checks compare the current fields against
 * it. The botform functions judge raw text and return an empty string when it is acceptable;
 * submitNow asks them again before sending. Results come back through signals, and changed makes
 * bound properties be read again.
 */
#include "presentation/widgets/integration/bot_form_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/utils/bot_texts.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>

namespace vintorra {

namespace {

// Gives a borrowed pointer to the registered instance, or null when none is registered. The model
// can therefore be built without its providers, and the methods test the pointers before use.
template <typename T>
T *botFormHolder() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

// modeIndex searches this table and setModeIndex indexes into it, which keeps the two inverse to
// each other. Reordering it changes the numbers the page exchanges with the model.
constexpr std::array<BotEventDeliveryMode, 3> kModeSegments{BotEventDeliveryMode::poll, BotEventDeliveryMode::webhook,
                                                           BotEventDeliveryMode::none};

// Text made only of spaces counts as not given, so "  " becomes nullopt and " Bot " becomes "Bot".
std::optional<QString> givenOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

namespace botform {

QString nameError(const QString &name) {
    // First and last characters must be a letter or digit, and hyphens may only stand between
    // them: "my-bot" and "a--b" match, "-bot" and "bot-" do not. The optional group lets a single
    // character such as "a" pass.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$"));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Системное имя обязательно");
    if (trimmed.size() > 32) return QStringLiteral("Максимум 32 символа");
    if (!pattern.match(trimmed).hasMatch()) return QStringLiteral("Только строчные буквы, цифры и дефисы");
    return {};
}

// The avatar is optional, so blank text is no error. Otherwise an absolute http or https URL with
// a host is needed; a bare "example/a.png" has no scheme and is refused.
QString avatarUrlError(const QString &url) {
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) return {};
    const QUrl parsed(trimmed, QUrl::StrictMode);
    const bool web = parsed.scheme() == QLatin1StringView("http") || parsed.scheme() == QLatin1StringView("https");
    if (!parsed.isValid() || parsed.host().trimmed().isEmpty() || !web) return QStringLiteral("Введите корректный URL");
    return {};
}

// The URL matters only in webhook mode, so text left over from that mode cannot block a submit in
// another one. Stricter than the avatar check: blank text, plain http and a fragment are all
// refused.
QString webhookUrlError(BotEventDeliveryMode mode, const QString &url) {
    if (mode != BotEventDeliveryMode::webhook) return {};
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (url.trimmed().isEmpty() || !parsed.isValid() || parsed.scheme() != QLatin1StringView("https") ||
        parsed.host().trimmed().isEmpty() || parsed.hasFragment())
        return QStringLiteral("Введите HTTPS URL webhook");
    return {};
}

// Works on its own copy of the list. A type switched off and on again moves to the end: [A, B]
// becomes [B], then [B, A].
QList<OutgoingWebhookEventType> toggled(QList<OutgoingWebhookEventType> selected, OutgoingWebhookEventType type) {
    if (selected.contains(type)) selected.removeAll(type);
    else selected.append(type);
    return selected;
}

} // namespace botform

BotFormModel::BotFormModel(QObject *parent)
    : BotFormModel(botFormHolder<IntegrationBotsProvider>(), botFormHolder<ConversationsProvider>(), parent) {}

BotFormModel::BotFormModel(IntegrationBotsProvider *bots, ConversationsProvider *conversations, QObject *parent)
    : QObject(parent), m_bots(bots), m_conversations(conversations) {
    // textChannels is computed from the provider on each read, so a list change has to be
    // announced through this model's own signal.
    if (m_conversations) connect(m_conversations, &ConversationsProvider::listsChanged, this, &BotFormModel::changed);
}

void BotFormModel::setSpaceId(const QString &spaceId) {
    if (m_spaceId == spaceId) return;
    m_spaceId = spaceId;
    Q_EMIT changed();
}

// The bot is looked up once, when the id changes; setting the same id again returns early and
// keeps unsaved edits. When no bot is found, the fields keep their current values.
void BotFormModel::setBotId(const QString &botId) {
    if (m_botId == botId) return;
    m_botId = botId;
    m_original = m_bots ? m_bots->botById(botId) : std::nullopt;
    if (m_original) {
        m_name = m_original->name;
        m_displayName = m_original->displayName.value_or(QString());
        m_description = m_original->description;
        m_avatarUrl = m_original->avatarUrl.value_or(QString());
        m_webhookUrl = m_original->webhookUrl.value_or(QString());
        m_mode = m_original->eventDeliveryMode;
        m_eventTypes = m_original->eventTypes;
        m_channelIds = m_original->channelIds;
    }
    Q_EMIT changed();
}

// The iterator distance is the segment number: webhook gives 1, none gives 2.
int BotFormModel::modeIndex() const {
    return static_cast<int>(std::find(kModeSegments.begin(), kModeSegments.end(), m_mode) - kModeSegments.begin());
}

QVariantList BotFormModel::eventTypeOptions() {
    QVariantList out;
    for (const auto type : eventtypes::selectableValues())
        out.append(QVariantMap{{"value", static_cast<int>(type)},
                               {"label", eventtypes::label(type)},
                               {"description", eventtypes::description(type)}});
    return out;
}

QVariantList BotFormModel::selectedEventTypes() const {
    QVariantList out;
    for (const auto type : m_eventTypes) out.append(static_cast<int>(type));
    return out;
}

QString BotFormModel::modeExplanation() const {
    switch (m_mode) {
    case BotEventDeliveryMode::webhook: return QStringLiteral("Quorvalin будет отправлять события на HTTPS endpoint бота.");
    case BotEventDeliveryMode::poll: return QStringLiteral("Бот сам забирает события через API. Публичный HTTPS URL не нужен.");
    case BotEventDeliveryMode::none: break;
    }
    return QStringLiteral("Бот сможет отправлять сообщения через API, но не будет получать события.");
}

// Without a snapshot, as in a create, these four checks report a change.
bool BotFormModel::deliveryModeChanged() const { return !m_original || m_mode != m_original->eventDeliveryMode; }
// Lists compare element by element, so the same types in another order count as a change.
bool BotFormModel::eventTypesChanged() const { return !m_original || m_eventTypes != m_original->eventTypes; }
bool BotFormModel::channelIdsChanged() const { return !m_original || m_channelIds != m_original->channelIds; }
bool BotFormModel::webhookUrlChanged() const {
    // Only the typed side is trimmed, and a stored bot without a URL compares as empty text.
    // Spaces typed around an unchanged URL are therefore no change.
    return !m_original || m_webhookUrl.trimmed() != m_original->webhookUrl.value_or(QString());
}

// An empty selection blocks the submit only if it would actually be sent. A poll bot stored
// without event types can be saved untouched, but switching it to webhook makes a selection
// necessary.
bool BotFormModel::requiresEventTypeSelection() const {
    if (m_mode == BotEventDeliveryMode::none || !m_eventTypes.isEmpty()) return false;
    return !m_original || deliveryModeChanged() || eventTypesChanged();
}

// The counterpart of requiresEventTypeSelection: when events are delivered and none is selected,
// exactly one of the two is true. Here the stored empty list is left as it is.
bool BotFormModel::preservesExistingEventTypes() const {
    return m_original && m_mode != BotEventDeliveryMode::none && m_eventTypes.isEmpty() && !deliveryModeChanged() &&
           !eventTypesChanged();
}

// A new bot, or one stored with mode none, may get a default event type. A bot that already
// delivers with an empty list may not, so its list is not filled in without the user choosing.
bool BotFormModel::canDefaultEventTypesAfterModeChange() const {
    if (!m_original || m_original->eventDeliveryMode == BotEventDeliveryMode::none) return true;
    return !m_original->eventTypes.isEmpty();
}

QString BotFormModel::channelsLine() const {
    return m_channelIds.isEmpty() ? QStringLiteral("Пустой список = все текстовые каналы пространства")
                                  : QStringLiteral("%1 выбрано").arg(m_channelIds.size());
}

QString BotFormModel::channelPickerText() const {
    return m_channelIds.isEmpty() ? QStringLiteral("Все каналы пространства")
                                  : QStringLiteral("%1 %2").arg(m_channelIds.size()).arg(bottexts::channelsWord(m_channelIds.size()));
}

QVariantList BotFormModel::textChannels() const {
    QList<Conversation> channels;
    if (m_conversations)
        for (const Conversation &c : m_conversations->conversations())
            if (c.spaceId == m_spaceId && !c.isVoice()) channels.append(c);
    // Plain character-code order: upper case before lower case.
    std::sort(channels.begin(), channels.end(), [](const Conversation &a, const Conversation &b) { return a.name < b.name; });
    QVariantList out;
    for (const Conversation &c : channels) out.append(QVariantMap{{"id", c.id}, {"name", c.name}, {"isPublic", c.isPublic}});
    return out;
}

void BotFormModel::setModeIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kModeSegments.size())) return;
    m_mode = kModeSegments.at(static_cast<size_t>(index));
    // Fills in one event type so that leaving mode none with an empty selection does not block the
    // form. Going to none keeps m_eventTypes, so the earlier selection is back when the user
    // returns; draft and changes leave it out instead.
    if (m_mode != BotEventDeliveryMode::none && m_eventTypes.isEmpty() && canDefaultEventTypesAfterModeChange())
        m_eventTypes = {OutgoingWebhookEventType::messageCreated};
    Q_EMIT changed();
}

void BotFormModel::toggleEventType(int type) {
    // Checks the range before the cast to the enum. memberLeft is the upper bound, so a type
    // numbered above it would be ignored.
    if (type < 0 || type > static_cast<int>(OutgoingWebhookEventType::memberLeft)) return;
    m_eventTypes = botform::toggled(m_eventTypes, static_cast<OutgoingWebhookEventType>(type));
    Q_EMIT changed();
}

bool BotFormModel::isEventTypeSelected(int type) const {
    return m_eventTypes.contains(static_cast<OutgoingWebhookEventType>(type));
}

void BotFormModel::setChannelIds(const QStringList &ids) {
    m_channelIds = ids;
    Q_EMIT changed();
}

// Mode none sends empty event and channel lists even if the form still holds some, and a webhook
// URL goes along only in webhook mode. Blank optional texts become nullopt.
BotDraft BotFormModel::draft() const {
    const bool none = m_mode == BotEventDeliveryMode::none;
    return BotDraft{m_spaceId,
                    m_name.trimmed(),
                    givenOrNone(m_displayName),
                    givenOrNone(m_description),
                    givenOrNone(m_avatarUrl),
                    m_mode,
                    none ? QList<OutgoingWebhookEventType>() : m_eventTypes,
                    none ? QStringList() : m_channelIds,
                    m_mode == BotEventDeliveryMode::webhook ? std::optional<QString>(m_webhookUrl.trimmed()) : std::nullopt};
}

BotChanges BotFormModel::changes() const {
    // The texts are sent on every update, blank ones included; the four delivery settings start as
    // nullopt and are filled only when they apply.
    BotChanges c{m_botId, m_spaceId, m_name.trimmed(), m_displayName.trimmed(), m_description.trimmed(), m_avatarUrl.trimmed(),
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const bool modeChanged = deliveryModeChanged();
    const bool none = m_mode == BotEventDeliveryMode::none;
    if (modeChanged) c.eventDeliveryMode = m_mode;
    // A mode change sends the dependent settings too, even if they are equal to the stored ones.
    // From webhook to none this gives the mode and two empty lists, without a URL; editing only
    // the URL of a webhook bot sets only webhookUrl.
    if (eventTypesChanged() || modeChanged) c.eventTypes = none ? QList<OutgoingWebhookEventType>() : m_eventTypes;
    if (channelIdsChanged() || modeChanged) c.channelIds = none ? QStringList() : m_channelIds;
    if (m_mode == BotEventDeliveryMode::webhook && (webhookUrlChanged() || modeChanged)) c.webhookUrl = m_webhookUrl.trimmed();
    return c;
}

void BotFormModel::submit() { spawn(submitNow(), "BotFormModel.submit"); }

QCoro::Task<> BotFormModel::submitNow() {
    // m_submitting stays true across the await, so a second tap cannot start a second request.
    if (m_submitting || !m_bots) co_return;
    // Leaves without a form error, because these messages are already exposed as properties of
    // their own.
    if (!nameError().isEmpty() || !avatarUrlError().isEmpty() || !webhookUrlError().isEmpty()) co_return;
    if (requiresEventTypeSelection()) {
        m_formError = QStringLiteral("Выберите хотя бы одно событие");
        Q_EMIT changed();
        co_return;
    }
    // The model may be destroyed while the request runs. This local guard lives in the coroutine,
    // so it must be tested after each co_await before a member is touched.
    QPointer<BotFormModel> self(this);
    m_submitting = true;
    m_formError.clear();
    Q_EMIT changed();
    if (!m_original) {
        const BotDraft request = draft();
        const std::optional<BotCreationResult> created = co_await m_bots->createBot(request);
        if (!self) co_return;
        m_submitting = false;
        if (!created) {
            // m_bots is tested again because the provider may have gone during the await; the
            // fixed text covers that and a missing error.
            m_formError = m_bots && m_bots->error() ? *m_bots->error() : QStringLiteral("Не удалось создать бота");
            Q_EMIT changed();
            co_return;
        }
        Q_EMIT changed();
        // The local optional named created hides the signal, hence this->. A bot without a signing
        // secret passes empty text for it.
        Q_EMIT this->created(created->bot.resolvedDisplayName(), created->token, created->webhookSigningSecret.value_or(QString()),
                             botdelivery::wireValue(created->bot.eventDeliveryMode));
        co_return;
    }
    const BotChanges request = changes();
    const std::optional<BotAccount> updated = co_await m_bots->updateBot(request);
    if (!self) co_return;
    m_submitting = false;
    if (!updated) m_formError = m_bots && m_bots->error() ? *m_bots->error() : QStringLiteral("Не удалось обновить бота");
    Q_EMIT changed();
    if (updated) Q_EMIT this->updated();
}

} // namespace vintorra
