/*
 * Computes the number on the application icon in two separate steps. Read events and activity
 * frames only schedule a reload through the activity provider; the count is computed when
 * `SpaceActivityUpdatedEvent`, a mute or settings event, or activation of the application arrives.
 * It is summed afresh from the summaries and the notification provider's caches, so no running
 * total has to be kept in balance. The one state held here is the enabled flag, which starts as on
 * and is replaced once the stored preference has been read.
 */
#include "presentation/providers/notifications/badge_coordinator.h"

#include "domain/events/conversation_events.h"
#include "domain/events/notification_events.h"
#include "domain/events/space_events.h"
#include "domain/repositories/storage_repository.h"
#include "platform/app_badge_service.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/notifications/notification_provider.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

namespace vintorra {

namespace {

bool isSpaceActivityFrame(const QString &type) {
    return type == QLatin1StringView("conversation.unread_counts.updated") ||
           type == QLatin1StringView("message.new") || type == QLatin1StringView("conversation.read") ||
           type == QLatin1StringView("voice.presence_updated");
}

} // namespace

BadgeCoordinator::BadgeCoordinator(CrossSpaceActivityProvider &activity, AppBadgeService &badge, EventBus &bus,
                                   NotificationProvider &notifications, StorageRepository &storage, QObject *parent)
    : QObject(parent), m_activity(activity), m_badge(badge), m_notifications(notifications), m_storage(storage) {
    const auto refresh = [this](const auto &) { m_activity.scheduleRefresh(); };
    m_messageRead = bus.on<MessageReadEvent>(this, refresh);
    m_mentionRead = bus.on<MentionReadEvent>(this, refresh);
    m_attentionSeen = bus.on<AttentionSeenEvent>(this, refresh);
    const auto recalculate = [this](const auto &) { recalculateAppBadge(); };
    m_activityUpdated = bus.on<SpaceActivityUpdatedEvent>(this, recalculate);
    m_muteUpdated = bus.on<MuteUpdatedEvent>(this, recalculate);
    m_settingsUpdated = bus.on<NotificationSettingsUpdatedEvent>(this, recalculate);
    // The cast gives null when the process runs without a GUI application object; the activation
    // trigger is then left out.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) recalculateAppBadge();
        });
    }
}

BadgeCoordinator::~BadgeCoordinator() = default;

QCoro::Task<> BadgeCoordinator::loadBadgePreference() {
    QPointer<BadgeCoordinator> self(this);
    const std::optional<QString> stored = co_await m_storage.read(QString::fromLatin1(kBadgeEnabledKey));
    if (!self) co_return;
    // An empty optional differs from any string, so a user who never stored a preference gets the
    // badge.
    m_badgeEnabled = stored != QStringLiteral("false");
    m_badge.applyEnabled(m_badgeEnabled);
    qDebug().noquote() << "BadgeCoordinator: badge enabled=" + QString::fromLatin1(m_badgeEnabled ? "true" : "false");
}

// A space with 3 unread and 1 waiting item adds 4; a muted one with 10 unread adds 0. A space's
// own level wins over the global one even when it is looser, and with neither loaded the space
// counts in full.
qint64 BadgeCoordinator::countedActivity() const {
    const auto &global = m_notifications.globalSettings();
    qint64 total = 0;
    for (const SpaceActivitySummary &summary : m_activity.summaries()) {
        if (m_notifications.isMuted(summary.spaceId)) continue;
        const auto own = m_notifications.getCachedSettings(NotificationProvider::settingsCacheKey(summary.spaceId));
        const NotificationLevel level =
            own ? own->level : (global ? global->level : NotificationLevel::allMessages);
        if (level == NotificationLevel::nothing) continue;
        // Unread messages and what waits for the user's attention; mentions are among the unread.
        total += summary.unreadCount + summary.attentionCount;
    }
    return total;
}

void BadgeCoordinator::recalculateAppBadge() {
    if (!m_badgeEnabled) {
        m_badge.clear();
        return;
    }
    m_badge.setCount(countedActivity());
}

void BadgeCoordinator::reset() { m_badge.clear(); }

QCoro::Task<> BadgeCoordinator::resetForSignOut() {
    reset();
    co_return;
}

void BadgeCoordinator::handleServerFrame(const QJsonObject &frame) {
    if (!isSpaceActivityFrame(frame.value(QLatin1StringView("type")).toString())) return;
    const QJsonValue spaceId = frame.value(QLatin1StringView("payload")).toObject().value(QLatin1StringView("space_id"));
    // The id is only checked for presence: the reload is asked for without it. A missing payload
    // reads as an empty object and ends here too.
    if (!spaceId.isString() || spaceId.toString().isEmpty()) return;
    m_activity.scheduleRefresh();
}

} // namespace vintorra
