#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vintorra::devservice {

// What the voice family tells other families about a live room: its space and its members.
struct VoiceRoomView {
    QString id;
    QString spaceId;  // empty for a direct call
    QStringList members;
    QString conversationId;
};

// Which of a member's producers a moderation closes, by kind and the producer's data.
using VoiceProducerFilter = std::function<bool(const QString &kind, const QJsonObject &appData)>;

// The voice family's rooms as other families may read them (the soundboard plays into them).
class VoiceRoomDirectory {
public:
    std::function<std::optional<VoiceRoomView>(const QString &roomId)> lookup;
    // Closes the member's producers the filter picks, in the SFU too, and tells the rest of the room
    // ("voice.producer_closed"); the closed ids.
    std::function<QCoro::Task<QStringList>(const QString &roomId, const QString &userId, const VoiceProducerFilter &picks)>
        closeProducers;
    // Keeps the member from sending (producing or resuming) what the filter picks until `until`;
    // a refusal carries `reason`. A later lock of the same media replaces the earlier one.
    std::function<void(const QString &roomId, const QString &userId, const QString &media, const VoiceProducerFilter &picks,
                       const QDateTime &until, const QString &reason)>
        lockMedia;
    // Takes the member out of the room as if the connection dropped; the rest of the room hears it left.
    std::function<QCoro::Task<>(const QString &roomId, const QString &userId)> removeMember;
    std::optional<VoiceRoomView> find(const QString &roomId) const { return lookup ? lookup(roomId) : std::nullopt; }
    // An admitted guest enters a live room (false when the room is gone) and leaves it again.
    std::function<bool(const QString &roomId, const QString &guestId, const QString &displayName)> admitGuest;
    std::function<void(const QString &roomId, const QString &guestId)> dropGuest;
    // Told when a room ends, so the guests family can let go of the room's guests.
    std::function<void(const QString &roomId)> roomEnded;
};

} // namespace vintorra::devservice
