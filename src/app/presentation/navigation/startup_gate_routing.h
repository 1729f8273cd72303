#pragma once

#include "presentation/navigation/session_state_source.h"

#include <QString>

namespace vintorra {

// What the start-up gate sees when it builds.
struct GateInput {
    SessionState state = SessionState::Initial;
    bool waitsForVerification = false;
    bool isCheckingInvitations = false;
    bool waitingForActivation = false;
    bool spacesLoaded = false;
    int spaceCount = 0;
    bool spacesLoading = false;
    QString spacesError;
    bool spacesLoadRequested = false;
};

// What it shows, and what it does.
struct GateDecision {
    enum class Page { Loading, Error, Main };
    enum class Route { None, ConnectionFailure, Registration, Welcome };

    Page page = Page::Loading;
    // The loading message, or the mapped error message.
    QString message;
    // Replace the gate after the frame (Welcome: after the sign-out clean-up).
    Route route = Route::None;
    // After the frame, if still signed in: mark the space list as arrived.
    bool markSpacesLoaded = false;
    // Now: remember the request; after the frame, if still signed in: ask for the space list.
    bool requestSpaces = false;

    bool operator==(const GateDecision &other) const = default;
};

GateDecision decideGate(const GateInput &input);

// The page's message for a space list that failed to load while empty.
QString spaceLoadErrorMessage(const QString &errorText);

} // namespace vintorra
