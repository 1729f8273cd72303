/*
 * Words the moderation rows and notices in Russian and runs the mutes and the removal as
 * coroutines against the call's provider. An action raises its flag and emits `changed` before the
 * request goes out, then waits for the result. Once it returns, and if the model still exists, the
 * flag drops, `changed` goes out again, and the outcome is reported by a notice and by a signal to
 * the surrounding view.
 */
#include "presentation/widgets/calls/participant_moderation_menu_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/services/snack_bar_service.h"

namespace vintorra {

namespace moderationmenu {

// The media rows only switch things off, so each can be pressed just while its medium is running:
// a muted microphone gives "Микрофон выключен", disabled. `busy` disables all four rows but leaves
// their texts alone.
Rows rowsFor(bool isMicMuted, bool isCameraOff, bool isScreenSharing, bool busy) {
    return Rows{
        {isMicMuted ? QStringLiteral("Микрофон выключен") : QStringLiteral("Заглушить микрофон"), !busy && !isMicMuted},
        {isCameraOff ? QStringLiteral("Камера выключена") : QStringLiteral("Выключить камеру"), !busy && !isCameraOff},
        {isScreenSharing ? QStringLiteral("Остановить демонстрацию") : QStringLiteral("Не транслирует экран"), !busy && isScreenSharing},
        {QStringLiteral("Удалить из звонка"), !busy},
    };
}

QString appliedNotice(ModerationAction action, const QString &name) {
    switch (action) {
    case ModerationAction::muteAudio: return QStringLiteral("Микрофон %1 отключён").arg(name);
    case ModerationAction::muteVideo: return QStringLiteral("Камера %1 отключена").arg(name);
    case ModerationAction::muteScreen: return QStringLiteral("Демонстрация %1 остановлена").arg(name);
    // Leaves the switch for the shared return below, so a removal is worded in one place.
    case ModerationAction::kick: break;
    }
    return removedNotice(name);
}

QString failureNotice(const QString &failure) {
    // The code sits somewhere inside a longer text, hence a substring search; a text without
    // either code gets the general notice.
    if (failure.contains(QLatin1StringView("PERMISSION_DENIED"))) return QStringLiteral("Нет прав для модерации");
    if (failure.contains(QLatin1StringView("NOT_FOUND"))) return QStringLiteral("Участник покинул звонок");
    return QStringLiteral("Не удалось выполнить действие");
}

QString removalQuestion(const QString &name, bool isGuest) {
    if (isGuest) return QStringLiteral("Гость \"%1\" будет удалён из звонка. Повторный вход будет заблокирован.").arg(name);
    return QStringLiteral("\"%1\" будет удалён из звонка.").arg(name);
}

QString removedNotice(const QString &name) { return name + QStringLiteral(" удалён(а) из звонка"); }

QString removalFailureNotice(const QString &failure) {
    return failure.contains(QLatin1StringView("NOT_FOUND")) ? QStringLiteral("Участник уже покинул звонок")
                                                            : QStringLiteral("Не удалось удалить участника");
}

} // namespace moderationmenu

namespace {
constexpr Millis moderationNoticeDuration = 3s;
}

ParticipantModerationMenuModel::ParticipantModerationMenuModel(QObject *parent)
    : ParticipantModerationMenuModel(ServiceLocator::instance().find<RtcProvider>(),
                                     ServiceLocator::instance().find<SnackBarService>(), parent) {}

ParticipantModerationMenuModel::ParticipantModerationMenuModel(RtcProvider *provider, SnackBarService *notices, QObject *parent)
    : QObject(parent), m_provider(provider), m_notices(notices) {}

moderationmenu::Rows ParticipantModerationMenuModel::rows() const {
    return moderationmenu::rowsFor(m_isMicMuted, m_isCameraOff, m_isScreenSharing, m_busy);
}

void ParticipantModerationMenuModel::notify(const QString &text) {
    if (m_notices) m_notices->showMessage(text, moderationNoticeDuration);
}

void ParticipantModerationMenuModel::mute(ModerationAction action) {
    if (m_busy || !m_provider) return;
    m_busy = true;
    Q_EMIT changed();
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine and
    // live across the await, while captures would vanish with the temporary lambda once this
    // statement ends.
    spawn(
        [](QPointer<ParticipantModerationMenuModel> self, QPointer<RtcProvider> provider, QString userId,
           ModerationAction action) -> QCoro::Task<> {
            if (!provider) co_return;
            const Result<ModerationResult> result = co_await provider->applyModeration(userId, action);
            // The menu can be closed while the request runs; the action has then been sent all the
            // same, but nobody is left to notify.
            if (!self) co_return;
            self->m_busy = false;
            Q_EMIT self->changed();
            if (result.isSuccess()) {
                // The name is read after the wait, so a rename meanwhile shows in the notice; user
                // id and action were fixed at the press.
                self->notify(moderationmenu::appliedNotice(action, self->m_displayName));
                Q_EMIT self->applied();
            } else {
                self->notify(moderationmenu::failureNotice(result.error().toString()));
            }
        }(this, m_provider, m_userId, action),
        "moderate participant");
}

void ParticipantModerationMenuModel::remove() {
    if (m_removing || !m_provider) return;
    m_removing = true;
    Q_EMIT changed();
    spawn(
        [](QPointer<ParticipantModerationMenuModel> self, QPointer<RtcProvider> provider, QString userId) -> QCoro::Task<> {
            if (!provider) co_return;
            const Result<ModerationResult> result = co_await provider->applyModeration(userId, ModerationAction::kick);
            if (!self) co_return;
            self->m_removing = false;
            Q_EMIT self->changed();
            self->notify(result.isSuccess() ? moderationmenu::removedNotice(self->m_displayName)
                                            : moderationmenu::removalFailureNotice(result.error().toString()));
            // Goes out last and on failure as well, when the flag is already down and the notice
            // has been requested.
            Q_EMIT self->removalEnded();
        }(this, m_provider, m_userId),
        "remove participant");
}

} // namespace vintorra
