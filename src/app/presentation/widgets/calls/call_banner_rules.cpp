/*
 * Decides what a conversation's call strip shows, as pure functions from a snapshot of inputs to a
 * value. bannerFor first settles whether the current call belongs to this conversation; if not, it
 * can only offer a room to join. Otherwise it fills the peer fields and lets the call status pick
 * the kind and text. pendingBannerFor handles the separate strip for a second call that rings.
 */
#include "presentation/widgets/calls/call_banner_rules.h"

namespace vintorra::callbanner {

namespace {

// An empty name counts as unknown, so callers fall back to the generic text instead of printing a
// sentence with no subject.
bool knownName(const std::optional<QString> &name) { return name && !name->isEmpty(); }

QString activeCallName(const Inputs &in) {
    if (in.callerName) return *in.callerName;
    if (in.participants.isEmpty()) return QStringLiteral("Звонок");
    // Takes the first participant who is not the current user; without a user id that is simply
    // the first one. If the user is alone in the call, the line below the loop gives their own
    // name.
    for (const Person &p : in.participants)
        if (!in.currentUserId || p.userId != *in.currentUserId) return p.displayName;
    return in.participants.first().displayName;
}

} // namespace

QString durationText(Millis duration) {
    // Whole seconds, rounded down, and a negative duration becomes 0: 65999 ms gives 65 s and
    // reads "01:05".
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

Banner bannerFor(const Inputs &in) {
    Banner b;
    if (in.isInVoiceChannel) return b;
    // A call counts as this strip's own only when it is not idle and its conversation id matches;
    // a call in another conversation falls through to the joinable room.
    const bool own = in.status != RtcCallStatus::idle && in.stateConversationId && *in.stateConversationId == in.conversationId;
    if (!own) {
        if (!in.activeRoom) return b;
        b.kind = Kind::joinable;
        b.roomId = in.activeRoom->roomId;
        b.text = knownName(in.activeRoom->createdByUsername) ? *in.activeRoom->createdByUsername + QStringLiteral(" в звонке")
                                                              : QStringLiteral("Активный звонок");
        return b;
    }
    // The peer: the direct chat's person wins for the name, the call's own picture for the avatar.
    const std::optional<QString> peerName = in.companionName ? in.companionName : in.callerName;
    b.roomId = in.roomId.value_or(QString());
    b.avatarName = peerName.value_or(QString());
    b.avatarUrl = in.callerAvatarUrl ? *in.callerAvatarUrl : in.companionAvatarUrl.value_or(QString());
    switch (in.status) {
    case RtcCallStatus::incoming:
        b.kind = Kind::incoming;
        b.text = knownName(peerName) ? *peerName + QStringLiteral(" звонит...") : QStringLiteral("Входящий звонок...");
        b.showAvatar = peerName.has_value();
        break;
    case RtcCallStatus::outgoing:
        b.kind = Kind::outgoing;
        b.text = knownName(peerName) ? QStringLiteral("Вызов ") + *peerName + QStringLiteral("...") : QStringLiteral("Вызов...");
        b.showAvatar = peerName.has_value();
        break;
    case RtcCallStatus::connecting:
        b.kind = Kind::connecting;
        b.text = QStringLiteral("Подключение...");
        break;
    case RtcCallStatus::active:
        b.kind = Kind::active;
        b.text = activeCallName(in) + QStringLiteral(" • ") + durationText(in.duration);
        break;
    case RtcCallStatus::ended:
        b.kind = Kind::ended;
        b.text = QStringLiteral("Звонок завершен");
        break;
    // Not reached, since `own` already excludes idle; the case keeps the switch complete over the
    // status values.
    case RtcCallStatus::idle: break;
    }
    return b;
}

PendingBanner pendingBannerFor(const std::optional<PendingMediaInteraction> &pending, const std::optional<QString> &callerName) {
    PendingBanner b;
    if (!pending || pending->type != MediaInteractionType::incomingCall) return b;
    // An empty callerName is treated like a missing one, so the interaction's creator is tried
    // next; if that is empty too, the generic text is shown without an avatar.
    const std::optional<QString> name = knownName(callerName) ? callerName : pending->createdByUsername;
    b.shown = true;
    b.showAvatar = knownName(name);
    b.callerName = name.value_or(QString());
    b.text = b.showAvatar ? b.callerName + QStringLiteral(" звонит...") : QStringLiteral("Входящий звонок...");
    return b;
}

} // namespace vintorra::callbanner
