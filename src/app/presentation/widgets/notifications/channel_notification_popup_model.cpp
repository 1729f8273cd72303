/*
 * Loads a conversation's notification settings into pairs of loaded and edited values, and on
 * done() sends the differences to the provider. Setting the ids does not load anything, so they
 * must be in place before startLoad(). m_loading starts out true, which keeps done() from sending
 * anything until a load has finished. The requests run one after another: level, mentions, then
 * mute.
 */
#include "presentation/widgets/notifications/channel_notification_popup_model.h"


#include "core/utils/task.h"
#include "presentation/providers/notifications/notification_provider.h"
#include "presentation/utils/mute_durations.h"
#include "presentation/utils/registered.h"

#include <QVariantMap>

namespace vintorra {

ChannelNotificationPopupModel::ChannelNotificationPopupModel(QObject *parent)
    : QObject(parent), m_provider(registeredOrNull<NotificationProvider>()) {}

void ChannelNotificationPopupModel::setConversationId(const QString &id) {
    if (id == m_conversationId) return;
    m_conversationId = id;
    Q_EMIT loadedChanged();
}

void ChannelNotificationPopupModel::setSelectedLevel(int level) {
    // The range is checked before the cast, so just 0, 1 and 2 reach the enum; -1 and 7 both
    // become nullopt, which means following the space.
    const std::optional<NotificationLevel> chosen =
        level < 0 || level > 2 ? std::nullopt : std::optional<NotificationLevel>(static_cast<NotificationLevel>(level));
    if (chosen == m_selectedLevel) return;
    m_selectedLevel = chosen;
    Q_EMIT editChanged();
}

QString ChannelNotificationPopupModel::levelLabel(NotificationLevel level) {
    switch (level) {
    case NotificationLevel::mentionsOnly: return QStringLiteral("Только упоминания");
    case NotificationLevel::nothing: return QStringLiteral("Ничего");
    case NotificationLevel::allMessages: break;
    }
    return QStringLiteral("Все сообщения");
}

QString ChannelNotificationPopupModel::spaceLevelText() const { return QStringLiteral("Сейчас: ") + levelLabel(m_effectiveLevel); }

QVariantList ChannelNotificationPopupModel::muteDurations() { return mutedurations::options(); }

void ChannelNotificationPopupModel::chooseMuteSeconds(int seconds) {
    m_muteSeconds = seconds;
    // Set even when the seconds equal the current value, because the act of choosing is what lets
    // done() renew an existing mute.
    m_durationChosen = true;
    Q_EMIT editChanged();
}

QCoro::Task<> ChannelNotificationPopupModel::load() {
    if (!m_provider) co_return;
    QPointer<ChannelNotificationPopupModel> self(this);
    const auto settings = co_await m_provider->getSettingsFor(m_conversationId, m_spaceId);
    // Both objects can disappear during the wait; each QPointer turns null when its object is
    // destroyed.
    if (!self || !m_provider) co_return;
    const auto mute = m_provider->getMuteState(m_conversationId);
    m_effectiveLevel = settings ? settings->level : NotificationLevel::allMessages;
    m_loadedLevel = settings ? settings->conversationLevel : std::nullopt;
    m_selectedLevel = m_loadedLevel;
    m_loadedMuted = mute.has_value();
    m_muteSelected = m_loadedMuted;
    // An active mute's own flag takes precedence over the stored setting. The value is negated
    // because the switch shows the opposite: a mute that suppresses mentions gives false, and with
    // neither a mute nor settings the result is true.
    m_loadedMentionsAlwaysNotify = !(mute ? mute->suppressMentionsWhenMuted
                                          : settings && settings->suppressMentionsWhenMuted);
    m_mentionsAlwaysNotify = m_loadedMentionsAlwaysNotify;
    m_loading = false;
    Q_EMIT loadedChanged();
    Q_EMIT editChanged();
}

void ChannelNotificationPopupModel::startLoad() { spawn(load(), "ChannelNotificationPopupModel.load"); }

QCoro::Task<> ChannelNotificationPopupModel::done() {
    if (m_saving || m_loading || !m_provider) co_return;
    QPointer<ChannelNotificationPopupModel> self(this);
    QPointer<NotificationProvider> provider = m_provider;
    // The ids are copied because the properties can change between the awaits; the copies keep
    // every request on the conversation that was confirmed.
    const QString conversationId = m_conversationId;
    const QString spaceId = m_spaceId;
    m_saving = true;
    Q_EMIT savingChanged();
    // Following the space again is sent as "all messages": the service keeps no way to clear a level.
    if (m_selectedLevel != m_loadedLevel) {
        const std::optional<NotificationLevel> level = m_selectedLevel.value_or(NotificationLevel::allMessages);
        const std::optional<bool> untouched;
        const bool changed = co_await provider->updateSettings(conversationId, spaceId, level, untouched);
        Q_UNUSED(changed);
        if (!self || !provider) co_return;
    }
    // Computed outside the condition because the mute request below carries it too, even when the
    // mentions switch was not touched.
    const bool suppress = !m_mentionsAlwaysNotify;
    if (m_mentionsAlwaysNotify != m_loadedMentionsAlwaysNotify) {
        const std::optional<NotificationLevel> untouched;
        const std::optional<bool> override(suppress);
        const bool changed = co_await provider->updateSettings(conversationId, spaceId, untouched, override);
        Q_UNUSED(changed);
        if (!self || !provider) co_return;
    }
    // A new mute sends m_muteSeconds, which is still 0 if no duration was chosen. An existing mute
    // left on sends nothing unless a duration was chosen, and one switched off goes to the unmute
    // branch.
    if (m_muteSelected && (!m_loadedMuted || m_durationChosen)) {
        const bool changed = co_await provider->muteConversation(conversationId, m_muteSeconds, suppress);
        Q_UNUSED(changed);
    } else if (!m_muteSelected && m_loadedMuted) {
        const bool changed = co_await provider->unmuteConversation(conversationId);
        Q_UNUSED(changed);
    }
    if (!self) co_return;
    m_saving = false;
    Q_EMIT savingChanged();
    Q_EMIT closeRequested();
}

void ChannelNotificationPopupModel::startDone() { spawn(done(), "ChannelNotificationPopupModel.done"); }

} // namespace vintorra
