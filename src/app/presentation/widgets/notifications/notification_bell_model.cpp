/*
 * Answers the bell's mute state and tooltips by asking the notification provider on each read, so
 * stateChanged is merely a prompt to read again. The ids come from the setters or, while a
 * selection is followed, from ConversationsProvider, and the setters are then ignored. Replacing
 * either source drops its old connections first.
 */
#include "presentation/widgets/notifications/notification_bell_model.h"

#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/notifications/notification_provider.h"
#include "presentation/utils/registered.h"
#include "presentation/widgets/notifications/mute_texts.h"

namespace vintorra {

NotificationBellModel::NotificationBellModel(QObject *parent) : QObject(parent) {
    setProvider(registeredOrNull<NotificationProvider>());
}

void NotificationBellModel::setProvider(NotificationProvider *provider) {
    // Without this, a replaced provider would go on triggering stateChanged here.
    disconnect(m_connection);
    m_provider = provider;
    if (m_provider) m_connection = connect(m_provider, &NotificationProvider::changed, this, &NotificationBellModel::stateChanged);
    Q_EMIT stateChanged();
}

void NotificationBellModel::setConversationId(const QString &id) {
    if (followsSelection() || id == m_conversationId) return;
    m_conversationId = id;
    Q_EMIT stateChanged();
}

void NotificationBellModel::setSpaceId(const QString &id) {
    if (followsSelection() || id == m_spaceId) return;
    m_spaceId = id;
    Q_EMIT stateChanged();
}

void NotificationBellModel::setFollowsSelection(bool follows) {
    // followsSelection() is derived from m_selection, so if no ConversationsProvider was
    // registered it remains false and a later request to follow tries again.
    if (follows == followsSelection()) return;
    for (const auto &c : std::as_const(m_selectionConnections)) disconnect(c);
    m_selectionConnections.clear();
    m_selection = follows ? registeredOrNull<ConversationsProvider>() : nullptr;
    if (m_selection) {
        const auto follow = [this] {
            if (!m_selection) return;
            m_conversationId = m_selection->selectedConversationId();
            m_spaceId = m_selection->currentSpaceIdText();
            Q_EMIT stateChanged();
        };
        m_selectionConnections.append(
            connect(m_selection, &ConversationsProvider::selectedConversationChanged, this, follow));
        m_selectionConnections.append(connect(m_selection, &ConversationsProvider::currentSpaceChanged, this, follow));
        // The signals report later changes only, so the current selection is copied in once by
        // hand.
        follow();
    }
    Q_EMIT stateChanged();
}

bool NotificationBellModel::muted() const {
    return m_provider && !m_conversationId.isEmpty() && m_provider->isMuted(m_conversationId);
}

QString NotificationBellModel::tooltip() const {
    if (!muted()) return QStringLiteral("Notification settings");
    // The early return above also covers a null m_provider, so it has to come before this
    // dereference.
    return mutetexts::bellTooltip(m_provider->getMuteState(m_conversationId)->until);
}

QString NotificationBellModel::indicatorTooltip() const {
    if (!muted()) return {};
    return mutetexts::indicatorTooltip(m_provider->getMuteState(m_conversationId)->until);
}

void NotificationBellModel::press() {
    if (!m_provider || m_conversationId.isEmpty()) return;
    // No local state is flipped: muted() reads the provider, whose changed signal is forwarded as
    // stateChanged.
    if (muted()) m_provider->startUnmuteConversation(m_conversationId);
    else Q_EMIT popupRequested();
}

} // namespace vintorra
