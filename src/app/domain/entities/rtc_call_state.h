#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// Where the user's one call stands, in the order the views switch on.
enum class RtcCallStatus { idle, incoming, outgoing, connecting, active, ended };

// "RtcCallStatus.<name>", the form the call's log lines print.
QString rtcCallStatusText(RtcCallStatus status);

// The record of the user's one current call. The holder replaces it as a whole on every change;
// a field not set by a change keeps its value, so a status change alone keeps the last error.
struct RtcCallState {
    RtcCallStatus status = RtcCallStatus::idle;
    std::optional<QString> roomId;
    std::optional<QString> conversationId;
    std::optional<QString> callerId;
    // The other side: the caller of an incoming call, the callee of an outgoing one.
    std::optional<QString> callerName;
    std::optional<QString> callerAvatarUrl;
    bool isAudioOnly = false;
    bool isMicMuted = false;
    bool isCameraPaused = false;
    bool isSpeakerOn = true;
    bool isBackCamera = false;
    bool isScreenSharing = false;
    std::optional<QString> selectedAudioInputId;
    std::optional<QString> selectedAudioOutputId;
    std::optional<QString> selectedVideoInputId;
    // The last failure for the views.
    std::optional<QString> error;
    // Why the call ended when nothing failed (the other side hung up): shown as a notice, not an error.
    std::optional<QString> endNotice;

    static RtcCallState idleState() { return {}; }
    bool operator==(const RtcCallState &other) const = default;
};

// A room known to be running in a conversation.
struct ActiveRoomInfo {
    QString roomId;
    QString conversationId;
    std::optional<QString> createdByUsername;
    bool operator==(const ActiveRoomInfo &other) const = default;
};

enum class MediaInteractionType { incomingCall };

// An incoming call that arrived while the user was in another call.
struct PendingMediaInteraction {
    MediaInteractionType type = MediaInteractionType::incomingCall;
    QString roomId;
    QString conversationId;
    std::optional<QString> createdBy;
    std::optional<QString> createdByUsername;
    bool operator==(const PendingMediaInteraction &other) const = default;
};

// What the user is in, as the media switch confirmation words it.
enum class MediaActivityType { voiceChannel, privateCall, room };

} // namespace vintorra
