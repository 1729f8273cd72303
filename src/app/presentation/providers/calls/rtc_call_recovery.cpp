#include "presentation/providers/calls/rtc_call_recovery.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "domain/entities/voice_sync_snapshot.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"
#include "domain/use_cases/rtc/list_voice_participants_use_case.h"
#include "presentation/providers/calls/rtc_call_setup.h"
#include "presentation/providers/calls/rtc_event_handler.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

namespace vintorra {

namespace {

// The service's answer for a room it does not have. Anything else (a time-out, the connection lost
// again, a refusal) says nothing about the room.
bool roomStateSaysGone(const ApiException &error) {
    const std::optional<QString> &code = error.code();
    return code && code->contains(QLatin1StringView("NOT_FOUND"), Qt::CaseInsensitive);
}

} // namespace

QCoro::Task<> RtcCallRecovery::recoverActiveCalls() {
    if (m_isRecovering) {
        qDebug().noquote() << "📞 recoverActiveCalls: already in progress, skipping reentrant call";
        co_return;
    }
    QPointer<RtcProvider> self(&p);
    m_isRecovering = true;
    try {
        co_await recover();
    } catch (const std::exception &e) {
        qDebug().noquote() << "⚠️ recoverActiveCalls: unexpected error:" << e.what();
    }
    if (self) m_isRecovering = false;
}

QCoro::Task<> RtcCallRecovery::recover() {
    const std::optional<User> user = p.currentUser();
    if (!user) co_return;
    QPointer<RtcProvider> self(&p);
    const bool inVoiceChannel = p.isInVoiceChannel();
    const std::optional<QString> conversationId = p.m_state.conversationId;
    const RtcCallStatus status = p.m_state.status;
    const std::optional<QString> roomId = p.m_state.roomId;
    // The recovery decides the call's fate: what was under way for it before the outage is stale.
    const quint64 attempt = p.beginAttempt();
    const auto current = [&] { return self && p.isCurrent(attempt); };
    const auto dropToIdle = [&] {
        p.setState(RtcCallState::idleState());
        p.notifyStateChanged();
    };

    if (status == RtcCallStatus::active) {
        p.cancelMonitoringTimer();
        co_await p.m_deps.media.reset();
        if (!current()) co_return;
        p.m_participants = {};
        p.m_remoteProducers = {};
        p.m_recvTransportId.reset();
    }
    if (status == RtcCallStatus::active && inVoiceChannel && conversationId) {
        p.m_pendingVoiceRejoinConversationId = conversationId;
        dropToIdle();
        co_return;
    }
    if (status == RtcCallStatus::incoming || status == RtcCallStatus::outgoing) {
        if (!roomId) {
            p.stopRingtone();
            dropToIdle();
            co_return;
        }
        const Result<RtcRoom> room = co_await p.m_deps.getRoomState.execute(*roomId);
        if (!current()) co_return;
        if (room.isSuccess()) {
            qDebug().noquote() << QStringLiteral("📞 recoverActiveCalls: room %1 still active, keeping %2 state")
                                      .arg(*roomId, rtcCallStatusText(status));
            co_return;
        }
        qDebug().noquote() << QStringLiteral("📞 recoverActiveCalls: room %1 gone, stopping ringtone").arg(*roomId);
        p.stopRingtone();
        p.removeActiveRoomsOf(*roomId);
        dropToIdle();
        co_return;
    }
    if (status != RtcCallStatus::active || !roomId) co_return;

    // A direct call: its media is gone with the connection.
    const Result<RtcRoom> fetched = co_await p.m_deps.getRoomState.execute(*roomId);
    if (!current()) co_return;
    if (fetched.isFailure()) {
        dropToIdle();
        co_return;
    }
    const RtcRoom room = fetched.value();
    p.m_currentRoom = room;
    p.m_participants = room.participants;
    if (!room.conversationId.isEmpty())
        p.m_activeRooms.insert(room.conversationId, ActiveRoomInfo{room.roomId, room.conversationId, std::nullopt});
    if (room.createdBy != user->userId) {
        // The other member is offered the call again and accepts it to hear and be heard.
        RtcCallState offered;
        offered.status = RtcCallStatus::incoming;
        offered.roomId = room.roomId;
        offered.conversationId = room.conversationId.isEmpty() ? conversationId : std::optional<QString>(room.conversationId);
        offered.callerId = room.createdBy;
        for (const RtcParticipant &x : room.participants)
            if (x.userId == room.createdBy) offered.callerName = x.username;
        offered.isAudioOnly = true;
        offered.isCameraPaused = true;
        p.setState(offered);
        p.notifyStateChanged();
        co_await refreshParticipantsRoster(room.roomId);
        co_return;
    }
    // The creator joins the room again and sets its media up anew: "active" without media would
    // be a call nobody hears.
    RtcCallState connecting = p.m_state;
    connecting.status = RtcCallStatus::connecting;
    connecting.isAudioOnly = true;
    connecting.isCameraPaused = true;
    connecting.isMicMuted = false;
    p.setState(connecting);
    p.notifyStateChanged();
    p.m_isInitializing = true;
    p.m_pendingEvents.clear();
    const Result<QJsonObject> joined = co_await p.m_deps.joinRoom.execute(room.roomId);
    if (!self) co_return;
    if (!current()) {
        if (joined.isSuccess()) p.abandonRoom(room.roomId, "superseded recovery");
        co_return;
    }
    if (joined.isFailure()) {
        p.m_isInitializing = false;
        p.failTo(QStringLiteral("Не удалось переподключиться. Попробуйте выйти и войти снова."));
        co_return;
    }
    co_await p.m_setup->setupCall(room.roomId, joined.value(), attempt);
}

// The frames that tell of a room's start and end name no space, and a snapshot lists the rooms of
// one space only. A known room the snapshot leaves out may run in another space, or may have ended
// while its end notice was lost with the connection (a text channel's strip would offer it until
// the program restarts, and joining it would fail). So the service is asked for each such room, and
// only one it no longer has is dropped.
void RtcCallRecovery::applyVoiceSnapshot(const VoiceSyncSnapshot &snapshot) {
    bool changed = false;
    QSet<QString> listed;
    for (const VoiceSyncActiveRoom &room : snapshot.activeRooms) {
        if (room.roomId.isEmpty() || room.conversationId.isEmpty()) continue;
        listed.insert(room.roomId);
        // The user's own rooms (this device's call or another device's) are no call to offer.
        if (room.isCurrentUserParticipant) continue;
        const auto known = p.m_activeRooms.constFind(room.conversationId);
        if (known != p.m_activeRooms.constEnd() && known->roomId == room.roomId) continue;
        // Its start was missed (during the outage, or in the gap): offered now, without a name.
        p.m_activeRooms.insert(room.conversationId, ActiveRoomInfo{room.roomId, room.conversationId, std::nullopt});
        changed = true;
    }
    QSet<QString> unlisted;
    for (const ActiveRoomInfo &known : std::as_const(p.m_activeRooms))
        if (!listed.contains(known.roomId) && !isOwnCall(known.roomId) && !m_checkingRooms.contains(known.roomId))
            unlisted.insert(known.roomId);
    if (changed) p.notifyStateChanged();
    for (const QString &roomId : std::as_const(unlisted)) spawn(dropRoomIfGone(roomId, m_roomChecksGeneration), "known room check");
}

void RtcCallRecovery::forgetRoomChecks() {
    ++m_roomChecksGeneration;
    m_checkingRooms.clear();
}

QCoro::Task<> RtcCallRecovery::dropRoomIfGone(QString roomId, quint64 generation) {
    QPointer<RtcProvider> self(&p);
    m_checkingRooms.insert(roomId);
    const Result<RtcRoom> room = co_await p.m_deps.getRoomState.execute(roomId);
    if (!self || generation != m_roomChecksGeneration) co_return;
    m_checkingRooms.remove(roomId);
    if (room.isSuccess()) co_return;
    if (!roomStateSaysGone(room.error())) {
        qDebug().noquote() << QStringLiteral("⚠️ Known room %1 left as it is: %2").arg(roomId, room.errorMessage());
        co_return;
    }
    // The user went into it meanwhile: that call's own flow meets the end.
    if (isOwnCall(roomId)) co_return;
    qDebug().noquote() << QStringLiteral("📞 Known room %1 ended unseen: dropped").arg(roomId);
    p.m_eventHandler->onRoomEnded(VoiceRoomEndedFrame{roomId, std::nullopt});
}

bool RtcCallRecovery::isOwnCall(const QString &roomId) const {
    return p.m_state.status != RtcCallStatus::idle && p.m_state.roomId == roomId;
}

QCoro::Task<> RtcCallRecovery::refreshParticipantsRoster(QString roomId) {
    QPointer<RtcProvider> self(&p);
    const QDateTime fetchStart = p.m_deps.clock.now();
    const Result<QList<RtcParticipant>> roster = co_await p.m_deps.listParticipants.execute(roomId);
    if (!self) co_return;
    if (p.m_state.roomId != roomId ||
        (p.m_state.status != RtcCallStatus::active && p.m_state.status != RtcCallStatus::incoming)) {
        qDebug().noquote() << "⚠️ recoverActiveCalls: state changed during fetch, skipping merge for" << roomId;
        co_return;
    }
    if (roster.isFailure()) {
        qDebug().noquote() << QStringLiteral("⚠️ recoverActiveCalls: roster refresh failed for %1: %2").arg(roomId, roster.errorMessage());
        co_return;
    }
    mergeParticipantsAfterReconnect(roster.value(), fetchStart);
}

void RtcCallRecovery::mergeParticipantsAfterReconnect(const QList<RtcParticipant> &fetched, const QDateTime &fetchStart) {
    const std::optional<User> user = p.currentUser();
    QHash<QString, const RtcParticipant *> byId;
    for (const RtcParticipant &x : fetched) byId.insert(x.userId, &x);
    QSet<QString> local;
    for (const RtcParticipant &x : std::as_const(p.m_participants)) local.insert(x.userId);

    QStringList removed;
    for (const RtcParticipant &x : std::as_const(p.m_participants)) {
        if (byId.contains(x.userId) || (user && x.userId == user->userId)) continue;
        const auto joinedAt = p.m_participantJoinTimes.constFind(x.userId);
        if (joinedAt != p.m_participantJoinTimes.constEnd() && *joinedAt > fetchStart) {
            qDebug().noquote() << QStringLiteral("📞 recoverActiveCalls: preserving %1 — added locally %2ms after fetch started")
                                      .arg(x.userId)
                                      .arg(fetchStart.msecsTo(*joinedAt));
            continue;
        }
        removed.append(x.userId);
    }
    for (const QString &userId : removed) {
        p.m_participants.removeIf([&userId](const RtcParticipant &x) { return x.userId == userId; });
        p.m_participantJoinTimes.remove(userId);
        p.removeProducersOf(userId);
    }
    int added = 0;
    for (const RtcParticipant &x : fetched)
        if (!local.contains(x.userId)) {
            p.m_participants.append(x);
            ++added;
        }
    for (RtcParticipant &x : p.m_participants) {
        const RtcParticipant *fresh = byId.value(x.userId);
        if (!fresh || !local.contains(x.userId)) continue;
        if (!fresh->username.isEmpty()) x.username = fresh->username;
        if (fresh->firstName && !fresh->firstName->isEmpty()) x.firstName = fresh->firstName;
        if (fresh->lastName && !fresh->lastName->isEmpty()) x.lastName = fresh->lastName;
        x.producers = fresh->producers;
    }
    p.populateRemoteProducersFromRoster();
    if (added > 0 || !removed.isEmpty()) {
        qDebug().noquote() << QStringLiteral("📞 recoverActiveCalls: roster merged — added %1, removed %2").arg(added).arg(removed.size());
        p.notifyStateChanged();
    }
}

} // namespace vintorra
