/*
 * Carries the user's call from request to release: view requests become spawned tasks, which
 * mostly forward to companion objects working on this object's private fields. Bus events, media
 * failures and server frames enter from the other side and reach the same companions or the
 * known-room lists. Work that waits takes the attempt number first and compares it afterwards,
 * because a reset, a new ring or another join may have taken over the shared record meanwhile.
 * `setState` is silent, so a change reaches listeners through `notifyStateChanged`, which settles
 * the wake lock before it emits `callChanged`. That signal in turn starts or stops speaking
 * detection.
 */
#include "presentation/providers/calls/rtc_provider.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/voice_frame_decoder.h"
#include "data/services/call_sound_service.h"
#include "domain/entities/direct_chat.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/events/notification_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "platform/wake_lock_service.h"
#include "presentation/providers/calls/rtc_call_actions.h"
#include "presentation/providers/calls/rtc_call_reactions.h"
#include "presentation/providers/calls/rtc_call_recovery.h"
#include "presentation/providers/calls/rtc_call_setup.h"
#include "presentation/providers/calls/rtc_event_handler.h"
#include "presentation/providers/calls/rtc_media_controls.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

namespace {

// A view's request: the outcome shows in the state, not in the result.
QCoro::Task<> discardCallOutcome(QCoro::Task<bool> operation) { co_await std::move(operation); }

// Takes the room id by value, so the coroutine keeps its own copy after the caller has returned.
// The use case is held by reference and has to outlive the request. A failure is just logged,
// since the attempt that got the room no longer owns a state to show it in.
QCoro::Task<> leaveAbandonedRoom(LeaveRtcRoomUseCase &leave, QString roomId) {
    const Result<bool> left = co_await leave.execute(roomId);
    if (left.isFailure()) qDebug().noquote() << "⚠️ Leaving an abandoned room failed:" << roomId << left.errorMessage();
}

} // namespace

// The companions are built before the first subscription, because the callbacks below dereference
// them. Each gets a reference to this object while it is still being constructed.
RtcProvider::RtcProvider(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    m_eventHandler = std::make_unique<RtcEventHandler>(*this);
    m_setup = std::make_unique<RtcCallSetup>(*this);
    m_recovery = std::make_unique<RtcCallRecovery>(*this);
    m_actions = std::make_unique<RtcCallActions>(*this);
    m_reactions = std::make_unique<RtcCallReactions>(*this);
    m_controls = std::make_unique<RtcMediaControlsHelper>(*this);
    m_eventHandler->listenTo(m_deps.frames);

    EventBus &bus = m_deps.bus;
    // A first connection has no call to recover, so just a reconnection starts the recovery.
    m_subscriptions.push_back(bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &event) {
        if (event.isReconnected) spawn(m_recovery->recoverActiveCalls(), "call recovery");
    }));
    // This callback is stored in the media service and has no receiver object to end it, unlike
    // the bus subscriptions and Qt connections here. The `QPointer` check covers a call after this
    // object's destruction, and the destructor also clears the slot.
    m_deps.media.onTransportFailure = [self = QPointer<RtcProvider>(this)] {
        if (self) spawn(self->m_reactions->handleTransportFailure(), "call transport rejoin");
    };
    // Splits the list in two: the ids of the listed channels, and a map from channel to room for
    // those with an active runtime and a room id. A channel marked active without a room id
    // therefore counts as not running.
    m_subscriptions.push_back(bus.on<VoiceChannelsLoadedEvent>(this, [this](const VoiceChannelsLoadedEvent &event) {
        QList<QString> ids;
        QHash<QString, QString> running;
        for (const Conversation &channel : event.channels) {
            ids.append(channel.id);
            if (channel.voiceRuntime && channel.voiceRuntime->active && channel.voiceRuntime->roomId)
                running.insert(channel.id, *channel.voiceRuntime->roomId);
        }
        onVoiceChannelsLoaded(ids, running);
    }));
    // Ids are added to those already known, so a later list never makes an earlier conversation
    // unknown; `resetForSignOut` empties the set. Direct chats below share the same set.
    m_subscriptions.push_back(bus.on<ConversationsLoadedEvent>(this, [this](const ConversationsLoadedEvent &event) {
        for (const Conversation &c : event.conversations) m_knownConversationIds.insert(c.id);
        m_conversationsInitialized = true;
        replayBufferedIfReady();
    }));
    m_subscriptions.push_back(bus.on<DirectChatsLoadedEvent>(this, [this](const DirectChatsLoadedEvent &event) {
        for (const DirectChat &chat : event.chats) m_knownConversationIds.insert(chat.id);
        m_directChatsInitialized = true;
        replayBufferedIfReady();
    }));
    m_subscriptions.push_back(bus.on<IncomingPushCallEvent>(
        this, [this](const IncomingPushCallEvent &event) { m_reactions->onIncomingPushCall(event); }));
    m_subscriptions.push_back(bus.on<GuestAdmittedEvent>(this, [this](const GuestAdmittedEvent &event) {
        spawn(m_reactions->onGuestAdmitted(event.roomId), "call guest admitted");
    }));
    m_subscriptions.push_back(bus.on<ModerationAppliedEvent>(
        this, [this](const ModerationAppliedEvent &event) { m_reactions->onModerationApplied(event); }));
    m_subscriptions.push_back(bus.on<ParticipantKickedEvent>(
        this, [this](const ParticipantKickedEvent &event) { m_reactions->onParticipantKicked(event); }));
    // The loop just logs calls that run on another device. The call itself is touched by
    // `applyVoiceSnapshot`, which gets the whole snapshot, including rooms the user is not in.
    m_subscriptions.push_back(bus.on<VoiceSyncedEvent>(this, [this](const VoiceSyncedEvent &event) {
        for (const VoiceSyncActiveRoom &room : event.snapshot.activeRooms) {
            if (!room.isCurrentUserParticipant) continue;
            const bool ours = m_state.roomId == room.roomId &&
                              (m_state.status == RtcCallStatus::active || m_state.status == RtcCallStatus::connecting);
            if (!ours)
                qDebug().noquote() << QStringLiteral("[VOICE_SYNC] other-device call detected: space=%1 room=%2 conv=%3 localRoom=%4 status=%5")
                                          .arg(event.spaceId, room.roomId, room.conversationId,
                                               m_state.roomId.value_or(QStringLiteral("null")), rtcCallStatusText(m_state.status));
        }
        m_recovery->applyVoiceSnapshot(event.snapshot);
    }));
    // A change in the media service is passed on as `callChanged` directly, without a look at the
    // wake lock, as the call's status is not altered by it. The second connection makes each
    // `callChanged`, from whatever source, also the trigger for speaking detection.
    connect(&m_deps.media, &RtcMediaService::changed, this, &RtcProvider::callChanged);
    connect(this, &RtcProvider::callChanged, this, &RtcProvider::onSpeakingStateChanged);
}

// Both steps use the media service, so it has to outlive this object. They run in the destructor's
// body, while the members are still alive.
RtcProvider::~RtcProvider() {
    m_deps.media.onTransportFailure = nullptr;
    stopSpeakingDetection();
}

// --- Operations -------------------------------------------------------------------------------

QCoro::Task<bool> RtcProvider::startCall(std::optional<QString> conversationId, std::optional<QString> calleeAvatarUrl,
                                         std::optional<QString> calleeName, std::optional<QString> spaceId,
                                         std::optional<QString> targetUserId) {
    // The forwarding methods are not coroutines: they hand back the companion's own task, so
    // awaiting it waits for the companion's work directly.
    return m_actions->startCall(std::move(conversationId), std::move(calleeAvatarUrl), std::move(calleeName),
                                std::move(spaceId), std::move(targetUserId));
}
QCoro::Task<bool> RtcProvider::joinVoiceChannel(QString conversationId) { return m_actions->joinVoiceChannel(std::move(conversationId)); }
QCoro::Task<bool> RtcProvider::joinCall(QString roomId) { return m_actions->joinCall(std::move(roomId)); }
QCoro::Task<bool> RtcProvider::rejoinRoom(QString roomId, QString conversationId) {
    return m_actions->rejoinRoom(std::move(roomId), std::move(conversationId));
}
QCoro::Task<> RtcProvider::declineCall(QString roomId) { return m_actions->declineCall(std::move(roomId)); }
QCoro::Task<> RtcProvider::leaveCall() { return m_actions->leaveCall(); }
QCoro::Task<> RtcProvider::endCall() { return m_actions->endCall(); }
QCoro::Task<> RtcProvider::acceptPendingInteraction() { return m_reactions->acceptPendingInteraction(); }
QCoro::Task<> RtcProvider::declinePendingInteraction() { return m_reactions->declinePendingInteraction(); }
QCoro::Task<Result<ModerationResult>> RtcProvider::applyModeration(QString targetUserId, ModerationAction action) {
    return m_reactions->applyModeration(std::move(targetUserId), action);
}

// The join yields a bool nobody here waits for; the wrapper turns it into a plain task for
// `spawn`.
void RtcProvider::requestJoinVoiceChannel(const QString &conversationId) {
    spawn(discardCallOutcome(joinVoiceChannel(conversationId)), "join voice channel");
}

// Chooses between two forms of a call. With "pending:42" the prefix is cut off and the call goes
// to user "42" without a conversation id, in the given space if there is one. With an ordinary id
// such as "c7" the conversation is enough, and `spaceId` is not used.
void RtcProvider::requestStartCall(const QString &conversationId, const QString &calleeName, const QString &calleeAvatarUrl,
                                   const QString &spaceId) {
    // Views pass an empty string for a missing picture; it becomes an absent value so that the
    // call record does not hold an empty address.
    std::optional<QString> avatar;
    if (!calleeAvatarUrl.isEmpty()) avatar = calleeAvatarUrl;
    if (conversationId.startsWith(DirectChat::kPendingPrefix)) {
        const QString peer = conversationId.mid(DirectChat::kPendingPrefix.size());
        std::optional<QString> space;
        if (!spaceId.isEmpty()) space = spaceId;
        spawn(discardCallOutcome(startCall(std::nullopt, avatar, calleeName, space, peer)), "start call");
        return;
    }
    spawn(discardCallOutcome(startCall(conversationId, avatar, calleeName)), "start call");
}

// The ring may have ended between the view's drawing and the click. Without an incoming call and
// its room id the request does nothing; the same guard protects `requestDecline`.
void RtcProvider::requestAccept() {
    if (m_state.status != RtcCallStatus::incoming || !m_state.roomId) return;
    spawn(discardCallOutcome(joinCall(*m_state.roomId)), "accept call");
}

void RtcProvider::requestDecline() {
    if (m_state.status != RtcCallStatus::incoming || !m_state.roomId) return;
    spawn(declineCall(*m_state.roomId), "decline call");
}

void RtcProvider::requestLeave() { spawn(leaveCall(), "leave call"); }
void RtcProvider::requestToggleMic() { spawn(toggleMic(), "toggle microphone"); }
void RtcProvider::requestToggleCamera() { spawn(toggleCamera(), "toggle camera"); }
void RtcProvider::requestSwitchCamera() { spawn(switchCamera(), "switch camera"); }
void RtcProvider::requestStartScreenShare(const QString &sourceId) { spawn(startScreenShare(sourceId), "start screen share"); }
void RtcProvider::requestStopScreenShare() { spawn(stopScreenShare(), "stop screen share"); }
void RtcProvider::requestSetAudioInputDevice(const QString &deviceId) {
    spawn(setAudioInputDevice(deviceId), "choose microphone");
}
void RtcProvider::requestSetAudioOutputDevice(const QString &deviceId) {
    spawn(setAudioOutputDevice(deviceId), "choose speaker");
}
void RtcProvider::requestUpdateAllDevices() { spawn(updateAllDevices(), "enumerate devices"); }

// The connection is made once, however often a picker asks to start; a second one would deliver
// each level twice. `stopAudioLevelMonitoring` empties the handle, so the next start connects
// again.
void RtcProvider::startAudioLevelMonitoring() {
    if (!m_audioLevelConnection)
        m_audioLevelConnection = connect(&m_deps.media.client(), &RtcMediaClient::audioLevel, this, [this](double level) {
            m_localAudioLevel = level;
            Q_EMIT localAudioLevelChanged();
        });
    m_deps.media.startAudioLevelMonitoring();
}

// The signal is disconnected before the level is zeroed, so a late reading can't put the meter
// back up. Listeners hear of the zero just when the level was something else.
void RtcProvider::stopAudioLevelMonitoring() {
    m_deps.media.stopAudioLevelMonitoring();
    disconnect(m_audioLevelConnection);
    m_audioLevelConnection = {};
    if (m_localAudioLevel != 0) {
        m_localAudioLevel = 0;
        Q_EMIT localAudioLevelChanged();
    }
}

QCoro::Task<> RtcProvider::toggleMic() { return m_controls->toggleMic(); }
QCoro::Task<> RtcProvider::toggleCamera() { return m_controls->toggleCamera(); }
QCoro::Task<> RtcProvider::switchCamera() { return m_controls->switchCamera(); }
QCoro::Task<> RtcProvider::startScreenShare(QString sourceId) { return m_controls->startScreenShare(std::move(sourceId)); }
QCoro::Task<> RtcProvider::stopScreenShare() { return m_controls->stopScreenShare(); }
QCoro::Task<> RtcProvider::setAudioInputDevice(QString deviceId) { return m_controls->setAudioInputDevice(std::move(deviceId)); }
QCoro::Task<> RtcProvider::setAudioOutputDevice(QString deviceId) { return m_controls->setAudioOutputDevice(std::move(deviceId)); }
QCoro::Task<> RtcProvider::toggleSpeaker() { return m_controls->toggleSpeaker(); }
QCoro::Task<> RtcProvider::updateAllDevices() { return m_controls->updateAllDevices(); }
QCoro::Task<int> RtcProvider::waitForRotationDetection() { return m_controls->waitForRotationDetection(); }
const QList<MediaDeviceInfo> &RtcProvider::audioInputDevices() const { return m_controls->audioInputDevices(); }
const QList<MediaDeviceInfo> &RtcProvider::audioOutputDevices() const { return m_controls->audioOutputDevices(); }
const QList<MediaDeviceInfo> &RtcProvider::videoInputDevices() const { return m_controls->videoInputDevices(); }

// Releases the call in two waits and empties the record after them. The new attempt number is
// taken before the first wait, so older flows are stale at once, and it is also what tells this
// reset after the waits whether a newer call has taken the state over.
QCoro::Task<> RtcProvider::clearState() {
    QPointer<RtcProvider> self(this);
    const quint64 attempt = beginAttempt();
    cancelMonitoringTimer();
    stopRingtone();
    m_eventHandler->reset();
    co_await m_deps.wakeLock.disable();
    if (!self) co_return;
    // The lock was released here without `updateWakeLock`, so its flag is corrected by hand. Left
    // at true, it would make the next call look as if it already held the lock, and none would be
    // requested.
    m_wakeLockOn = false;
    co_await m_deps.media.reset();
    // A call started while the media was released owns the state now.
    if (!self || !isCurrent(attempt)) co_return;
    setState(RtcCallState::idleState());
    m_currentRoom.reset();
    m_isInitializing = false;
    m_pendingEvents.clear();
    forgetRoom();
    m_participantJoinTimes.clear();
    m_actions->reset();
    m_controls->reset();
    // The waiting call is taken out of the field before it rings, so a later reset can't ring it
    // again. `ringFor` begins its own attempt and notifies the listeners, hence the return before
    // the notification below.
    if (m_pendingInteraction) {
        const PendingMediaInteraction waiting = *std::exchange(m_pendingInteraction, std::nullopt);
        ringFor(waiting.roomId, waiting.conversationId, waiting.createdBy, waiting.createdByUsername);
        co_return;
    }
    notifyStateChanged();
}

QCoro::Task<> RtcProvider::resetForSignOut() {
    // The waiting call belongs to the user who leaves: it must not ring after the reset.
    m_pendingInteraction.reset();
    // These lists belong to the account, not to one call, so `clearState` leaves them alone and
    // they are emptied here. They go before its waits, so nothing of the old account is readable
    // while the media is being released.
    m_activeRooms.clear();
    m_voiceChannelIds.clear();
    m_knownConversationIds.clear();
    // With the flags down, held room announcements wait again for a voice channel list, this time
    // the next user's.
    m_voiceChannelsInitialized = m_conversationsInitialized = m_directChatsInitialized = false;
    m_bufferedRoomCreated.clear();
    m_pendingVoiceRejoinConversationId.reset();
    m_recovery->forgetRoomChecks();
    co_await clearState();
}

// --- Reads --------------------------------------------------------------------------------------

bool RtcProvider::isInVoiceChannel() const {
    return m_state.status == RtcCallStatus::active && m_state.conversationId &&
           m_voiceChannelIds.contains(*m_state.conversationId);
}

bool RtcProvider::isConnectingToVoiceChannel() const {
    return m_state.status == RtcCallStatus::connecting && m_state.conversationId &&
           m_voiceChannelIds.contains(*m_state.conversationId);
}

std::optional<QString> RtcProvider::currentVoiceChannelConversationId() const {
    if (isInVoiceChannel() || isConnectingToVoiceChannel()) return m_state.conversationId;
    return std::nullopt;
}

// Past the first check, whatever is not an active or connecting voice channel counts as a private
// call, including one that still rings or dials.
std::optional<MediaActivityType> RtcProvider::currentMediaActivityType() const {
    if (m_state.status == RtcCallStatus::idle || m_state.status == RtcCallStatus::ended) return std::nullopt;
    if (isInVoiceChannel() || isConnectingToVoiceChannel()) return MediaActivityType::voiceChannel;
    return MediaActivityType::privateCall;
}

// The room's own start time wins, so someone who joins late sees the age of the room. The locally
// noted start serves while there is no room record, and zero when neither exists. A room started
// at 12:00:00 and read at 12:01:30 gives 90000 ms.
Millis RtcProvider::callDuration() const {
    const QDateTime now = m_deps.clock.now();
    if (m_currentRoom) return Millis(m_currentRoom->startedAt.msecsTo(now));
    if (m_callStartedAt) return Millis(m_callStartedAt->msecsTo(now));
    return Millis(0);
}

bool RtcProvider::isKnownConversation(const QString &conversationId) const {
    return m_voiceChannelIds.contains(conversationId) || m_knownConversationIds.contains(conversationId);
}

// Gives the room a user could join from this conversation. The room of the user's own call is left
// out unless the status is idle, so after a drop to idle the same room is offered again even
// though its id is still in the record.
std::optional<ActiveRoomInfo> RtcProvider::activeRoomForConversation(const QString &conversationId) const {
    const auto it = m_activeRooms.constFind(conversationId);
    if (it == m_activeRooms.constEnd()) return std::nullopt;
    if (m_state.status != RtcCallStatus::idle && m_state.roomId == it->roomId) return std::nullopt;
    return *it;
}

// Unlike `activeRoomForConversation` this counts the user's own call, even while its room is not
// yet in the list.
bool RtcProvider::hasActiveCallInConversation(const QString &conversationId) const {
    if (m_state.status != RtcCallStatus::idle && m_state.conversationId == conversationId) return true;
    return m_activeRooms.contains(conversationId);
}

// --- Bookkeeping --------------------------------------------------------------------------------

void RtcProvider::notifyStateChanged() {
    updateWakeLock();
    Q_EMIT callChanged();
}

// Dialling, connecting and active calls hold the lock; a ringing one does not. The flag changes
// before the request is spawned, so further notifications during the request don't send it again.
void RtcProvider::updateWakeLock() {
    const bool wanted = m_state.status == RtcCallStatus::outgoing || m_state.status == RtcCallStatus::connecting ||
                        m_state.status == RtcCallStatus::active;
    if (wanted == m_wakeLockOn) return;
    m_wakeLockOn = wanted;
    spawn(wanted ? m_deps.wakeLock.enable() : m_deps.wakeLock.disable(), "call wake lock");
}

void RtcProvider::abandonRoom(const QString &roomId, const char *why) {
    // A stale flow may have ended before the service named a room, and then there is nothing to
    // leave.
    if (roomId.isEmpty()) return;
    qDebug().noquote() << QStringLiteral("🚫 RTC: leaving room %1 given to a %2 attempt").arg(roomId, QLatin1StringView(why));
    spawn(leaveAbandonedRoom(m_deps.leaveRoom, roomId), "leave abandoned room");
}

// Changes the status and the error and nothing else: the attempt number stays, and the room and
// media are not released. That is the work of `clearState`.
void RtcProvider::failTo(const QString &error) {
    RtcCallState next = m_state;
    next.status = RtcCallStatus::idle;
    next.error = error;
    setState(next);
    notifyStateChanged();
}

void RtcProvider::toIdle() {
    RtcCallState next = m_state;
    next.status = RtcCallStatus::idle;
    setState(next);
    notifyStateChanged();
}

void RtcProvider::ringFor(const QString &roomId, std::optional<QString> conversationId, std::optional<QString> callerId,
                          std::optional<QString> callerName) {
    RtcCallState ringing = m_state;
    ringing.status = RtcCallStatus::incoming;
    ringing.roomId = roomId;
    ringing.conversationId = std::move(conversationId);
    ringing.callerId = std::move(callerId);
    ringing.callerName = std::move(callerName);
    // The record is a copy of the previous one, so a picture left in it would show the last
    // caller's face on this call.
    ringing.callerAvatarUrl.reset();
    // Every ringing call is audio only; the camera comes later, when the user turns it on.
    ringing.isAudioOnly = true;
    ringing.isCameraPaused = true;
    ringing.isMicMuted = false;
    ringing.error.reset();
    ringing.endNotice.reset();
    // Whatever waited on the previous call (a 2 s clear after its room ended) is stale now.
    beginAttempt();
    setState(ringing);
    startRingtone(roomId);
    notifyStateChanged();
}

void RtcProvider::stopRingtone(std::optional<QString> roomId) {
    spawn(m_deps.sounds.stopRingtone(std::move(roomId)), "stop ringtone");
}

void RtcProvider::startRingtone(std::optional<QString> roomId) {
    spawn(m_deps.sounds.startRingtone(std::move(roomId)), "start ringtone");
}

// The current room and the join times are not touched; `clearState` empties those itself.
void RtcProvider::forgetRoom() {
    m_participants = {};
    m_remoteProducers = {};
    m_recvTransportId.reset();
    m_leftParticipants.clear();
    m_callStartedAt.reset();
}

// The map is keyed by conversation, so a room has to be found by value. `erase` returns the next
// entry, which keeps the iterator valid without a second step.
void RtcProvider::removeActiveRoomsOf(const QString &roomId) {
    for (auto it = m_activeRooms.begin(); it != m_activeRooms.end();)
        it = it->roomId == roomId ? m_activeRooms.erase(it) : std::next(it);
}

void RtcProvider::removeProducersOf(const QString &userId) {
    for (auto it = m_remoteProducers.begin(); it != m_remoteProducers.end();) {
        if (it->userId == userId) {
            // The stream goes first because it is looked up by the entry's key, which can't be
            // read once the entry is erased.
            m_deps.media.removeRemoteStream(it.key());
            it = m_remoteProducers.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes a function and not a finished task, because a QCoro task begins to run as soon as it is
// created. Buffering the function keeps the frame from touching the call until the replay calls
// it.
void RtcProvider::handleRealtimeEvent(std::function<QCoro::Task<>()> apply) {
    if (m_isInitializing) {
        qDebug().noquote() << "⏳ RTC: Buffering event while initializing...";
        m_pendingEvents.append(std::move(apply));
        return;
    }
    spawn(apply(), "voice frame");
}

QCoro::Task<> RtcProvider::processPendingEvents() {
    QPointer<RtcProvider> self(this);
    qDebug().noquote() << QStringLiteral("📤 RTC: Processing %1 pending events").arg(m_pendingEvents.size());
    // The buffer is swapped for an empty one before the first wait. A frame buffered during the
    // replay lands in the new list and can't disturb this loop, and the functions stay alive in
    // the local list while their tasks run.
    const QList<std::function<QCoro::Task<>()>> frames = std::exchange(m_pendingEvents, {});
    for (const auto &apply : frames) {
        // One frame finishes before the next starts, so a join and a later leave of the same
        // member take effect in that order.
        co_await apply();
        if (!self) co_return;
    }
}

// Producers the roster lists for the other members: new ones added, known ones take the
// roster's paused flag and data.
void RtcProvider::populateRemoteProducersFromRoster() {
    // The user's own producers are skipped, so their own media is not consumed as a remote one.
    // Producers that the roster doesn't list stay in the map: this merges and never removes.
    const std::optional<User> user = currentUser();
    for (const RtcParticipant &participant : m_participants) {
        if (user && participant.userId == user->userId) continue;
        for (const RtcParticipantProducer &listed : participant.producers) {
            if (listed.id.isEmpty()) continue;
            const auto known = m_remoteProducers.constFind(listed.id);
            if (known == m_remoteProducers.constEnd()) {
                RtcProducer producer;
                producer.producerId = listed.id;
                // A listed producer may lack its owner's id; the participant it is listed under
                // stands in.
                producer.userId = listed.userId.value_or(participant.userId);
                producer.kind = listed.kind;
                producer.paused = listed.paused;
                producer.appData = listed.appData;
                m_remoteProducers.insert(listed.id, producer);
            } else {
                RtcProducer updated = *known;
                updated.paused = listed.paused;
                // A roster entry without data does not wipe what an earlier message supplied.
                if (listed.appData) updated.appData = listed.appData;
                m_remoteProducers.insert(listed.id, updated);
            }
        }
    }
}

// --- Monitoring and speaking --------------------------------------------------------------------

void RtcProvider::startMonitoring() {
    cancelMonitoringTimer();
    // The number is fixed when monitoring starts, so a tick that outlives its call finds itself
    // stale in `monitoringTick`.
    const quint64 attempt = m_attempt;
    m_monitoringTimer = m_deps.clock.startTimer(kMonitoringInterval, true, this, [this, attempt] {
        if (m_state.status == RtcCallStatus::active) spawn(monitoringTick(attempt), "call monitoring");
    });
}

void RtcProvider::cancelMonitoringTimer() { m_monitoringTimer.reset(); }

QCoro::Task<> RtcProvider::monitoringTick(quint64 attempt) {
    QPointer<RtcProvider> self(this);
    qDebug().noquote() << "📊 --- RTC Monitoring ---";
    // Producers whose stream is missing (a consumption that failed) are consumed again.
    const QHash<QString, RtcProducer> known = m_remoteProducers;
    for (const RtcProducer &producer : known) {
        // Tested on each round, because the previous producer's consumption may have outlasted the
        // call or this object.
        if (!self || !isCurrent(attempt)) co_return;
        if (producer.kind == QLatin1StringView("audio"))
            qDebug().noquote() << QStringLiteral("   🔉 Tracking remote audio from: %1 (ID: %2)").arg(producer.userId, producer.producerId);
        // Skips producers that already have a stream, and those that were removed from the live
        // map after the copy was taken.
        if (m_deps.media.remoteStreams().contains(producer.producerId) || !m_remoteProducers.contains(producer.producerId))
            continue;
        qDebug().noquote() << QStringLiteral("🔄 Monitoring sync: consuming missed producer %1 (%2)").arg(producer.producerId, producer.userId);
        co_await m_eventHandler->consumeProducer(producer);
    }
}

// Runs on each `callChanged`, so it compares the status with the flag and acts just on the
// transition. An active call that notifies ten times starts detection once.
void RtcProvider::onSpeakingStateChanged() {
    const bool active = m_state.status == RtcCallStatus::active;
    if (active && !m_speakingDetection) startSpeakingDetection();
    else if (!active && m_speakingDetection) stopSpeakingDetection();
}

void RtcProvider::startSpeakingDetection() {
    QObject::disconnect(m_speakingLevelsConnection);
    // Set before the service is started: if the service signals a change meanwhile, the nested
    // `onSpeakingStateChanged` finds detection running and doesn't start it again.
    m_speakingDetection = true;
    m_deps.media.startSpeakingDetection();
    m_speakingLevelsConnection = connect(&m_deps.media.client(), &RtcMediaClient::speakingLevels, this,
                                         [this](const QHash<QString, double> &levels) {
                                             m_speakingLevels = levels;
                                             Q_EMIT speakingLevelsChanged();
                                         });
}

// The flag makes a second stop harmless, which the destructor relies on when no call was active.
// The emptied levels are announced so that views drop their speaking marks.
void RtcProvider::stopSpeakingDetection() {
    if (!m_speakingDetection) return;
    m_speakingDetection = false;
    QObject::disconnect(m_speakingLevelsConnection);
    m_speakingLevels.clear();
    m_deps.media.stopSpeakingDetection();
    Q_EMIT speakingLevelsChanged();
}

// --- Lists of the conversations side ------------------------------------------------------------

void RtcProvider::onVoiceChannelsLoaded(const QList<QString> &channelIds, const QHash<QString, QString> &runningRooms) {
    m_voiceChannelIds = QSet<QString>(channelIds.begin(), channelIds.end());
    m_voiceChannelsInitialized = true;
    // Brings the known rooms in line with the listed channels and leaves other conversations
    // alone. With channels a and b, a running in r1, and known rooms b→r0 and c→r2, the result is
    // a→r1 and c→r2.
    for (const QString &id : channelIds) {
        if (runningRooms.contains(id)) m_activeRooms.insert(id, ActiveRoomInfo{runningRooms.value(id), id, std::nullopt});
        else m_activeRooms.remove(id);
    }
    // Held announcements are replayed once the channel ids and rooms above are up to date. The
    // buffer is emptied first, so anything added to it during the replay is kept for the next one.
    for (const BufferedRoomCreated &held : std::exchange(m_bufferedRoomCreated, {}))
        m_eventHandler->onRoomCreated({held.roomId, held.conversationId, held.createdBy, held.createdByUsername, held.isDirect});
    // The wish to rejoin is used up by this list, whether or not the room still runs; a later list
    // won't pull the user back into the channel. It is checked after the replay, which may have
    // announced the room.
    if (m_pendingVoiceRejoinConversationId) {
        const QString conversationId = *std::exchange(m_pendingVoiceRejoinConversationId, std::nullopt);
        if (m_activeRooms.contains(conversationId)) spawn(rejoinVoiceChannelAfterReconnect(conversationId), "voice channel rejoin");
    }
    Q_EMIT callChanged();
}

QCoro::Task<> RtcProvider::rejoinVoiceChannelAfterReconnect(QString conversationId) {
    QPointer<RtcProvider> self(this);
    const quint64 attempt = m_attempt;
    qDebug().noquote() << "🔄 Reconnect: Auto-rejoining voice channel:" << conversationId;
    // The attempt number was taken before this pause, so a call begun during it is noticed below.
    co_await m_deps.clock.delay(kBeforeVoiceChannelRejoin);
    // The user chose another call meanwhile: that one stays.
    if (!self || !isCurrent(attempt) || m_state.status != RtcCallStatus::idle) co_return;
    const bool joined = co_await joinVoiceChannel(conversationId);
    // The join has an attempt of its own, so the earlier number says nothing now and the status is
    // judged instead. The error text is set from idle or connecting; another status, such as an
    // incoming call, is left as it is.
    if (!self || joined || m_state.status == RtcCallStatus::active) co_return;
    if (m_state.status == RtcCallStatus::idle || m_state.status == RtcCallStatus::connecting)
        failTo(QStringLiteral("Voice channel disconnected. Tap to rejoin."));
}

// Called when conversations or direct chats arrive, so that held announcements are looked at again
// with the newly known ids. Until the voice channels have loaded they stay held, and
// `onVoiceChannelsLoaded` replays them itself.
void RtcProvider::replayBufferedIfReady() {
    if (!m_voiceChannelsInitialized || m_bufferedRoomCreated.isEmpty()) return;
    for (const BufferedRoomCreated &held : std::exchange(m_bufferedRoomCreated, {}))
        m_eventHandler->onRoomCreated({held.roomId, held.conversationId, held.createdBy, held.createdByUsername, held.isDirect});
}

} // namespace vintorra
