#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"

#include <QJsonObject>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AppBadgeService;
class CrossSpaceActivityProvider;
class NotificationProvider;
class StorageRepository;

// Keeps the count on the application's icon in step with the activity of the user's spaces,
// leaving out the spaces the user does not want to hear from: a muted space, and a space whose
// level (its own, else the global one) is "nothing". Activity frames ask the activity holder for
// a reload; a finished reload, a mute or settings change and the application coming to the front
// recompute the count.
class BadgeCoordinator : public QObject, public SessionScoped {
    Q_OBJECT
public:
    static constexpr const char *kBadgeEnabledKey = "app_badge_enabled";

    BadgeCoordinator(CrossSpaceActivityProvider &activity, AppBadgeService &badge, EventBus &bus,
                     NotificationProvider &notifications, StorageRepository &storage, QObject *parent = nullptr);
    ~BadgeCoordinator() override;

    // Reads the user's preference: only the stored text "false" turns the badge off.
    QCoro::Task<> loadBadgePreference();
    void recalculateAppBadge();
    // Clears the badge; the next user's activity brings it back.
    void reset();
    QCoro::Task<> resetForSignOut() override;

    // A frame of the service's event stream: activity in a space ("message.new",
    // "conversation.read", "conversation.unread_counts.updated", "voice.presence_updated" with a
    // "space_id") asks for a reload of the spaces' activity.
    void handleServerFrame(const QJsonObject &frame);

    bool badgeEnabled() const { return m_badgeEnabled; }
    // The count the badge shows now, from the activity summaries and the notification caches.
    qint64 countedActivity() const;

private:
    CrossSpaceActivityProvider &m_activity;
    AppBadgeService &m_badge;
    NotificationProvider &m_notifications;
    StorageRepository &m_storage;
    bool m_badgeEnabled = true;
    Subscription m_activityUpdated;
    Subscription m_muteUpdated;
    Subscription m_settingsUpdated;
    Subscription m_messageRead;
    Subscription m_mentionRead;
    Subscription m_attentionSeen;
};

} // namespace vintorra
