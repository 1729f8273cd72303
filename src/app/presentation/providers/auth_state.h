#pragma once

#include <QString>

namespace vintorra {

// Where authentication stands; the start screens route on it.
enum class AuthState { initial, checking, authenticating, authenticated, unauthenticated, connectionFailure };

// The value's name ("authenticated").
QString authStateName(AuthState state);
// "AuthState.authenticated"
QString toString(AuthState state);

} // namespace vintorra
