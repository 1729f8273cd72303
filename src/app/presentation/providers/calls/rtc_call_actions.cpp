/*
 * Carries the user's call commands through for the RtcProvider p, whose state it reads and changes
 * directly. Starting or joining takes an attempt number, gets permission, asks the service for a
 * room, checks the reply in takeJoinAnswer and hands it to setupCall. After a wait the flows test
 * whether the provider still lives and, before going on with a call, whether their attempt is
 * still current, since a newer command may have taken over. Leaving a room begins an attempt of
 * its own to overtake them, and m_isLeaving keeps a second leave or decline out while one runs.
 */
#include "presentation/providers/calls/rtc_call_actions.h"

#include "core/exceptions/api_exception.h"
#include "data/services/call_sound_service.h"
#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/create_rtc_room_use_case.h"
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"
#include "domain/use_cases/rtc/join_voice_channel_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "presentation/providers/calls/rtc_call_setup.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

namespace {

const QString kRateLimitText = QStringLiteral("Превышен лимит создания голосовых каналов (10 в час). Попробуйте позже.");
const QString kEmptyRoomText = QStringLiteral("Server returned empty room_id");

// A room_id that is missing or not a string gives an empty string, so a numeric 42 counts as no
// room.
QString roomIdOfReply(const QJsonObject &reply) {
    const QJsonValue value = reply.value(QLatin1StringView("room_id"));
    return value.isString() ? value.toString() : QString();
}

// For failed results only, since it reads the error. A rate limit is told by its exception type
// and gets the fixed text; other errors show their own toString.
template <typename T>
QString joinFailureText(const Result<T> &result) {
    if (dynamic_cast<const RateLimitException *>(&result.error())) return kRateLimitText;
    return result.error().toString();
}

// A reply that only names a running room ("room exists", "busy") carries no media parameters.
bool carriesMediaParameters(const QJsonObject &reply) {
    return reply.contains(QLatin1StringView("rtp_capabilities")) && reply.contains(QLatin1StringView("send_transport"));
}

// Starts from a default state, so nothing of an earlier call, such as its room or error, carries
// over. Outgoing calls and voice channels both begin with audio only and the camera paused.
RtcCallState freshCallState(RtcCallStatus status, std::optional<QString> conversationId) {
    RtcCallState state;
    state.status = status;
    state.conversationId = std::move(conversationId);
    state.isAudioOnly = true;
    state.isCameraPaused = true;
    return state;
}

} // namespace

// Sorts a reply three ways: overtaken, failed or usable. Only a usable one is returned; on an
// empty result the caller just stops, because the other two cases are dealt with here. It uses p
// at once, so callers must first make sure that the provider survived their wait.
std::optional<QJsonObject> RtcCallActions::takeJoinAnswer(const Result<QJsonObject> &answer, quint64 attempt,
                                                          JoinAnswerRules rules) {
    if (!p.isCurrent(attempt)) {
        // Cancelled meanwhile: the room the service gave now is left at once.
        if (answer.isSuccess()) p.abandonRoom(roomIdOfReply(answer.value()), "cancelled");
        return std::nullopt;
    }
    const bool noRoom = answer.isSuccess() && rules.requireRoomId && roomIdOfReply(answer.value()).isEmpty();
    if (answer.isFailure() || noRoom) {
        p.m_isInitializing = false;
        if (rules.stopRingback) p.stopRingtone();
        // noRoom is tested first: such an answer is a success, so it has no error to read.
        p.failTo(noRoom ? kEmptyRoomText : rules.rateLimitText ? joinFailureText(answer) : answer.error().toString());
        return std::nullopt;
    }
    return answer.value();
}

// A reply with both media keys passes straight through. One without them costs a second request, a
// join of the room it names, and takeJoinAnswer checks that answer in its turn.
QCoro::Task<std::optional<QJsonObject>> RtcCallActions::withMediaParameters(QJsonObject reply, quint64 attempt,
                                                                            JoinAnswerRules rules) {
    if (carriesMediaParameters(reply)) co_return std::optional<QJsonObject>(reply);
    QPointer<RtcProvider> self(&p);
    const QString runningRoom = roomIdOfReply(reply);
    const Result<QJsonObject> joined = co_await p.m_deps.joinRoom.execute(runningRoom);
    if (!self) co_return std::nullopt;
    // Joining a running room creates nothing, so a rate limit here must not show the text about
    // the creation limit.
    rules.rateLimitText = false;
    co_return takeJoinAnswer(joined, attempt, rules);
}

// Leaves the room of the present call before another begins. A failed leave is only logged and the
// local clean-up goes on, so a service error does not block the next call. Callers must check
// their attempt again afterwards, as this can wait several times.
QCoro::Task<> RtcCallActions::cleanupPreviousRoom() {
    if (p.m_state.status == RtcCallStatus::idle || !p.m_state.roomId) co_return;
    QPointer<RtcProvider> self(&p);
    const QString roomId = *p.m_state.roomId;
    const std::optional<QString> conversationId = p.m_state.conversationId;
    const bool wasVoiceChannel = conversationId && p.m_voiceChannelIds.contains(*conversationId);
    const Result<bool> left = co_await p.m_deps.leaveRoom.execute(roomId);
    if (!self) co_return;
    if (left.isFailure()) qDebug().noquote() << QStringLiteral("⚠️ Error leaving previous room %1: %2").arg(roomId, left.errorMessage());
    // Leaving is not the same as ending: only a true value counts as the end of the room, and only
    // then does its entry go from m_activeRooms.
    const bool ended = left.isSuccess() && left.value();
    if (ended && conversationId) {
        p.m_activeRooms.remove(*conversationId);
        if (wasVoiceChannel) p.m_deps.bus.emit(VoiceRoomEndedEvent(*conversationId));
    }
    p.cancelMonitoringTimer();
    co_await p.m_deps.media.reset();
    if (!self) co_return;
    p.forgetRoom();
    // The next call must not show this room's duration or call chat.
    p.m_currentRoom.reset();
    p.setState(RtcCallState::idleState());
    p.notifyStateChanged();
    co_await p.m_deps.clock.delay(RtcProvider::kAfterLeavingRoom);
}

// Shows the outgoing call and starts the ringback before the room exists, then fills in the room
// once the service has answered. The result is that of setupCall, or false when the call was
// refused, failed or overtaken.
QCoro::Task<bool> RtcCallActions::startCall(std::optional<QString> conversationId, std::optional<QString> avatarUrl,
                                            std::optional<QString> name, std::optional<QString> spaceId,
                                            std::optional<QString> targetUserId) {
    QPointer<RtcProvider> self(&p);
    qDebug().noquote() << QStringLiteral("📞 startCall: conversationId=%1, targetUserId=%2, calleeName=%3")
                              .arg(conversationId.value_or("null"), targetUserId.value_or("null"), name.value_or("null"));
    const quint64 attempt = p.beginAttempt();
    co_await cleanupPreviousRoom();
    if (!self || !p.isCurrent(attempt)) co_return false;

    p.m_leftParticipants.clear();
    RtcCallState outgoing = freshCallState(RtcCallStatus::outgoing, conversationId);
    outgoing.callerName = name;
    outgoing.callerAvatarUrl = avatarUrl;
    p.setState(outgoing);
    p.notifyStateChanged();
    // The ringback the caller hears until the other side joins.
    p.startRingtone();

    const bool allowed = co_await p.m_setup->ensurePermissions(true);
    // An overtaken attempt returns without resetting anything: the state now belongs to the newer
    // one.
    if (!self || !p.isCurrent(attempt)) co_return false;
    if (!allowed) {
        p.stopRingtone();
        p.toIdle();
        co_return false;
    }

    p.m_isInitializing = true;
    // Emptied before the request, not after the reply, so entries added during the wait are kept.
    p.m_pendingEvents.clear();
    const QString askedConversation = conversationId.value_or(QString());
    const Result<QJsonObject> created = co_await p.m_deps.createRoom.execute(askedConversation, spaceId, targetUserId);
    if (!self) co_return false;
    const JoinAnswerRules rules{true, true, true};
    const std::optional<QJsonObject> answer = takeJoinAnswer(created, attempt, rules);
    if (!answer) co_return false;
    const QString roomId = roomIdOfReply(*answer);

    // The reply's conversation wins if it is a non-empty string, else the asked one stays. Asked
    // with none and answered c1, the call belongs to c1; answered without an id, it has no
    // conversation and gets no entry in m_activeRooms.
    const QJsonValue replyConversation = answer->value(QLatin1StringView("conversation_id"));
    QString callConversation = replyConversation.isString() && !replyConversation.toString().isEmpty()
                                   ? replyConversation.toString()
                                   : conversationId.value_or(QString());
    if (!callConversation.isEmpty()) {
        std::optional<QString> creator;
        if (const auto user = p.currentUser()) creator = user->username;
        p.m_activeRooms.insert(callConversation, ActiveRoomInfo{roomId, callConversation, creator});
        // An id that differs from the asked one and is not known yet is taken as a chat this call
        // created, so it is recorded and then announced. Asking for c1 and getting c1 announces
        // nothing.
        if (callConversation != conversationId.value_or(QString()) && !p.isKnownConversation(callConversation)) {
            p.m_knownConversationIds.insert(callConversation);
            p.m_deps.bus.emit(DirectChatCreatedByCallEvent(callConversation, spaceId));
        }
    }

    const std::optional<QJsonObject> reply = co_await withMediaParameters(*answer, attempt, rules);
    if (!self || !reply) co_return false;

    RtcCallState connecting = p.m_state;
    connecting.status = RtcCallStatus::connecting;
    connecting.roomId = roomId;
    connecting.conversationId = callConversation.isEmpty() ? std::nullopt : std::optional<QString>(callConversation);
    p.setState(connecting);
    p.notifyStateChanged();
    const bool active = co_await p.m_setup->setupCall(roomId, *reply, attempt);
    co_return active;
}

QCoro::Task<bool> RtcCallActions::joinVoiceChannel(QString conversationId) {
    // Tested before beginAttempt, so a repeated request does not overtake the join already under
    // way.
    if (p.m_state.status == RtcCallStatus::connecting) {
        qDebug().noquote() << "📞 [joinVoiceChannel] SKIPPED — already connecting";
        co_return false;
    }
    QPointer<RtcProvider> self(&p);
    qDebug().noquote() << "📞 [joinVoiceChannel] START for conversationId=" << conversationId;
    const quint64 attempt = p.beginAttempt();
    co_await cleanupPreviousRoom();
    if (!self || !p.isCurrent(attempt)) co_return false;
    p.m_leftParticipants.clear();
    p.setState(freshCallState(RtcCallStatus::connecting, conversationId));
    p.notifyStateChanged();

    const bool allowed = co_await p.m_setup->ensurePermissions(true);
    if (!self || !p.isCurrent(attempt)) co_return false;
    if (!allowed) {
        qDebug().noquote() << "📞 [joinVoiceChannel] permissions DENIED → idle";
        p.toIdle();
        co_return false;
    }
    p.m_isInitializing = true;
    p.m_pendingEvents.clear();
    const Result<QJsonObject> joined = co_await p.m_deps.joinVoiceChannel.execute(conversationId);
    if (!self) co_return false;
    if (joined.isFailure() && p.isCurrent(attempt))
        qDebug().noquote() << "📞 [joinVoiceChannel] voice.join FAILED:" << joined.errorMessage();
    const JoinAnswerRules rules{true, false, true};
    const std::optional<QJsonObject> answer = takeJoinAnswer(joined, attempt, rules);
    if (!answer) co_return false;
    const QString roomId = roomIdOfReply(*answer);
    const std::optional<QJsonObject> reply = co_await withMediaParameters(*answer, attempt, rules);
    if (!self || !reply) co_return false;
    std::optional<QString> creator;
    if (const auto user = p.currentUser()) creator = user->username;
    // Recorded only once withMediaParameters has succeeded, so a failed second join leaves no
    // entry.
    p.m_activeRooms.insert(conversationId, ActiveRoomInfo{roomId, conversationId, creator});
    RtcCallState withRoom = p.m_state;
    // leave looks for the room id in the state: without it, a leave during set-up would take the
    // path for calls that have no room.
    withRoom.roomId = roomId;
    p.setState(withRoom);
    const bool active = co_await p.m_setup->setupCall(roomId, *reply, attempt);
    if (!self) co_return false;
    // A set-up that fails with the status still at connecting would make the guard at the top
    // refuse later joins, so the state goes back to idle. Another status, or a newer attempt, is
    // left alone.
    if (!active && p.isCurrent(attempt) && p.m_state.status == RtcCallStatus::connecting) {
        p.m_isInitializing = false;
        p.toIdle();
    }
    qDebug().noquote() << "📞 [joinVoiceChannel] DONE, success=" << active;
    co_return active;
}

QCoro::Task<bool> RtcCallActions::joinCall(QString roomId) {
    const quint64 attempt = p.beginAttempt();
    const bool active = co_await acceptRoom(roomId, attempt);
    co_return active;
}

// Shared by joinCall and rejoinRoom. The attempt is handed in, so rejoinRoom's clean-up and join
// run under one number and a newer command overtakes both.
QCoro::Task<bool> RtcCallActions::acceptRoom(QString roomId, quint64 attempt) {
    QPointer<RtcProvider> self(&p);
    qDebug().noquote() << QStringLiteral("📞 Joining call: %1 (isAudioOnly: %2)").arg(roomId).arg(p.m_state.isAudioOnly);
    p.stopRingtone();
    p.m_leftParticipants.clear();
    RtcCallState connecting = p.m_state;
    connecting.status = RtcCallStatus::connecting;
    connecting.roomId = roomId;
    connecting.error.reset();
    connecting.endNotice.reset();
    p.setState(connecting);
    p.notifyStateChanged();

    const bool allowed = co_await p.m_setup->ensurePermissions(p.m_state.isAudioOnly);
    if (!self || !p.isCurrent(attempt)) co_return false;
    if (!allowed) {
        p.toIdle();
        co_return false;
    }
    p.m_isInitializing = true;
    p.m_pendingEvents.clear();
    const Result<QJsonObject> joined = co_await p.m_deps.joinRoom.execute(roomId);
    if (!self) co_return false;
    const std::optional<QJsonObject> answer = takeJoinAnswer(joined, attempt, JoinAnswerRules{});
    if (!answer) co_return false;
    const bool active = co_await p.m_setup->setupCall(roomId, *answer, attempt);
    co_return active;
}

QCoro::Task<bool> RtcCallActions::rejoinRoom(QString roomId, QString conversationId) {
    QPointer<RtcProvider> self(&p);
    const quint64 attempt = p.beginAttempt();
    co_await cleanupPreviousRoom();
    if (!self || !p.isCurrent(attempt)) co_return false;
    RtcCallState next = p.m_state;
    next.isAudioOnly = true;
    next.isCameraPaused = true;
    next.isMicMuted = false;
    next.conversationId = conversationId;
    // No notifyStateChanged here: acceptRoom sets the state again and notifies before its first
    // wait.
    p.setState(next);
    const bool active = co_await acceptRoom(roomId, attempt);
    co_return active;
}

// Clears the local call even if the leave fails. The room's entries go from m_activeRooms either
// way, whereas leave removes its entry only when told that the room ended.
QCoro::Task<> RtcCallActions::declineCall(QString roomId) {
    if (m_isLeaving) co_return;
    QPointer<RtcProvider> self(&p);
    m_isLeaving = true;
    const Result<bool> left = co_await p.m_deps.leaveRoom.execute(roomId);
    if (!self) co_return;
    if (left.isFailure()) qDebug().noquote() << "⚠️ declineCall: leave failed:" << left.errorMessage();
    p.removeActiveRoomsOf(roomId);
    co_await p.clearState();
    if (self) m_isLeaving = false;
}

QCoro::Task<> RtcCallActions::leaveCall() { co_await leave(true, "leaveCall"); }

QCoro::Task<> RtcCallActions::endCall() { co_await leave(false, "endCall"); }

// withoutRoomResets matters only while the state has no room id: leaveCall then resets a
// half-started call, endCall does nothing.
QCoro::Task<> RtcCallActions::leave(bool withoutRoomResets, const char *what) {
    if (m_isLeaving) co_return;
    QPointer<RtcProvider> self(&p);
    if (!p.m_state.roomId) {
        // A half-started call (an outgoing call whose room the service has not made yet, a failed
        // one): reset it. The creation reply that comes later is answered with "voice.leave".
        const bool started = p.m_state.status != RtcCallStatus::idle || p.m_state.error || p.m_state.conversationId;
        if (withoutRoomResets && started) co_await p.clearState();
        co_return;
    }
    m_isLeaving = true;
    const QString roomId = *p.m_state.roomId;
    const std::optional<QString> conversationId = p.m_state.conversationId;
    // The user's leave overtakes a join or set-up still in flight.
    p.beginAttempt();
    const Result<bool> left = co_await p.m_deps.leaveRoom.execute(roomId);
    if (!self) co_return;
    if (left.isFailure()) qDebug().noquote() << QStringLiteral("⚠️ %1: leave failed: %2").arg(QLatin1StringView(what), left.errorMessage());
    // After a failed leave, or when the room goes on without this user, the entry stays listed as
    // active.
    if (left.isSuccess() && left.value() && conversationId) {
        p.m_activeRooms.remove(*conversationId);
        if (p.m_voiceChannelIds.contains(*conversationId)) p.m_deps.bus.emit(VoiceRoomEndedEvent(*conversationId));
    }
    co_await p.clearState();
    if (self) m_isLeaving = false;
}

} // namespace vintorra
