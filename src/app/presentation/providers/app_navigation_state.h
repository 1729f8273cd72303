#pragma once

#include "core/utils/patch.h"

#include <QString>

#include <optional>

namespace vintorra {

// Where navigation stands after sign-in. The authentication state holder keeps the application's
// record; the main screen keeps one of its own for its conversation and call flags.
struct AppNavigationState {
    bool spacesLoaded = false;                     // the gate may show the main screen
    bool conversationsLoaded = false;              // the main screen loaded its first lists
    bool isWaitingForInvitationActivation = false; // the gate waits for accepted invitations
    std::optional<QString> activeCallRoomId;       // room of the call whose screen is open
    bool isCallActive = false;                     // a call screen is open

    static AppNavigationState initial() { return {}; }

    struct Changes {
        std::optional<bool> spacesLoaded;
        std::optional<bool> conversationsLoaded;
        std::optional<bool> isWaitingForInvitationActivation;
        Patch<QString> activeCallRoomId;  // left out keeps, std::nullopt clears
        std::optional<bool> isCallActive;
    };
    AppNavigationState copyWith(const Changes &changes) const {
        AppNavigationState copy = *this;
        if (changes.spacesLoaded) copy.spacesLoaded = *changes.spacesLoaded;
        if (changes.conversationsLoaded) copy.conversationsLoaded = *changes.conversationsLoaded;
        if (changes.isWaitingForInvitationActivation)
            copy.isWaitingForInvitationActivation = *changes.isWaitingForInvitationActivation;
        copy.activeCallRoomId = changes.activeCallRoomId.applyTo(activeCallRoomId);
        if (changes.isCallActive) copy.isCallActive = *changes.isCallActive;
        return copy;
    }

    // Names only the two flags of the start-up gate.
    QString toString() const {
        auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
        return QStringLiteral("AppNavigationState(spacesLoaded: %1, isWaitingForInvitationActivation: %2)")
            .arg(flag(spacesLoaded), flag(isWaitingForInvitationActivation));
    }

    bool operator==(const AppNavigationState &other) const = default;
};

} // namespace vintorra
