/*
 * Event records for sign-in, registration and token refresh. A publisher builds one with its data,
 * which moves into const public members, so listeners read the fields directly and cannot change
 * them. Events with data override toString() to give a short text form; the one without data adds
 * only the macro line. The constructors store what they are given and check nothing.
 */
#pragma once

#include "core/events/app_event.h"
#include "domain/entities/pending_invitation.h"
#include "domain/entities/user.h"

namespace vintorra {

class InvitationsCheckedEvent : public AppEvent {
    VINTORRA_APP_EVENT(InvitationsCheckedEvent)
public:
    explicit InvitationsCheckedEvent(QList<PendingInvitation> invitations) : invitations(std::move(invitations)) {}
    const QList<PendingInvitation> invitations;
    // An empty list is a valid payload, for a check that found nothing, so listeners test this
    // before using the first entry.
    bool hasInvitations() const { return !invitations.isEmpty(); }

    QString toString() const override { return describe({{"invitations", eventtext::of(invitations)}}); }
};

class EmailVerifiedEvent : public AppEvent {
    VINTORRA_APP_EVENT(EmailVerifiedEvent)
public:
    explicit EmailVerifiedEvent(User user) : user(std::move(user)) {}
    const User user;

    QString toString() const override { return describe({{"userId", user.userId}}); }
};

class RegistrationCompletedEvent : public AppEvent {
    VINTORRA_APP_EVENT(RegistrationCompletedEvent)
public:
    // The flag is passed in, not worked out from the user, so the publisher must know it
    // beforehand.
    RegistrationCompletedEvent(User user, bool hasPendingInvitations)
        : user(std::move(user)), hasPendingInvitations(hasPendingInvitations) {}
    const User user;
    const bool hasPendingInvitations;

    QString toString() const override {
        return describe({{"userId", user.userId}, {"hasPendingInvitations", eventtext::of(hasPendingInvitations)}});
    }
};

// Published last by every sign-out, after the session's state has been cleared.
class AuthSessionClearedEvent : public AppEvent {
    VINTORRA_APP_EVENT(AuthSessionClearedEvent)
};

class TokenRefreshedEvent : public AppEvent {
    VINTORRA_APP_EVENT(TokenRefreshedEvent)
public:
    // A length of time, not a moment: 3600 means one hour, which a listener has to count from the
    // refresh itself.
    explicit TokenRefreshedEvent(qint64 expiresIn) : expiresIn(expiresIn) {}
    const qint64 expiresIn;  // seconds

    QString toString() const override { return describe({{"expiresIn", eventtext::of(expiresIn)}}); }
};

class TokenRefreshFailedEvent : public AppEvent {
    VINTORRA_APP_EVENT(TokenRefreshFailedEvent)
public:
    explicit TokenRefreshFailedEvent(QString reason) : reason(std::move(reason)) {}
    const QString reason;  // the failure's message

    QString toString() const override { return describe({{"reason", reason}}); }
};

class TokenRefreshCircuitOpenedEvent : public AppEvent {
    VINTORRA_APP_EVENT(TokenRefreshCircuitOpenedEvent)
public:
    explicit TokenRefreshCircuitOpenedEvent(qint64 failures) : failures(failures) {}
    const qint64 failures;

    QString toString() const override { return describe({{"failures", eventtext::of(failures)}}); }
};

} // namespace vintorra
