/*
 * Connects the profile-opening code with the call provider. It decides whether a person is a guest
 * of the current call, reports whether a call is under way, and starts direct calls as detached
 * tasks. The provider is held by QPointer, and each method that uses it copes with its having been
 * destroyed.
 */
#include "presentation/widgets/calls/guest_participant_sheets.h"

#include "core/utils/task.h"
#include "presentation/providers/calls/rtc_provider.h"

namespace vintorra {

namespace {

// Takes everything by value, so the coroutine's frame owns the data and the caller's strings may
// go away while the call is starting.
QCoro::Task<> callFromProfile(QPointer<RtcProvider> calls, std::optional<QString> conversationId, std::optional<QString> avatarUrl,
                              std::optional<QString> displayName, std::optional<QString> spaceId,
                              std::optional<QString> targetUserId) {
    // The provider is checked here rather than in startCall(), which hands over the pointer
    // unchecked.
    if (!calls) co_return;
    co_await calls->startCall(conversationId, avatarUrl, displayName, spaceId, targetUserId);
}

} // namespace

GuestParticipantSheets::GuestParticipantSheets(RtcProvider &calls, QObject *parent) : QObject(parent), m_calls(&calls) {}

bool GuestParticipantSheets::tryShowGuestParticipantSheet(const QString &userId, const QString &displayName) {
    if (!m_calls || userId.isEmpty()) return false;
    for (const RtcParticipant &participant : m_calls->participants()) {
        // Both the id and the guest flag must match. A regular member in the call is passed over,
        // the method returns false, and the caller can open the usual profile.
        if (participant.userId != userId || !participant.isGuest) continue;
        // Passes on the caller's name for the person, not the one in the participant list.
        Q_EMIT guestSheetRequested(userId, displayName);
        return true;
    }
    return false;
}

std::optional<QString> GuestParticipantSheets::currentMediaActivity() const {
    if (!m_calls) return std::nullopt;
    const RtcCallState &state = m_calls->state();
    // A call counts from the first ring, incoming or outgoing, and not only once it is connected.
    const bool busy = state.status == RtcCallStatus::incoming || state.status == RtcCallStatus::outgoing ||
                      state.status == RtcCallStatus::connecting || state.status == RtcCallStatus::active;
    if (!busy) return std::nullopt;
    // A busy call without a room id gives an empty string, which is still a value; only nullopt
    // means that no call is running.
    return state.roomId.value_or(QString());
}

QCoro::Task<bool> GuestParticipantSheets::confirmMediaSwitch(QString activity) {
    // The views ask before they call (MediaSwitchConfirmation): a caller that did not ask is
    // answered no, so the running call stays and nobody is dropped from it without being asked.
    Q_UNUSED(activity);
    co_return false;
}

void GuestParticipantSheets::startCall(std::optional<QString> conversationId, QString avatarUrl, QString displayName,
                                       std::optional<QString> targetUserId, std::optional<QString> spaceId) {
    // The last two arguments change places: this method takes the target user before the space,
    // callFromProfile() the space before the target. Both are optional strings, so the compiler
    // wouldn't notice a mix-up.
    spawn(callFromProfile(m_calls, std::move(conversationId), std::move(avatarUrl), std::move(displayName), std::move(spaceId),
                          std::move(targetUserId)),
          "call from a profile");
}

} // namespace vintorra
