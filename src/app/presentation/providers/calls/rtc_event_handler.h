#pragma once

#include "domain/entities/rtc_producer.h"
#include "domain/entities/voice_frames.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class RtcProvider;
class VoiceFrameDecoder;
class VoicePresenceUpdatedEvent;

// Applies the service's call events to the holder: a direct room opened by somebody else rings (or
// waits behind the current call), running rooms are known per conversation, participants join and
// leave, remote producers are consumed (one consumer per producer), the call ends with its room, a
// missed call stops ringing, and voice-channel activity goes out as application events.
class RtcEventHandler {
public:
    explicit RtcEventHandler(RtcProvider &holder) : p(holder) {}

    // Hands every decoded voice frame to the holder, which applies it now or after the set-up.
    void listenTo(VoiceFrameDecoder &frames);

    void onRoomCreated(const VoiceRoomCreatedFrame &frame);
    void onParticipantJoined(const VoiceParticipantJoinedFrame &frame);
    void onParticipantLeft(const VoiceParticipantLeftFrame &frame);
    void onRoomEnded(const VoiceRoomEndedFrame &frame);
    void onCallMissed(const VoiceCallMissedFrame &frame);
    QCoro::Task<> onNewProducer(VoiceNewProducerFrame frame);
    QCoro::Task<> consumeProducer(RtcProducer producer);
    void onProducerClosed(const QString &producerId);
    void onProducerPaused(const QString &producerId, bool paused);
    void onProducerMetadataUpdated(const QString &producerId, const QJsonObject &appData);
    void onVoicePresenceUpdated(const VoicePresenceUpdatedEvent &event);

    // A reset: consumptions still running drop what they bring.
    void reset() { m_consuming.clear(); }

private:
    QString displayNameOf(const QString &userId) const;

    RtcProvider &p;
    // Producers whose consumer is being set up: a second request for one waits for nothing.
    QSet<QString> m_consuming;
};

} // namespace vintorra
