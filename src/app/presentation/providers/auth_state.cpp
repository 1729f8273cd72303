/*
 * Turns an AuthState into text: authStateName gives the bare enumerator name and toString puts
 * "AuthState." in front of it.
 */
#include "presentation/providers/auth_state.h"

namespace vintorra {

QString authStateName(AuthState state) {
    switch (state) {
    case AuthState::initial: return QStringLiteral("initial");
    case AuthState::checking: return QStringLiteral("checking");
    case AuthState::authenticating: return QStringLiteral("authenticating");
    case AuthState::authenticated: return QStringLiteral("authenticated");
    case AuthState::unauthenticated: return QStringLiteral("unauthenticated");
    case AuthState::connectionFailure: return QStringLiteral("connectionFailure");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; it reads as
    // initial.
    return QStringLiteral("initial");
}

QString toString(AuthState state) { return QStringLiteral("AuthState.") + authStateName(state); }

} // namespace vintorra
