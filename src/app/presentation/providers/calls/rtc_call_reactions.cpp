/*
 * Carries a running or waiting call through outside events by reading and writing the fields of
 * the RtcProvider it is built on; it holds no call data itself. Each coroutine may outlive that
 * provider, so a QPointer to it is checked after a co_await before the provider is touched again.
 * Rejoin work also carries the number from beginAttempt(), and a result whose number is no longer
 * current changes nothing in the call. Plain handlers finish in one go, so they can overtake a
 * suspended coroutine: a removal from the room makes a rejoin under way stale.
 */
#include "presentation/providers/calls/rtc_call_reactions.h"

#include "presentation/providers/calls/rtc_media_controls.h"

#include "core/utils/task.h"
#include "domain/events/call_events.h"
#include "domain/events/notification_events.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/apply_moderation_use_case.h"
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "presentation/providers/calls/rtc_call_actions.h"
#include "presentation/providers/calls/rtc_call_setup.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

// An empty text from attemptRejoin means success or a superseded attempt, so a retry needs both a
// text and a current attempt. The error reaches the user after the second failure; the first is
// just logged.
QCoro::Task<> RtcCallReactions::handleTransportFailure() {
    if (p.m_state.status != RtcCallStatus::active || p.m_isRejoining) co_return;
    QPointer<RtcProvider> self(&p);
    // Set before the first suspension, so further failure notices during the rejoin return at the
    // check above. Every exit on which the provider still lives has to clear it, or no later
    // transport failure would be handled.
    p.m_isRejoining = true;
    qDebug().noquote() << "🔄 Transport failed, attempting rejoin...";
    if (!p.m_state.roomId) {
        p.m_isRejoining = false;
        co_return;
    }
    // Copied, because the state may name another room, or none, by the time the second try runs.
    const QString roomId = *p.m_state.roomId;
    // One number covers both tries, so anything that begins a newer attempt during the pause also
    // cancels the second try.
    const quint64 attempt = p.beginAttempt();
    const QString first = co_await attemptRejoin(roomId, attempt);
    if (!self) co_return;
    if (!first.isEmpty() && p.isCurrent(attempt)) {
        qDebug().noquote() << "❌ First rejoin attempt failed:" << first;
        co_await p.m_deps.clock.delay(RtcProvider::kBetweenTransportRejoins);
        if (!self) co_return;
        QString second;
        if (p.isCurrent(attempt)) second = co_await attemptRejoin(roomId, attempt);
        if (!self) co_return;
        if (!second.isEmpty() && p.isCurrent(attempt)) {
            qDebug().noquote() << "❌ Second rejoin attempt failed:" << second;
            RtcCallState failed = p.m_state;
            failed.error = QStringLiteral("Не удалось переподключиться. Попробуйте выйти и войти снова.");
            p.setState(failed);
            // Needed when setup was what failed: attemptRejoin clears this flag itself just for a
            // failed join.
            p.m_isInitializing = false;
            p.notifyStateChanged();
        }
    }
    p.m_isRejoining = false;
}

// Tears the media down, waits, joins the room and sets the call up, in that order. The failure
// text is for the log, for example "Join failed: ..." or "setupCall returned false".
QCoro::Task<QString> RtcCallReactions::attemptRejoin(QString roomId, quint64 attempt) {
    QPointer<RtcProvider> self(&p);
    p.cancelMonitoringTimer();
    co_await p.m_deps.media.reset();
    if (!self || !p.isCurrent(attempt)) co_return QString();
    // These ids describe the media that was just reset; kept, they would point at streams and a
    // transport that are gone.
    p.m_remoteProducers = {};
    p.m_recvTransportId.reset();
    RtcCallState noShare = p.m_state;
    noShare.isScreenSharing = false;
    p.setState(noShare);
    co_await p.m_deps.clock.delay(RtcProvider::kBeforeTransportRejoin);
    if (!self || !p.isCurrent(attempt)) co_return QString();
    p.m_isInitializing = true;
    // Emptied before the join request and not after it, so that nothing arriving while the request
    // is pending is thrown away here.
    p.m_pendingEvents.clear();
    const Result<QJsonObject> joined = co_await p.m_deps.joinRoom.execute(roomId);
    if (!self) co_return QString();
    // A join that succeeded too late still put the user in the room, so it is left again. The
    // initializing flag stays untouched, since a newer attempt may have set it.
    if (!p.isCurrent(attempt)) {
        if (joined.isSuccess()) p.abandonRoom(roomId, "superseded rejoin");
        co_return QString();
    }
    if (joined.isFailure()) {
        p.m_isInitializing = false;
        co_return QStringLiteral("Join failed: %1").arg(joined.error().toString());
    }
    qDebug().noquote() << "🔄 Rejoin successful, running setupCall...";
    const bool active = co_await p.m_setup->setupCall(roomId, joined.value(), attempt);
    co_return active ? QString() : QStringLiteral("setupCall returned false");
}

// A busy user gets the call as a pending interaction, with the current call's state unchanged.
// When idle, ended, or ringing for a different room, the call goes on to ringFor.
void RtcCallReactions::onIncomingPushCall(const IncomingPushCallEvent &event) {
    qDebug().noquote() << QStringLiteral("📞 IncomingPushCallEvent: roomId=%1, caller=%2, convId=%3")
                              .arg(event.roomId, event.callerName, event.conversationId);
    // A notification that names no room has nothing to accept or decline: it never rings.
    if (event.roomId.isEmpty()) {
        qDebug().noquote() << "📞 IncomingPushCallEvent ignored: no room id";
        return;
    }
    const RtcCallStatus status = p.m_state.status;
    if (status == RtcCallStatus::active || status == RtcCallStatus::connecting || status == RtcCallStatus::outgoing) {
        p.m_pendingInteraction = PendingMediaInteraction{MediaInteractionType::incomingCall, event.roomId,
                                                         event.conversationId, std::nullopt, event.callerName};
        p.startRingtone(event.roomId);
        p.notifyStateChanged();
        return;
    }
    if (status == RtcCallStatus::incoming && p.m_state.roomId == event.roomId) {
        qDebug().noquote() << "📞 IncomingPushCallEvent ignored: already showing incoming for this room";
        return;
    }
    // The map is keyed by conversation, so a call without a conversation id cannot be entered; it
    // still rings.
    if (!event.conversationId.isEmpty())
        p.m_activeRooms.insert(event.conversationId, ActiveRoomInfo{event.roomId, event.conversationId, event.callerName});
    p.ringFor(event.roomId, event.conversationId.isEmpty() ? std::nullopt : std::optional<QString>(event.conversationId),
              std::nullopt, event.callerName);
}

QCoro::Task<> RtcCallReactions::acceptPendingInteraction() {
    if (!p.m_pendingInteraction) co_return;
    // The slot is emptied before any suspension, so a second accept or decline finds nothing to
    // act on.
    const PendingMediaInteraction waiting = *std::exchange(p.m_pendingInteraction, std::nullopt);
    p.stopRingtone(waiting.roomId);
    p.notifyStateChanged();
    const bool joined = co_await p.m_actions->rejoinRoom(waiting.roomId, waiting.conversationId);
    Q_UNUSED(joined);
}

QCoro::Task<> RtcCallReactions::declinePendingInteraction() {
    if (!p.m_pendingInteraction) co_return;
    QPointer<RtcProvider> self(&p);
    const PendingMediaInteraction waiting = *std::exchange(p.m_pendingInteraction, std::nullopt);
    p.stopRingtone(waiting.roomId);
    const Result<bool> left = co_await p.m_deps.leaveRoom.execute(waiting.roomId);
    if (!self) co_return;
    if (left.isFailure()) qDebug().noquote() << "⚠️ Error declining pending call:" << left.errorMessage();
    // Runs even when the leave request failed: a declined call is no longer offered.
    p.removeActiveRoomsOf(waiting.roomId);
    p.notifyStateChanged();
}

// Without a room or a moderation use case it fails at once and sends no request. Otherwise the
// caller gets the service's result, even if the local lists were left alone.
QCoro::Task<Result<ModerationResult>> RtcCallReactions::applyModeration(QString targetUserId, ModerationAction action) {
    if (!p.m_state.roomId || !p.m_deps.applyModeration)
        co_return Result<ModerationResult>::failure(ValidationException(QStringLiteral("Не в звонке")));
    QPointer<RtcProvider> self(&p);
    const QString roomId = *p.m_state.roomId;
    const Result<ModerationResult> result = co_await p.m_deps.applyModeration->execute(roomId, targetUserId, action);
    // The call may have ended or moved on while the service answered: its lists are not touched then.
    if (self && result.isSuccess() && p.m_state.roomId == roomId)
        handleModerationResultLocally(targetUserId, action, result.value());
    co_return result;
}

void RtcCallReactions::handleModerationResultLocally(const QString &targetUserId, ModerationAction action,
                                                     const ModerationResult &result) {
    // remove() reports whether the id was known, so one already handled, say by
    // onModerationApplied, is skipped.
    for (const QString &id : result.closedProducerIds)
        if (p.m_remoteProducers.remove(id)) p.m_deps.media.removeRemoteStream(id);
    if (action == ModerationAction::kick) {
        p.m_participants.removeIf([&targetUserId](const RtcParticipant &x) { return x.userId == targetUserId; });
        // Covers producers of the kicked user that the result did not list.
        p.removeProducersOf(targetUserId);
    }
    p.notifyStateChanged();
}

void RtcCallReactions::onModerationApplied(const ModerationAppliedEvent &event) {
    // With no room in the state the optional is empty and unequal to any id, so the event is
    // ignored.
    if (event.roomId != p.m_state.roomId) return;
    for (const QString &id : event.closedProducerIds)
        if (p.m_remoteProducers.remove(id)) p.m_deps.media.removeRemoteStream(id);
    const std::optional<User> user = p.currentUser();
    if (user && event.targetUserId == user->userId) {
        // The service closed the user's own producers: close them here too, so the next unmute
        // or camera start produces anew instead of resuming a producer the service no longer has.
        if (!event.closedProducerIds.isEmpty()) p.m_deps.media.closeProducersClosedByService(event.closedProducerIds);
        RtcCallState next = p.m_state;
        // Flags are only switched towards muted or stopped; any other action text leaves them as
        // they are.
        if (event.action == QLatin1StringView("mute_audio")) next.isMicMuted = true;
        else if (event.action == QLatin1StringView("mute_video")) next.isCameraPaused = true;
        else if (event.action == QLatin1StringView("mute_screen")) {
            // The service closed the share itself: nothing of it is closed again.
            next.isScreenSharing = false;
            p.m_controls->resetScreenShareState();
        }
        p.setState(next);
    }
    p.notifyStateChanged();
}

void RtcCallReactions::onParticipantKicked(const ParticipantKickedEvent &event) {
    if (event.roomId != p.m_state.roomId) return;
    const QString moderator = event.moderatorUsername.value_or(QString()).trimmed();
    const QString reason = event.reason.value_or(QString()).trimmed();
    // Blank names and reasons count as absent. Moderator " anna " with reason "spam" gives "Вы
    // были удалены из звонка модератором anna. Причина: spam".
    QString text = moderator.isEmpty() ? QStringLiteral("Вы были удалены из звонка")
                                       : QStringLiteral("Вы были удалены из звонка модератором %1").arg(moderator);
    if (!reason.isEmpty()) text += QStringLiteral(". Причина: %1").arg(reason);
    qDebug().noquote() << QStringLiteral("📞 Current user kicked from room %1").arg(event.roomId);
    // Comes first so that a join or rejoin still waiting for its answer finds itself stale and
    // cannot revive the call.
    p.beginAttempt();
    p.cancelMonitoringTimer();
    p.stopRingtone();
    // This handler is no coroutine, so the reset runs on its own and the state below is cleared
    // without waiting for it.
    spawn(p.m_deps.media.reset(), "media reset after removal");
    RtcCallState ended = p.m_state;
    ended.status = RtcCallStatus::ended;
    ended.error = text;
    p.setState(ended);
    p.m_currentRoom.reset();
    p.forgetRoom();
    p.m_participantJoinTimes.clear();
    p.m_isInitializing = false;
    p.m_pendingEvents.clear();
    p.notifyStateChanged();
}

// The room is compared before the request and again after it, as the user may have changed calls
// meanwhile. A failed fetch keeps the room data already held.
QCoro::Task<> RtcCallReactions::onGuestAdmitted(QString roomId) {
    if (!p.m_state.roomId || *p.m_state.roomId != roomId) co_return;
    QPointer<RtcProvider> self(&p);
    const Result<RtcRoom> room = co_await p.m_deps.getRoomState.execute(roomId);
    if (!self || room.isFailure() || p.m_state.roomId != roomId) co_return;
    p.m_currentRoom = room.value();
    Q_EMIT p.callChanged();
}

} // namespace vintorra
