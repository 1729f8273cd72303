#include "presentation/screens/calls/call_moderation_notices.h"

#include "core/di/service_locator.h"
#include "domain/events/call_events.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/services/snack_bar_service.h"

namespace vintorra {

namespace callnotices {

QString moderationNotice(const QString &action, bool aboutMe, const QString &moderatorName, const QString &targetName) {
    if (aboutMe) {
        if (action == QLatin1StringView("mute_audio")) return QStringLiteral("Модератор %1 заглушил ваш микрофон").arg(moderatorName);
        if (action == QLatin1StringView("mute_video")) return QStringLiteral("Модератор %1 выключил вашу камеру").arg(moderatorName);
        if (action == QLatin1StringView("mute_screen"))
            return QStringLiteral("Модератор %1 остановил демонстрацию экрана").arg(moderatorName);
        return {};
    }
    if (action != QLatin1StringView("kick")) return {};
    return (targetName.isEmpty() ? QStringLiteral("Участник") : targetName) + QStringLiteral(" удалён(а) из звонка");
}

QString removalText(const std::optional<QString> &moderatorName, const std::optional<QString> &reason) {
    const QString moderator = moderatorName && !moderatorName->isEmpty() ? *moderatorName : QStringLiteral("модератор");
    QString text = QStringLiteral("Модератор: ") + moderator;
    if (reason && !reason->isEmpty()) text += QStringLiteral("\nПричина: ") + *reason;
    return text;
}

} // namespace callnotices

namespace {
constexpr Millis moderationNoticeShown = 3s;
}

CallModerationNotices::CallModerationNotices(QObject *parent)
    : CallModerationNotices(ServiceLocator::instance().find<RtcProvider>(), ServiceLocator::instance().find<EventBus>(),
                            ServiceLocator::instance().find<SnackBarService>(), parent) {}

CallModerationNotices::CallModerationNotices(RtcProvider *provider, EventBus *bus, SnackBarService *notices, QObject *parent)
    : QObject(parent), m_provider(provider), m_notices(notices) {
    if (!bus) return;
    m_subscriptions.push_back(bus->on<ModerationAppliedEvent>(
        this, [this](const ModerationAppliedEvent &event) { onModerationApplied(event); }));
    m_subscriptions.push_back(bus->on<ParticipantKickedEvent>(
        this, [this](const ParticipantKickedEvent &event) { onParticipantKicked(event); }));
}

bool CallModerationNotices::isCurrentRoom(const QString &roomId) const {
    return m_provider && m_provider->state().roomId == roomId;
}

void CallModerationNotices::onModerationApplied(const ModerationAppliedEvent &event) {
    if (!isCurrentRoom(event.roomId)) return;
    const std::optional<User> me = m_provider->currentUser();
    QString targetName;
    for (const RtcParticipant &x : m_provider->participants())
        if (x.userId == event.targetUserId) {
            targetName = x.displayName();
            break;
        }
    const QString text = callnotices::moderationNotice(event.action, me && me->userId == event.targetUserId,
                                                       event.moderatorUsername, targetName);
    if (!text.isEmpty() && m_notices) m_notices->showMessage(text, moderationNoticeShown);
}

void CallModerationNotices::onParticipantKicked(const ParticipantKickedEvent &event) {
    if (!isCurrentRoom(event.roomId)) return;
    m_removedText = callnotices::removalText(event.moderatorUsername, event.reason);
    Q_EMIT removedTextChanged();
}

void CallModerationNotices::dismissRemoval() {
    if (m_removedText.isEmpty()) return;
    m_removedText.clear();
    Q_EMIT removedTextChanged();
}

} // namespace vintorra
