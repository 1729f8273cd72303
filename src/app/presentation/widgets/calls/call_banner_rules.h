#pragma once

#include "core/utils/clock.h"
#include "domain/entities/rtc_call_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace vintorra::callbanner {

// What a conversation's call strip shows.
enum class Kind { none, incoming, outgoing, connecting, active, ended, joinable };

struct Person {
    QString userId;
    QString displayName;
};

struct Inputs {
    QString conversationId;  // the strip's conversation
    RtcCallStatus status = RtcCallStatus::idle;
    bool isInVoiceChannel = false;
    std::optional<QString> stateConversationId;
    std::optional<QString> roomId;
    std::optional<QString> callerName;
    std::optional<QString> callerAvatarUrl;
    // The direct chat's other person, when the call's conversation is a direct chat.
    std::optional<QString> companionName;
    std::optional<QString> companionAvatarUrl;
    QList<Person> participants;
    std::optional<QString> currentUserId;
    Millis duration{0};
    // A room others hold in the strip's conversation.
    std::optional<ActiveRoomInfo> activeRoom;
};

struct Banner {
    Kind kind = Kind::none;
    QString text;
    // The peer's picture beside the text (ringing in or out with a known name), else a call icon.
    bool showAvatar = false;
    QString avatarName;
    QString avatarUrl;
    QString roomId;  // accept, decline, open and join use it
};

Banner bannerFor(const Inputs &in);

// Minutes and seconds, each at least two digits, no hour field: 75 minutes read "75:00".
QString durationText(Millis duration);

// The strip of a call that rings while the user is in another one.
struct PendingBanner {
    bool shown = false;
    QString text;
    bool showAvatar = false;
    QString callerName;
};
// `callerName`: the name the user knows the caller by (their direct chat's person), when known;
// else the caller's user name.
PendingBanner pendingBannerFor(const std::optional<PendingMediaInteraction> &pending,
                               const std::optional<QString> &callerName = std::nullopt);

} // namespace vintorra::callbanner
