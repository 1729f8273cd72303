#pragma once

#include "core/exceptions/result.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthPort;
class SpaceListSource;

enum class RegistrationFlowState { registration, emailVerification, waitingForInvitations, loadingSpaces };
QString toString(RegistrationFlowState state);

// Leads a new user from the registration form through the e-mail verification, an optional wait
// until the service has accepted the user's pending invitations, and the loading of the spaces,
// to the main screen. Every step after a wait first checks that the screen is still shown.
class RegistrationFlowModel : public QObject {
    Q_OBJECT
    // "registration", "emailVerification", "waitingForInvitations", "loadingSpaces"
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    struct Dependencies {
        AuthPort &auth;
        SpaceListSource &spaces;
        // Records in the navigation state that the spaces have been loaded.
        std::function<void()> markSpacesLoaded;
        // Waits until the service has accepted the user's invitations (or gives up).
        std::function<QCoro::Task<VoidResult>()> waitForInvitationActivation;
        // Whether the screen is still on the page stack; none: always.
        std::function<bool()> isShown;
    };

    explicit RegistrationFlowModel(Dependencies deps, QObject *parent = nullptr);

    RegistrationFlowState state() const { return m_state; }
    QString stepName() const;
    QString loadingMessage() const;
    const QString &error() const { return m_error; }

    // After the first frame: a signed-in, just-registered user with an unverified e-mail goes
    // straight to the verification.
    Q_INVOKABLE void checkInitialState();
    Q_INVOKABLE void registrationComplete();
    QCoro::Task<> emailVerificationComplete();
    QCoro::Task<> waitForInvitationActivation();
    QCoro::Task<> loadSpacesAndComplete();
    QCoro::Task<bool> loadSpaces();

    Q_INVOKABLE void verificationCompleted();
    // The loading page's "Повторить".
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();
    // The spaces are there: the flow hands over to the main screen.
    void finished();

private:
    bool isShown() const;
    void setState(RegistrationFlowState state);

    Dependencies m_deps;
    RegistrationFlowState m_state = RegistrationFlowState::registration;
    QString m_error;
};

} // namespace vintorra
