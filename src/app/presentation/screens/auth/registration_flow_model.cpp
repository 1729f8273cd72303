/*
 * Drives the sign-up steps as a forward-only state machine in which the invitation wait is
 * optional. Step changes go through `setState`, which also drops the last error and notifies the
 * view. The steps that wait are coroutines chained on one another: the end of verification leads
 * to the invitation wait if there is one, then to the space load, then to `finished`. A failed
 * load breaks the chain at the loading step, where `retry` can pick it up again.
 */
#include "presentation/screens/auth/registration_flow_model.h"

#include "core/utils/task.h"
#include "presentation/navigation/space_list_source.h"
#include "presentation/screens/auth/auth_port.h"

#include <QDebug>

namespace vintorra {

QString toString(RegistrationFlowState state) {
    switch (state) {
    case RegistrationFlowState::registration: return QStringLiteral("RegistrationFlowState.registration");
    case RegistrationFlowState::emailVerification: return QStringLiteral("RegistrationFlowState.emailVerification");
    case RegistrationFlowState::waitingForInvitations:
        return QStringLiteral("RegistrationFlowState.waitingForInvitations");
    case RegistrationFlowState::loadingSpaces: return QStringLiteral("RegistrationFlowState.loadingSpaces");
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

RegistrationFlowModel::RegistrationFlowModel(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

// Keeps what follows the first dot: "RegistrationFlowState.emailVerification" becomes
// "emailVerification", the form the view compares with.
QString RegistrationFlowModel::stepName() const { return toString(m_state).section(QLatin1Char('.'), 1); }

QString RegistrationFlowModel::loadingMessage() const {
    switch (m_state) {
    case RegistrationFlowState::waitingForInvitations: return QStringLiteral("Waiting for invitation activation...");
    case RegistrationFlowState::loadingSpaces: return QStringLiteral("Loading spaces...");
    default: return {};
    }
}

bool RegistrationFlowModel::isShown() const { return !m_deps.isShown || m_deps.isShown(); }

// Emits even when the state stays the same: a retry sets `loadingSpaces` again just to clear the
// old error and bring the loading text back.
void RegistrationFlowModel::setState(RegistrationFlowState state) {
    m_state = state;
    m_error.clear();
    Q_EMIT changed();
}

void RegistrationFlowModel::checkInitialState() {
    // Acts only from the first step, so a late or repeated call cannot pull a user back from a
    // later one.
    if (!isShown() || m_state != RegistrationFlowState::registration) return;
    const auto user = m_deps.auth.user();
    if (m_deps.auth.state() == QLatin1String("authenticated") && m_deps.auth.justRegistered() && user &&
        !user->emailVerified) {
        setState(RegistrationFlowState::emailVerification);
    }
}

void RegistrationFlowModel::registrationComplete() {
    if (!isShown()) return;
    if (m_deps.auth.state() == QLatin1String("connectionFailure")) {
        // The account exists but its connection does not stand yet: the gate shows the failure page
        // and, once connected, brings the user back here for the verification.
        Q_EMIT finished();
        // Leaves the state at `registration`, the one state from which `checkInitialState` can
        // move on to the verification.
        return;
    }
    setState(RegistrationFlowState::emailVerification);
}

QCoro::Task<> RegistrationFlowModel::emailVerificationComplete() {
    if (!isShown()) co_return;
    // The object may be destroyed while the coroutine is suspended. `self` turns null then, and it
    // has to be tested before `isShown()`, which reads members.
    QPointer<RegistrationFlowModel> self(this);
    // A skipped verification has cleared the pending invitations, so it goes straight to the spaces.
    if (m_deps.auth.hasPendingInvitations()) {
        setState(RegistrationFlowState::waitingForInvitations);
        co_await waitForInvitationActivation();
        if (!self || !isShown()) co_return;
    }
    co_await loadSpacesAndComplete();
}

QCoro::Task<> RegistrationFlowModel::waitForInvitationActivation() {
    if (!isShown() || !m_deps.waitForInvitationActivation) co_return;
    // Never stops the flow: the spaces are loaded whatever the wait answered.
    try {
        QCoro::Task<VoidResult> wait = m_deps.waitForInvitationActivation();
        const VoidResult result = co_await std::move(wait);
        if (result.isFailure()) {
            qDebug().noquote() << "RegistrationFlowScreen: Error waiting for invitation activation:"
                               << result.errorMessage();
        } else {
            // Success leaves here, so the closing log line is reached only after a failure result
            // or a caught exception.
            co_return;
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "RegistrationFlowScreen: Exception waiting for invitation activation:" << e.what();
    }
    qDebug().noquote() << "RegistrationFlowScreen: Continuing to load spaces anyway";
}

QCoro::Task<> RegistrationFlowModel::loadSpacesAndComplete() {
    if (!isShown()) co_return;
    QPointer<RegistrationFlowModel> self(this);
    setState(RegistrationFlowState::loadingSpaces);
    const bool loaded = co_await loadSpaces();
    // After a failed load the state remains `loadingSpaces` with the error set, which is the state
    // `retry` looks for.
    if (!self || !isShown() || !loaded) co_return;
    // Recorded before `finished`, so that whoever handles the signal already finds the spaces
    // marked as loaded.
    if (m_deps.markSpacesLoaded) m_deps.markSpacesLoaded();
    Q_EMIT finished();
}

QCoro::Task<bool> RegistrationFlowModel::loadSpaces() {
    if (!isShown()) co_return false;
    QPointer<RegistrationFlowModel> self(this);
    // The space source has its own lifetime and may also go away during the load, so it is guarded
    // separately from `self`.
    QPointer<SpaceListSource> spaces(&m_deps.spaces);
    if (!spaces->spaceIds().isEmpty()) {
        qDebug().noquote() << "RegistrationFlowScreen: Spaces already loaded, skipping";
        co_return true;
    }
    co_await spaces->loadSpaces();
    if (!self || !spaces || !isShown()) co_return false;
    const QString error = spaces->errorText();
    // Success is judged by the error text, not by the count: a load that brings 0 spaces without
    // an error still completes the flow.
    if (error.isEmpty()) {
        qDebug().noquote() << "RegistrationFlowScreen: Spaces loaded successfully:" << spaces->spaceIds().size();
        m_error.clear();
        Q_EMIT changed();
        co_return true;
    }
    m_error = error;
    qDebug().noquote() << "RegistrationFlowScreen: Error loading spaces:" << error;
    Q_EMIT changed();
    co_return false;
}

void RegistrationFlowModel::verificationCompleted() { spawn(emailVerificationComplete(), "registration flow"); }

void RegistrationFlowModel::retry() {
    // Only a failed space load shows an error, and so the retry button.
    if (m_state == RegistrationFlowState::loadingSpaces) spawn(loadSpacesAndComplete(), "registration flow space load");
}

} // namespace vintorra
