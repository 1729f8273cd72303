/*
 * Runs the sign-out steps one after another through two helpers, one for plain calls and one for
 * coroutines. Both skip an empty slot and turn a standard exception into a warning, so the next
 * step still gets its turn.
 */
#include "presentation/screens/profile/sign_out_cascade.h"

#include <QDebug>

#include <exception>

namespace vintorra {

namespace {

void runStep(const std::function<void()> &step, const char *what) {
    if (!step) return;
    try {
        step();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Sign-out:" << what << "failed:" << e.what();
    }
}

// The callable is taken by value, so the coroutine frame owns it, captures included, for as long
// as the step is suspended.
QCoro::Task<> awaitStep(std::function<QCoro::Task<>()> step, const char *what) {
    if (!step) co_return;
    try {
        QCoro::Task<> task = step();
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Sign-out:" << what << "failed:" << e.what();
    }
}

} // namespace

QCoro::Task<> SignOutCascade::run() const {
    // Copies: the cascade may outlive whoever started it (the menu closes as the user leaves).
    const SignOutCascade steps = *this;
    // Awaited to its end before the next step starts, which keeps the order fixed.
    co_await awaitStep(steps.clearSpaces, "clearing spaces");
    runStep(steps.clearConversations, "clearing conversations");
    runStep(steps.clearMessages, "clearing messages");
    runStep(steps.resetSpaceMembers, "resetting space members");
    runStep(steps.clearSpaceTags, "clearing space tags");
    co_await awaitStep(steps.logout, "logout");
}

} // namespace vintorra
