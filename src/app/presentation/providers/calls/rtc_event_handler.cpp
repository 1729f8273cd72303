/*
 * Applies decoded voice frames to the holder's call state: rooms, participants, producers and the
 * ringing of incoming calls. listenTo connects the decoder's signals and hands most frames to the
 * holder as deferred work, so a handler judges a frame by the state at the time it runs, not at
 * its arrival. A new producer takes a longer path through consumeProducer, which waits for the
 * service and the media engine and has to notice when the call has changed meanwhile. The other
 * handlers finish without waiting and leave sounds and requests to detached tasks.
 */
#include "presentation/providers/calls/rtc_event_handler.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/voice_frame_decoder.h"
#include "data/services/call_sound_service.h"
#include "domain/events/call_events.h"
#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/consume_rtc_media_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_consumer_use_case.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <utility>

namespace vintorra {

namespace {

// A finished task for handlers with nothing to wait for. The lambda returning it is a plain
// function, not a coroutine, so apply() has run in full by the time the holder gets the task.
QCoro::Task<> voiceFrameApplied() { co_return; }

// Runs detached from the frame that started it, so the room id is taken by value. A failure is
// only logged, as the new call rings either way.
QCoro::Task<> declineSupersededCall(LeaveRtcRoomUseCase &leave, QString roomId) {
    const Result<bool> left = co_await leave.execute(roomId);
    if (left.isFailure()) qDebug().noquote() << "⚠️ Error declining previous pending:" << left.errorMessage();
}

} // namespace

void RtcEventHandler::listenTo(VoiceFrameDecoder &frames) {
    // The holder is the context object of the connections, so Qt drops them when it is destroyed
    // and no lambda runs against a holder that is gone.
    RtcProvider *holder = &p;
    // Each frame becomes a deferred application, so the holder can keep it while a room is set up.
    const auto later = [holder](std::function<void()> apply) {
        holder->handleRealtimeEvent([apply = std::move(apply)]() -> QCoro::Task<> {
            apply();
            return voiceFrameApplied();
        });
    };
    QObject::connect(&frames, &VoiceFrameDecoder::roomCreated, holder,
                     [this, later](const VoiceRoomCreatedFrame &f) { later([this, f] { onRoomCreated(f); }); });
    QObject::connect(&frames, &VoiceFrameDecoder::participantJoined, holder,
                     [this, later](const VoiceParticipantJoinedFrame &f) { later([this, f] { onParticipantJoined(f); }); });
    QObject::connect(&frames, &VoiceFrameDecoder::participantLeft, holder,
                     [this, later](const VoiceParticipantLeftFrame &f) { later([this, f] { onParticipantLeft(f); }); });
    // The end of the room being set up ends the set-up too: kept until the set-up is over, it would
    // be lost with a set-up that fails because its room is gone, and the call would show a failure.
    QObject::connect(&frames, &VoiceFrameDecoder::roomEnded, holder, [this, later](const VoiceRoomEndedFrame &f) {
        if (p.m_isInitializing && p.m_state.roomId == f.roomId) onRoomEnded(f);
        else later([this, f] { onRoomEnded(f); });
    });
    QObject::connect(&frames, &VoiceFrameDecoder::callMissed, holder,
                     [this, later](const VoiceCallMissedFrame &f) { later([this, f] { onCallMissed(f); }); });
    // This handler waits for the service, so its own task is returned instead of a finished one.
    QObject::connect(&frames, &VoiceFrameDecoder::newProducer, holder, [this, holder](const VoiceNewProducerFrame &f) {
        holder->handleRealtimeEvent([this, f]() { return onNewProducer(f); });
    });
    QObject::connect(&frames, &VoiceFrameDecoder::producerClosed, holder,
                     [this, later](const QString &id) { later([this, id] { onProducerClosed(id); }); });
    QObject::connect(&frames, &VoiceFrameDecoder::producerPausedChanged, holder, [this, later](const QString &id, bool paused) {
        later([this, id, paused] { onProducerPaused(id, paused); });
    });
    QObject::connect(&frames, &VoiceFrameDecoder::producerMetadataUpdated, holder,
                     [this, later](const QString &id, const QJsonObject &data) {
                         later([this, id, data] { onProducerMetadataUpdated(id, data); });
                     });
    QObject::connect(&frames, &VoiceFrameDecoder::voicePresenceUpdated, holder,
                     [this, later](const VoicePresenceUpdatedEvent &e) {
                         // The event is a reference that need not outlive the signal, so its
                         // values are copied out for the deferred run. They are given by position
                         // and must keep the order of Fields.
                         VoicePresenceUpdatedEvent::Fields fields{e.conversationId, e.roomId, e.participants,
                                                                  e.speakersCount, e.screenSharesCount, e.preview, e.profile};
                         later([this, fields] { onVoicePresenceUpdated(VoicePresenceUpdatedEvent(fields)); });
                     });
}

// Sorts a new room by what is known of its conversation: a voice channel is announced on the bus,
// a room that cannot be judged yet is kept, the user's own call is passed over, and a direct call
// from someone else rings. Any other room is only listed as active.
void RtcEventHandler::onRoomCreated(const VoiceRoomCreatedFrame &f) {
    const std::optional<User> user = p.currentUser();
    qDebug().noquote() << QStringLiteral("📞 onRoomCreated: roomId=%1, conversationId=%2, createdBy=%3, isDirect=%4, currentStatus=%5")
                              .arg(f.roomId, f.conversationId, f.createdBy)
                              .arg(f.isDirect)
                              .arg(rtcCallStatusText(p.m_state.status));
    // Recorded before the returns below, so a kept room or the user's own call is listed too. The
    // key is the conversation, so a newer room replaces the older entry.
    p.m_activeRooms.insert(f.conversationId, ActiveRoomInfo{f.roomId, f.conversationId, f.createdByUsername});
    if (p.m_voiceChannelIds.contains(f.conversationId)) {
        p.m_deps.bus.emit(VoiceRoomActiveEvent(f.conversationId, f.roomId));
        p.notifyStateChanged();
        return;
    }
    // Until the voice channels are loaded, a channel's room cannot be told from a call, and the
    // user could be rung for a channel.
    if (!p.m_voiceChannelsInitialized) {
        p.m_bufferedRoomCreated.append({f.roomId, f.conversationId, f.createdBy, f.createdByUsername, f.isDirect});
        return;
    }
    if (user && f.createdBy == user->userId) return;
    if (f.isDirect) {
        // An unknown conversation counts as new only when both lists are loaded; before that it
        // may simply not have arrived yet.
        if (!p.isKnownConversation(f.conversationId) && p.m_conversationsInitialized && p.m_directChatsInitialized) {
            p.m_knownConversationIds.insert(f.conversationId);
            p.m_deps.bus.emit(DirectChatCreatedByCallEvent(f.conversationId));
        }
        const RtcCallStatus status = p.m_state.status;
        if (status != RtcCallStatus::active && status != RtcCallStatus::connecting) {
            p.ringFor(f.roomId, f.conversationId, f.createdBy, f.createdByUsername);
            return;
        }
        // One call can wait beside the current one. If room B is waiting and room C calls, B is
        // left on the service and taken off the active rooms, and C takes its place. A repeated
        // frame for B must not decline B itself, hence the comparison of ids.
        if (p.m_pendingInteraction && p.m_pendingInteraction->roomId != f.roomId) {
            const QString previous = p.m_pendingInteraction->roomId;
            qDebug().noquote() << "📞 Declining previous pending interaction:" << previous;
            spawn(declineSupersededCall(p.m_deps.leaveRoom, previous), "decline previous pending call");
            p.removeActiveRoomsOf(previous);
        }
        p.m_pendingInteraction = PendingMediaInteraction{MediaInteractionType::incomingCall, f.roomId, f.conversationId,
                                                         f.createdBy, f.createdByUsername};
        p.startRingtone(f.roomId);
    }
    p.notifyStateChanged();
}

void RtcEventHandler::onParticipantJoined(const VoiceParticipantJoinedFrame &f) {
    // m_state.roomId is optional, and an empty one is unequal to any id, so without a current room
    // the frame is ignored.
    if (f.roomId != p.m_state.roomId) {
        qDebug().noquote() << QStringLiteral("⚠️ onParticipantJoined ignored: roomId mismatch (%1 != %2)")
                                  .arg(f.roomId, p.m_state.roomId.value_or("null"));
        return;
    }
    // Done before the duplicate check, so that a user already listed does not stay among those who
    // left. The result tells a return from a first arrival and decides on the sound below.
    const bool rejoined = p.m_leftParticipants.remove(f.userId);
    const bool listed = std::any_of(p.m_participants.cbegin(), p.m_participants.cend(),
                                    [&f](const RtcParticipant &x) { return x.userId == f.userId; });
    if (listed) return;
    RtcParticipant joined;
    joined.userId = f.userId;
    joined.username = f.username.value_or(QStringLiteral("Участник"));
    joined.firstName = f.firstName;
    joined.lastName = f.lastName;
    joined.avatarUrl = f.avatarUrl;
    joined.joinedAt = p.m_deps.clock.now();
    joined.isGuest = f.isGuest;
    p.m_participants.append(joined);
    p.m_participantJoinTimes.insert(f.userId, joined.joinedAt);
    const std::optional<User> user = p.currentUser();
    if (!user || f.userId != user->userId) {
        p.stopRingtone(f.roomId);
        // In a voice channel another user's arrival is heard each time, elsewhere only a return
        // is. The first answer to a direct call is silent, but once onParticipantLeft has noted
        // that user, the next arrival plays the sound.
        const bool voiceChannel = p.m_state.conversationId && p.m_voiceChannelIds.contains(*p.m_state.conversationId);
        if (voiceChannel || rejoined) spawn(p.m_deps.sounds.playEnterSound(), "enter sound");
    }
    p.notifyStateChanged();
}

void RtcEventHandler::onParticipantLeft(const VoiceParticipantLeftFrame &f) {
    if (f.roomId != p.m_state.roomId) return;
    QString name = f.username.value_or(QStringLiteral("Participant"));
    // The name is looked up before the entry is removed, and the list's display name wins over the
    // username in the frame.
    for (const RtcParticipant &x : p.m_participants)
        if (x.userId == f.userId) {
            name = x.displayName();
            break;
        }
    p.m_participants.removeIf([&f](const RtcParticipant &x) { return x.userId == f.userId; });
    p.m_participantJoinTimes.remove(f.userId);
    p.m_leftParticipants.insert(f.userId, LeftParticipantInfo{name});
    p.removeProducersOf(f.userId);
    spawn(p.m_deps.sounds.playExitSound(), "exit sound");
    p.notifyStateChanged();
}

void RtcEventHandler::onRoomEnded(const VoiceRoomEndedFrame &f) {
    // Has to be found before removeActiveRoomsOf takes away the entry that links the room to its
    // conversation.
    std::optional<QString> conversation;
    for (const ActiveRoomInfo &info : std::as_const(p.m_activeRooms))
        if (info.roomId == f.roomId) {
            conversation = info.conversationId;
            break;
        }
    p.removeActiveRoomsOf(f.roomId);
    if (p.m_pendingInteraction && p.m_pendingInteraction->roomId == f.roomId) {
        p.stopRingtone(f.roomId);
        p.m_pendingInteraction.reset();
    }
    if (conversation && p.m_voiceChannelIds.contains(*conversation)) p.m_deps.bus.emit(VoiceRoomEndedEvent(*conversation));
    // A failed set-up goes idle with its room id still in the state. The status test keeps a late
    // end of that room from replacing the error with an end notice.
    if (p.m_state.roomId == f.roomId && p.m_state.status != RtcCallStatus::idle) {
        p.stopRingtone(f.roomId);
        const QString name = f.endedByUsername.value_or(QStringLiteral("Другой участник"));
        qDebug().noquote() << "📞 Call ended by:" << name;
        // The room is gone: a set-up still running for it stops, and the clear below belongs to
        // this end only; a call started in the next 2 s is not cleared by it.
        const quint64 attempt = p.beginAttempt();
        // Cleared here because the set-up will not do it: its attempt is no longer current, so
        // runSetup and setupCall return without touching the state.
        p.m_isInitializing = false;
        p.m_pendingEvents.clear();
        RtcCallState ended = p.m_state;
        ended.status = RtcCallStatus::ended;
        // The other side hung up: that is the call's normal end, not a failure.
        ended.endNotice = QStringLiteral("Звонок завершен %1").arg(name);
        p.setState(ended);
        QPointer<RtcProvider> self(&p);
        p.m_deps.clock.singleShot(RtcProvider::kClearAfterRoomEnded, &p, [self, attempt] {
            if (self && self->isCurrent(attempt)) spawn(self->clearState(), "clear ended call");
        });
    }
    p.notifyStateChanged();
}

void RtcEventHandler::onCallMissed(const VoiceCallMissedFrame &f) {
    qDebug().noquote() << QStringLiteral("📞 onCallMissed: roomId=%1, conversationId=%2, callerId=%3").arg(f.roomId, f.conversationId, f.callerId);
    p.removeActiveRoomsOf(f.roomId);
    // The missed call may be waiting beside a current call or be the one ringing in the state, so
    // both places are checked.
    if (p.m_pendingInteraction && p.m_pendingInteraction->roomId == f.roomId) {
        p.stopRingtone(f.roomId);
        p.m_pendingInteraction.reset();
        p.notifyStateChanged();
    }
    // Only a call that is still ringing is reset; once it is connecting or active, a late frame
    // leaves it alone.
    if (p.m_state.roomId == f.roomId && p.m_state.status == RtcCallStatus::incoming) {
        p.stopRingtone(f.roomId);
        p.beginAttempt();
        p.setState(RtcCallState::idleState());
        p.notifyStateChanged();
    }
}

QCoro::Task<> RtcEventHandler::onNewProducer(VoiceNewProducerFrame f) {
    QPointer<RtcProvider> self(&p);
    try {
        qDebug().noquote() << "📥 Received rtc.new_producer raw:" << QJsonDocument(f.payload).toJson(QJsonDocument::Compact);
        // Checked when the frame is applied, so one kept during a set-up is compared with the room
        // of that moment.
        if (f.roomId != p.m_state.roomId) {
            qDebug().noquote() << QStringLiteral("⚠️ Ignored rtc.new_producer (Room ID mismatch: %1 != %2)")
                                      .arg(f.roomId, p.m_state.roomId.value_or("null"));
            co_return;
        }
        // Listed before it is consumed, because consumeProducer drops the stream of a producer
        // missing from m_remoteProducers.
        p.m_remoteProducers.insert(f.producer.producerId, f.producer);
        p.notifyStateChanged();
        co_await consumeProducer(f.producer);
        if (!self) co_return;
        if (f.producer.isScreenShare()) p.m_deps.bus.emit(ScreenShareStartedEvent(displayNameOf(f.producer.userId)));
    } catch (const std::exception &e) {
        qDebug().noquote() << "❌ Error in onNewProducer:" << e.what();
    }
}

// Gets one producer's stream in three steps: the service makes a consumer, the media engine builds
// the local one from the reply, and the service is asked to resume it. Failures are logged and the
// producer stays listed, so the final sync of the set-up can try again. The producer is taken by
// value, as the holder's hash may change during a wait.
QCoro::Task<> RtcEventHandler::consumeProducer(RtcProducer producer) {
    if (!p.m_state.roomId) {
        qDebug().noquote() << "❌ Cannot consume: roomId is null";
        co_return;
    }
    RtcMediaService &media = p.m_deps.media;
    const QString producerId = producer.producerId;
    // One consumer per producer: the monitoring, the final sync and a frame may all ask at once.
    if (media.remoteStreams().contains(producerId) || m_consuming.contains(producerId)) {
        qDebug().noquote() << QStringLiteral("⏭️ Producer %1 already consumed, skipping").arg(producerId);
        co_return;
    }
    QPointer<RtcProvider> self(&p);
    // Attempt and room are noted before the first wait, because afterwards the state may describe
    // another call. The marker is set before it too, so a second request for the same producer
    // meets it and returns.
    const quint64 attempt = p.m_attempt;
    const QString roomId = *p.m_state.roomId;
    m_consuming.insert(producerId);
    // The producer still belongs to the call this consumption was started for.
    const auto wanted = [&] { return self && p.isCurrent(attempt) && p.m_remoteProducers.contains(producerId); };
    try {
        qDebug().noquote() << QStringLiteral("🎯 Starting to consume producer: id=%1, kind=%2").arg(producerId, producer.kind);
        const QString recvTransport = p.m_recvTransportId.value_or(QString());
        const QJsonObject capabilities = media.rtpCapabilities();
        const Result<QJsonObject> consumed =
            co_await p.m_deps.consume.execute(roomId, recvTransport, producerId, capabilities);
        if (!self) co_return;
        if (consumed.isFailure()) {
            qDebug().noquote() << "❌ Consume use case failed:" << consumed.errorMessage();
            // A marker left behind would make later requests for this producer return as already
            // consumed.
            m_consuming.remove(producerId);
            co_return;
        }
        if (!wanted()) {
            m_consuming.remove(producerId);
            co_return;
        }
        const QJsonObject reply = consumed.value();
        const QJsonValue rtp = reply.value(QLatin1StringView("rtp_parameters"));
        // The parameters may come as text or as an object, and media.consume gets text either way.
        // An object holding an empty codecs list becomes its compact JSON, {"codecs":[]}, and a
        // missing value becomes {}.
        const QString rtpText = rtp.isString() ? rtp.toString()
                                               : QString::fromUtf8(QJsonDocument(rtp.toObject()).toJson(QJsonDocument::Compact));
        const QString consumerId = reply.value(QLatin1StringView("consumer_id")).toString();
        co_await media.consume(consumerId, producer.kind, producer.userId, producerId, rtpText);
        if (!self) co_return;
        // From here on the registered stream guards against a second consumer, so the marker can
        // go.
        m_consuming.remove(producerId);
        if (!wanted()) {
            // Closed (or the call left) while the consumer was being made: its stream is not kept.
            media.removeRemoteStream(producerId);
            co_return;
        }
        p.notifyStateChanged();
        // Resumed only after the local consumer exists. If the service refuses, the stream is kept
        // and the refusal only logged.
        const Result<void> resumed = co_await p.m_deps.resumeConsumer.execute(consumerId);
        if (!self) co_return;
        if (resumed.isFailure()) qDebug().noquote() << "⚠️ Failed to resume consumer on server:" << resumed.errorMessage();
    } catch (const std::exception &e) {
        qDebug().noquote() << "❌ Exception during consume:" << e.what();
        if (self) m_consuming.remove(producerId);
    }
}

// Taking the producer off the list also stops a consumption under way: its wanted() check fails
// and its stream is not kept. The removed copy serves the bus event, which needs the user id.
void RtcEventHandler::onProducerClosed(const QString &producerId) {
    const std::optional<RtcProducer> removed =
        p.m_remoteProducers.contains(producerId) ? std::optional<RtcProducer>(p.m_remoteProducers.take(producerId)) : std::nullopt;
    p.m_deps.media.removeRemoteStream(producerId);
    p.notifyStateChanged();
    if (removed && removed->isScreenShare()) p.m_deps.bus.emit(ScreenShareStoppedEvent(displayNameOf(removed->userId)));
}

// An id that is not listed, such as one already closed, is ignored; a pause does not create a
// producer.
void RtcEventHandler::onProducerPaused(const QString &producerId, bool paused) {
    const auto it = p.m_remoteProducers.find(producerId);
    if (it == p.m_remoteProducers.end()) return;
    RtcProducer updated = *it;
    updated.paused = paused;
    *it = updated;
    p.notifyStateChanged();
}

void RtcEventHandler::onProducerMetadataUpdated(const QString &producerId, const QJsonObject &appData) {
    const auto it = p.m_remoteProducers.find(producerId);
    if (it == p.m_remoteProducers.end()) return;
    *it = it->withMetadata(appData);
    p.notifyStateChanged();
}

// Passes the values on to the bus without touching the call state, so it makes no difference
// whether the user is in that room.
void RtcEventHandler::onVoicePresenceUpdated(const VoicePresenceUpdatedEvent &event) {
    qDebug().noquote() << QStringLiteral("🔊 voice.presence_updated: conversationId=%1, count=%2").arg(event.conversationId).arg(event.participants);
    p.m_deps.bus.emit(VoicePresenceUpdatedEvent({event.conversationId, event.roomId, event.participants, event.speakersCount,
                                                  event.screenSharesCount, event.preview, event.profile}));
}

// Someone who has left is no longer in the list, so a share that closes after its owner's
// departure is announced with the general word.
QString RtcEventHandler::displayNameOf(const QString &userId) const {
    for (const RtcParticipant &x : p.m_participants)
        if (x.userId == userId) return x.displayName();
    return QStringLiteral("Участник");
}

} // namespace vintorra
