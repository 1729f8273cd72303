#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The user's own sign-out (profile menu, account deletion): every feature's state of the signed-in
// user is emptied first, in this order, and the session ends last, so no view shows the old
// user's spaces, chats or members to whoever signs in next. An empty slot is a feature not built
// yet; a step that throws is logged and the rest still run, so the session always ends.
struct SignOutCascade {
    std::function<QCoro::Task<>()> clearSpaces;
    std::function<void()> clearConversations;
    std::function<void()> clearMessages;
    std::function<void()> resetSpaceMembers;
    std::function<void()> clearSpaceTags;
    std::function<QCoro::Task<>()> logout;

    QCoro::Task<> run() const;
};

} // namespace vintorra
