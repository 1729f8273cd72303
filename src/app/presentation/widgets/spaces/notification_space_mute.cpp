/*
 * Passes mute questions and requests on to the registered NotificationProvider, and relays its
 * change signal to whoever watches this object. While there is no provider, no space counts as
 * muted and requests do nothing.
 */
#include "presentation/widgets/spaces/notification_space_mute.h"

#include "presentation/providers/notifications/notification_provider.h"
#include "presentation/utils/registered.h"

namespace vintorra {

NotificationSpaceMute::NotificationSpaceMute(QObject *parent)
    : SpaceMuteState(parent), m_provider(registeredOrNull<NotificationProvider>()) {
    if (m_provider) connect(m_provider, &NotificationProvider::changed, this, &SpaceMuteState::changed);
}

bool NotificationSpaceMute::isMuted(const QString &spaceId) const { return m_provider && m_provider->isMuted(spaceId); }

std::optional<QDateTime> NotificationSpaceMute::mutedUntil(const QString &spaceId) const {
    if (!m_provider) return std::nullopt;
    // No mute and a mute whose `until` is unset both give nullopt, so a caller needs isMuted to
    // tell them apart.
    const auto mute = m_provider->getMuteState(spaceId);
    return mute ? mute->until : std::nullopt;
}

void NotificationSpaceMute::muteSpace(const QString &spaceId, qint64 seconds) {
    if (m_provider) m_provider->startMuteSpace(spaceId, seconds);
}

void NotificationSpaceMute::unmuteSpace(const QString &spaceId) {
    if (m_provider) m_provider->startUnmuteSpace(spaceId);
}

} // namespace vintorra
