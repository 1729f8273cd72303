#pragma once

#include "core/events/event_bus.h"
#include "core/exceptions/result.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/entities/buffered_room_created.h"
#include "domain/entities/left_participant_info.h"
#include "domain/entities/moderation_action.h"
#include "domain/entities/moderation_result.h"
#include "domain/entities/rtc_call_state.h"
#include "domain/entities/rtc_participant.h"
#include "domain/entities/rtc_producer.h"
#include "domain/entities/rtc_room.h"
#include "domain/entities/user.h"
#include "domain/services/media/media_stream.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApplyModerationUseCase;
class CallSoundService;
class ConnectRtcTransportUseCase;
class ConsumeRtcMediaUseCase;
class CreateRtcRoomUseCase;
class GetRtcRoomStateUseCase;
class JoinRtcRoomUseCase;
class JoinVoiceChannelUseCase;
class LeaveRtcRoomUseCase;
class ListVoiceParticipantsUseCase;
class ProduceRtcMediaUseCase;
class ResumeRtcConsumerUseCase;
class ResumeRtcProducerUseCase;
class RtcRepository;
class ToggleRtcProducerUseCase;
class RtcMediaService;
class VoiceFrameDecoder;
class WakeLockService;
class RtcCallActions;
class RtcCallSetup;
class RtcCallRecovery;
class RtcCallReactions;
class RtcEventHandler;
class RtcMediaControlsHelper;

// The one holder of what the client knows about calls: the user's call (`state`), its room, the
// participants and the other members' producers, the rooms running in conversations, a call that
// waits behind the current one, and who speaks. The companions do the work on its fields: the
// actions (start, join, accept, decline, leave), the set-up of a joined room, the recovery after a
// reconnection, the reactions to transport failures and announced calls, and the handling of the
// service's voice frames.
//
// Every join is an attempt with its own number (`beginAttempt`); a reset or a newer join makes the
// older attempt stale, and a flow re-checks after each wait that the holder lives and its attempt is
// current. A stale flow writes nothing; a room the service gave it is left again.
class RtcProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(int status READ statusIndex NOTIFY callChanged)
    Q_PROPERTY(QString roomId READ roomIdText NOTIFY callChanged)
    Q_PROPERTY(QString conversationId READ conversationIdText NOTIFY callChanged)
    Q_PROPERTY(QString callerName READ callerNameText NOTIFY callChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY callChanged)
    Q_PROPERTY(QString endNotice READ endNoticeText NOTIFY callChanged)
    Q_PROPERTY(bool isInVoiceChannel READ isInVoiceChannel NOTIFY callChanged)
    Q_PROPERTY(bool isConnectingToVoiceChannel READ isConnectingToVoiceChannel NOTIFY callChanged)
    Q_PROPERTY(QString currentVoiceChannelConversationId READ currentVoiceChannelText NOTIFY callChanged)
    Q_PROPERTY(int participantCount READ participantCount NOTIFY callChanged)
    Q_PROPERTY(bool isMicMuted READ isMicMuted NOTIFY callChanged)
    Q_PROPERTY(bool isCameraPaused READ isCameraPaused NOTIFY callChanged)
    Q_PROPERTY(bool isScreenSharing READ isScreenSharing NOTIFY callChanged)
    Q_PROPERTY(double localAudioLevel READ localAudioLevel NOTIFY localAudioLevelChanged)
public:
    struct Dependencies {
        CreateRtcRoomUseCase &createRoom;
        JoinRtcRoomUseCase &joinRoom;
        LeaveRtcRoomUseCase &leaveRoom;
        GetRtcRoomStateUseCase &getRoomState;
        ConnectRtcTransportUseCase &connectTransport;
        ProduceRtcMediaUseCase &produce;
        ResumeRtcProducerUseCase &resumeProducer;
        ConsumeRtcMediaUseCase &consume;
        ResumeRtcConsumerUseCase &resumeConsumer;
        JoinVoiceChannelUseCase &joinVoiceChannel;
        ListVoiceParticipantsUseCase &listParticipants;
        CallSoundService &sounds;
        WakeLockService &wakeLock;
        VoiceFrameDecoder &frames;
        EventBus &bus;
        RtcMediaService &media;
        Clock &clock;
        // The signed-in user; none while nobody is signed in.
        std::function<std::optional<User>()> currentUser;
        // "voice.producer.pause"/"resume" after a local mute or camera toggle; none sends nothing.
        ToggleRtcProducerUseCase *toggleProducer = nullptr;
        // Moderation of other participants; none refuses it as outside a call.
        ApplyModerationUseCase *applyModeration = nullptr;
        // "voice.producer.close" of the own screen share; none leaves it to the service's clean-up.
        RtcRepository *repository = nullptr;
    };

    // The waits of a call, on the clock.
    static constexpr Millis kMonitoringInterval = 10s;
    static constexpr Millis kAfterLeavingRoom = 500ms;
    static constexpr Millis kBeforeFinalProducerSync = 1500ms;
    static constexpr Millis kClearAfterRoomEnded = 2s;
    static constexpr Millis kBeforeVoiceChannelRejoin = 1s;
    static constexpr Millis kBeforeTransportRejoin = 500ms;
    static constexpr Millis kBetweenTransportRejoins = 2s;

    explicit RtcProvider(Dependencies deps, QObject *parent = nullptr);
    ~RtcProvider() override;

    // --- What the user asks (the companions carry them out) ---
    QCoro::Task<bool> startCall(std::optional<QString> conversationId, std::optional<QString> calleeAvatarUrl,
                                std::optional<QString> calleeName, std::optional<QString> spaceId = std::nullopt,
                                std::optional<QString> targetUserId = std::nullopt);
    QCoro::Task<bool> joinVoiceChannel(QString conversationId);
    QCoro::Task<bool> joinCall(QString roomId);
    QCoro::Task<bool> rejoinRoom(QString roomId, QString conversationId);
    QCoro::Task<> declineCall(QString roomId);
    QCoro::Task<> leaveCall();
    QCoro::Task<> endCall();
    QCoro::Task<> acceptPendingInteraction();
    QCoro::Task<> declinePendingInteraction();
    // Mutes a participant's medium or removes them, in the current room; on success the call drops
    // the closed producers' media (and, for a removal, the participant). "Не в звонке" outside a room.
    QCoro::Task<Result<ModerationResult>> applyModeration(QString targetUserId, ModerationAction action);
    // Back to idle: media released, every per-call field emptied; a waiting call then rings.
    QCoro::Task<> clearState();

    // The views' entry points: each starts its operation and leaves the outcome to the state.
    Q_INVOKABLE void requestJoinVoiceChannel(const QString &conversationId);
    // A direct chat not created yet ("pending:<user id>") has no id the service knows: the call then
    // goes to that person in `spaceId`, as a call from a profile does.
    Q_INVOKABLE void requestStartCall(const QString &conversationId, const QString &calleeName,
                                      const QString &calleeAvatarUrl, const QString &spaceId = {});
    Q_INVOKABLE void requestAccept();
    Q_INVOKABLE void requestDecline();
    Q_INVOKABLE void requestLeave();
    Q_INVOKABLE void requestToggleMic();
    Q_INVOKABLE void requestToggleCamera();
    Q_INVOKABLE void requestSwitchCamera();
    Q_INVOKABLE void requestSetAudioInputDevice(const QString &deviceId);
    Q_INVOKABLE void requestSetAudioOutputDevice(const QString &deviceId);
    Q_INVOKABLE void requestUpdateAllDevices();
    // Shares the screen or window the user picked (its capture source id); stop ends the share.
    Q_INVOKABLE void requestStartScreenShare(const QString &sourceId);
    Q_INVOKABLE void requestStopScreenShare();
    // The live microphone level runs only while a device picker is open.
    Q_INVOKABLE void startAudioLevelMonitoring();
    Q_INVOKABLE void stopAudioLevelMonitoring();

    // --- Media controls (the views reach them only through these) ---
    QCoro::Task<> toggleMic();
    QCoro::Task<> toggleCamera();
    QCoro::Task<> switchCamera();
    QCoro::Task<> setAudioInputDevice(QString deviceId);
    QCoro::Task<> setAudioOutputDevice(QString deviceId);
    QCoro::Task<> toggleSpeaker();
    QCoro::Task<> startScreenShare(QString sourceId);
    QCoro::Task<> stopScreenShare();
    QCoro::Task<> updateAllDevices();
    QCoro::Task<int> waitForRotationDetection();
    const QList<MediaDeviceInfo> &audioInputDevices() const;
    const QList<MediaDeviceInfo> &audioOutputDevices() const;
    const QList<MediaDeviceInfo> &videoInputDevices() const;

    // --- What the views read ---
    const RtcCallState &state() const { return m_state; }
    const std::optional<RtcRoom> &currentRoom() const { return m_currentRoom; }
    const QList<RtcParticipant> &participants() const { return m_participants; }
    const QHash<QString, RtcProducer> &remoteProducers() const { return m_remoteProducers; }
    const QHash<QString, LeftParticipantInfo> &leftParticipants() const { return m_leftParticipants; }
    const QHash<QString, QDateTime> &participantJoinTimes() const { return m_participantJoinTimes; }
    const QHash<QString, ActiveRoomInfo> &activeRooms() const { return m_activeRooms; }
    const std::optional<PendingMediaInteraction> &pendingInteraction() const { return m_pendingInteraction; }
    const QHash<QString, double> &speakingLevels() const { return m_speakingLevels; }
    const QSet<QString> &voiceChannelIds() const { return m_voiceChannelIds; }
    const std::optional<QString> &recvTransportId() const { return m_recvTransportId; }
    bool isInitializing() const { return m_isInitializing; }
    std::optional<User> currentUser() const { return m_deps.currentUser ? m_deps.currentUser() : std::nullopt; }

    bool isInVoiceChannel() const;
    bool isMicMuted() const { return m_state.isMicMuted; }
    bool isCameraPaused() const { return m_state.isCameraPaused; }
    bool isScreenSharing() const { return m_state.isScreenSharing; }
    double localAudioLevel() const { return m_localAudioLevel; }
    bool isConnectingToVoiceChannel() const;
    std::optional<QString> currentVoiceChannelConversationId() const;
    std::optional<MediaActivityType> currentMediaActivityType() const;
    Millis callDuration() const;
    bool isKnownConversation(const QString &conversationId) const;
    std::optional<ActiveRoomInfo> activeRoomForConversation(const QString &conversationId) const;
    bool hasActiveCallInConversation(const QString &conversationId) const;
    RtcMediaService &media() const { return m_deps.media; }
    // Where the call views publish what they learn of the media (a rendered picture's rotation).
    EventBus &eventBus() const { return m_deps.bus; }

    // Updates the wake lock from the status, then tells the listeners.
    void notifyStateChanged();

    QCoro::Task<> resetForSignOut() override;

Q_SIGNALS:
    // The call, its room, participants, producers or the known rooms changed.
    void callChanged();
    // Only the speaking levels changed (many times a second while a call runs).
    void speakingLevelsChanged();
    // The own microphone's level (0..1) while monitored.
    void localAudioLevelChanged();

private:
    friend class RtcCallActions;
    friend class RtcCallSetup;
    friend class RtcCallRecovery;
    friend class RtcCallReactions;
    friend class RtcEventHandler;
    friend class RtcMediaControlsHelper;

    int statusIndex() const { return static_cast<int>(m_state.status); }
    QString roomIdText() const { return m_state.roomId.value_or(QString()); }
    QString conversationIdText() const { return m_state.conversationId.value_or(QString()); }
    QString callerNameText() const { return m_state.callerName.value_or(QString()); }
    QString errorText() const { return m_state.error.value_or(QString()); }
    QString endNoticeText() const { return m_state.endNotice.value_or(QString()); }
    QString currentVoiceChannelText() const { return currentVoiceChannelConversationId().value_or(QString()); }
    int participantCount() const { return static_cast<int>(m_participants.size()); }

    // --- Attempts ---
    // A new join (or a reset) begins: every flow of an older attempt is stale from now on.
    quint64 beginAttempt() { return ++m_attempt; }
    bool isCurrent(quint64 attempt) const { return attempt == m_attempt; }
    // A stale flow got a room from the service: leave it again, so no ghost participant stays.
    void abandonRoom(const QString &roomId, const char *why);

    // The one place the call record changes.
    void setState(RtcCallState state) { m_state = std::move(state); }
    // Status idle with a failure text; the listeners are told.
    void failTo(const QString &error);
    // Status idle, the rest (the last error among it) kept; the listeners are told.
    void toIdle();
    // A call that rings for the user (the other fields of the current record kept).
    void ringFor(const QString &roomId, std::optional<QString> conversationId, std::optional<QString> callerId,
                 std::optional<QString> callerName);
    void stopRingtone(std::optional<QString> roomId = std::nullopt);
    void startRingtone(std::optional<QString> roomId = std::nullopt);
    // A reset's per-call part: the room, its participants and producers, the receive transport.
    void forgetRoom();
    void removeActiveRoomsOf(const QString &roomId);
    void removeProducersOf(const QString &userId);
    void populateRemoteProducersFromRoster();

    // Server frames: applied at once, or kept in arrival order while a room is being set up.
    void handleRealtimeEvent(std::function<QCoro::Task<>()> apply);
    QCoro::Task<> processPendingEvents();

    void startMonitoring();
    void cancelMonitoringTimer();
    QCoro::Task<> monitoringTick(quint64 attempt);
    void onSpeakingStateChanged();
    void startSpeakingDetection();
    void stopSpeakingDetection();
    void updateWakeLock();

    void onVoiceChannelsLoaded(const QList<QString> &channelIds, const QHash<QString, QString> &runningRooms);
    void replayBufferedIfReady();
    QCoro::Task<> rejoinVoiceChannelAfterReconnect(QString conversationId);

    Dependencies m_deps;

    RtcCallState m_state;
    std::optional<RtcRoom> m_currentRoom;
    QList<RtcParticipant> m_participants;
    QHash<QString, RtcProducer> m_remoteProducers;
    std::optional<QString> m_recvTransportId;
    QHash<QString, LeftParticipantInfo> m_leftParticipants;
    QHash<QString, QDateTime> m_participantJoinTimes;
    QList<std::function<QCoro::Task<>()>> m_pendingEvents;
    bool m_isInitializing = false;
    bool m_isRejoining = false;
    std::optional<QDateTime> m_callStartedAt;
    QHash<QString, ActiveRoomInfo> m_activeRooms;
    std::optional<PendingMediaInteraction> m_pendingInteraction;
    QSet<QString> m_voiceChannelIds;
    bool m_voiceChannelsInitialized = false;
    QList<BufferedRoomCreated> m_bufferedRoomCreated;
    std::optional<QString> m_pendingVoiceRejoinConversationId;
    QSet<QString> m_knownConversationIds;
    bool m_conversationsInitialized = false;
    bool m_directChatsInitialized = false;
    QHash<QString, double> m_speakingLevels;
    double m_localAudioLevel = 0;
    QMetaObject::Connection m_audioLevelConnection;

    quint64 m_attempt = 0;
    bool m_wakeLockOn = false;
    bool m_speakingDetection = false;
    QMetaObject::Connection m_speakingLevelsConnection;
    DeferredTimer m_monitoringTimer;
    std::vector<Subscription> m_subscriptions;

    std::unique_ptr<RtcEventHandler> m_eventHandler;
    std::unique_ptr<RtcCallSetup> m_setup;
    std::unique_ptr<RtcCallRecovery> m_recovery;
    std::unique_ptr<RtcCallActions> m_actions;
    std::unique_ptr<RtcCallReactions> m_reactions;
    std::unique_ptr<RtcMediaControlsHelper> m_controls;
};

} // namespace vintorra
