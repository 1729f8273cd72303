#pragma once

#include "domain/services/connection_manager.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The authentication states the start screens route on.
enum class SessionState { Initial, Checking, Authenticating, Authenticated, Unauthenticated, ConnectionFailure };

// What the start screens (welcome, start-up gate, connection failure) and the main screen's frame
// need of the authentication state holder. An adapter over that holder implements it; tests use a
// fake. `changed` fires whenever the holder notifies.
class SessionStateSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual SessionState state() const = 0;
    virtual bool emailVerified() const = 0;
    // Just registered, a user present, and that user's e-mail not verified yet.
    virtual bool waitsForVerification() const = 0;
    virtual bool hasPendingInvitations() const = 0;
    virtual bool isCheckingInvitations() const = 0;

    // The navigation flags the holder keeps for the whole application.
    virtual bool spacesLoaded() const = 0;
    virtual void setSpacesLoaded(bool loaded) = 0;
    virtual bool isWaitingForInvitationActivation() const = 0;
    virtual void setWaitingForInvitationActivation(bool waiting) = 0;

    // The banner text of a session the service ended, handed out once.
    virtual std::optional<QString> consumeSessionEndedBanner() = 0;
    virtual std::optional<ConnectionFailureReason> connectionFailureReason() const = 0;
    virtual std::optional<QDateTime> nextRetryAt() const = 0;
    virtual void retryConnection() = 0;
    // Waits until accepted invitations are activated (the invitation-activation use case).
    virtual QCoro::Task<> waitForInvitationActivation() = 0;

signals:
    void changed();
};

// Stands in until the accounts feature provides the authentication state: nobody is signed in.
class SignedOutSessionSource final : public SessionStateSource {
public:
    SessionState state() const override { return SessionState::Unauthenticated; }
    bool emailVerified() const override { return false; }
    bool waitsForVerification() const override { return false; }
    bool hasPendingInvitations() const override { return false; }
    bool isCheckingInvitations() const override { return false; }
    bool spacesLoaded() const override { return false; }
    void setSpacesLoaded(bool) override {}
    bool isWaitingForInvitationActivation() const override { return false; }
    void setWaitingForInvitationActivation(bool) override {}
    std::optional<QString> consumeSessionEndedBanner() override { return std::nullopt; }
    std::optional<ConnectionFailureReason> connectionFailureReason() const override { return std::nullopt; }
    std::optional<QDateTime> nextRetryAt() const override { return std::nullopt; }
    void retryConnection() override {}
    QCoro::Task<> waitForInvitationActivation() override { co_return; }
};

} // namespace vintorra
