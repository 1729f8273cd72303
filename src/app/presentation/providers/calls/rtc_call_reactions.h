#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/moderation_action.h"
#include "domain/entities/moderation_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

class RtcProvider;
class IncomingPushCallEvent;
class ModerationAppliedEvent;
class ParticipantKickedEvent;
class GuestAdmittedEvent;

// The holder's reactions to what happens around the call: a media transport that failed (the room
// is joined again, twice at most), a call announced by a desktop notification, the waiting call
// taken or refused, moderation by others, the user's removal, an admitted guest.
class RtcCallReactions {
public:
    explicit RtcCallReactions(RtcProvider &holder) : p(holder) {}

    QCoro::Task<> handleTransportFailure();
    void onIncomingPushCall(const IncomingPushCallEvent &event);
    QCoro::Task<> acceptPendingInteraction();
    QCoro::Task<> declinePendingInteraction();
    QCoro::Task<Result<ModerationResult>> applyModeration(QString targetUserId, ModerationAction action);
    void onModerationApplied(const ModerationAppliedEvent &event);
    void onParticipantKicked(const ParticipantKickedEvent &event);
    QCoro::Task<> onGuestAdmitted(QString roomId);

private:
    void handleModerationResultLocally(const QString &targetUserId, ModerationAction action, const ModerationResult &result);
    // Whether the room is joined and set up again; the failure's text otherwise.
    QCoro::Task<QString> attemptRejoin(QString roomId, quint64 attempt);

    RtcProvider &p;
};

} // namespace vintorra
