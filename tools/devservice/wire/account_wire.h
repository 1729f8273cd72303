#pragma once

#include <QJsonObject>

namespace vintorra::devservice {
struct DevUser;
struct DevSession;
struct IssuedTokens;
}

// The JSON of the account families' replies (auth, account, sessions, user), with the keys of the
// service protocol.
namespace vintorra::devservice::wire {

// The user record of "user.me" and of the sign-in replies.
QJsonObject user(const DevUser &user);
// Another member's record ("user.get"): the same without the e-mail address and its verification.
QJsonObject memberProfile(const DevUser &user);
// The sign-in, registration and restore reply: the user record with the session's tokens beside it.
QJsonObject signIn(const DevUser &user, const IssuedTokens &tokens);
// The "auth.refresh_token" reply.
QJsonObject tokens(const IssuedTokens &tokens);
// One entry of "auth.sessions.list".
QJsonObject session(const DevSession &session, bool current);

} // namespace vintorra::devservice::wire
