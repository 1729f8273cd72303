/*
 * Drives password recovery through the steps "enterEmail", "enterPinAndPassword" and "success". An
 * accepted code request stores the address, starts the resend wait and opens the second step,
 * where the reset uses that address with the typed code. Failures keep the current step and pass
 * through recoveryErrorText() for display. The session is not involved, so results come from the
 * awaited calls and not from the port's state.
 */
#include "presentation/screens/auth/password_recovery_model.h"

#include "core/utils/task.h"
#include "presentation/screens/auth/auth_port.h"
#include "presentation/widgets/auth/recovery_error_text.h"

#include <QPointer>

namespace vintorra {

// The wait's ticks are re-emitted as `changed`, since resendLabel and canResend are computed from
// it and have no signal of their own.
PasswordRecoveryModel::PasswordRecoveryModel(AuthPort &auth, Clock &clock, QObject *parent)
    : QObject(parent), m_auth(auth), m_cooldown(clock) {
    connect(&m_cooldown, &ResendCooldown::changed, this, &PasswordRecoveryModel::changed);
    connect(&m_pin, &PinCodeModel::changed, this, &PasswordRecoveryModel::changed);
}

QCoro::Task<> PasswordRecoveryModel::sendPin(QString email) {
    if (m_loading) co_return;
    m_emailError = m_auth.validateEmail(email).value_or(QString());
    if (!m_emailError.isEmpty()) {
        Q_EMIT changed();
        co_return;
    }
    QPointer<PasswordRecoveryModel> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    // The same trimmed text is sent and later stored, so reset and resend name exactly the address
    // the code was requested for.
    const QString trimmed = email.trimmed();
    const auto result = co_await m_auth.forgotPassword(trimmed);
    if (!self) co_return;
    if (result.isSuccess()) {
        m_email = trimmed;
        m_cooldown.start();
        m_step = QStringLiteral("enterPinAndPassword");
        m_error.clear();
        m_pin.clear();
    } else {
        m_error = recoveryErrorText(result.errorMessage());
    }
    m_loading = false;
    Q_EMIT changed();
    // Comes after `changed`, so the view has been told of the new step before it is asked to focus
    // a code box.
    if (result.isSuccess()) Q_EMIT codeEntryRequested();
}

// Both messages are recomputed on each call, so a corrected field loses its old one. With
// "secret12" as the password, an empty confirmation asks for one, "secret1" is reported as a
// mismatch and "secret12" clears the message.
bool PasswordRecoveryModel::checkPasswords(const QString &newPassword, const QString &confirmation) {
    m_passwordError = m_auth.validatePassword(newPassword).value_or(QString());
    if (confirmation.isEmpty()) m_confirmError = QStringLiteral("Подтвердите пароль");
    else if (confirmation != newPassword) m_confirmError = QStringLiteral("Пароли не совпадают");
    else m_confirmError.clear();
    return m_passwordError.isEmpty() && m_confirmError.isEmpty();
}

void PasswordRecoveryModel::recheck(const QString &newPassword, const QString &confirmation) {
    // Stays quiet until a reset has been attempted with a full code, so nobody is shown errors
    // while first filling in the fields.
    if (!m_submitted) return;
    checkPasswords(newPassword, confirmation);
    Q_EMIT changed();
}

QCoro::Task<> PasswordRecoveryModel::resetPassword(QString newPassword, QString confirmation) {
    if (m_loading) co_return;
    if (m_pin.code().size() != PinCodeModel::kLength) {
        m_error = QStringLiteral("Введите все 4 цифры кода");
        Q_EMIT changed();
        co_return;
    }
    // Set after the code length check: pressing the button with three digits reports only the code
    // and does not yet turn on checking while typing.
    m_submitted = true;
    if (!checkPasswords(newPassword, confirmation)) {
        Q_EMIT changed();
        co_return;
    }
    QPointer<PasswordRecoveryModel> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    const auto result = co_await m_auth.resetPassword(m_email, m_pin.code(), newPassword);
    if (!self) co_return;
    if (result.isSuccess()) {
        m_step = QStringLiteral("success");
        m_error.clear();
        m_cooldown.reset();
    } else {
        m_error = recoveryErrorText(result.errorMessage());
        // Emptying the boxes goes with codeEntryRequested() below, which puts the keyboard back at
        // the first one. The typed passwords are not touched here.
        m_pin.clear();
    }
    m_loading = false;
    Q_EMIT changed();
    if (result.isFailure()) Q_EMIT codeEntryRequested();
}

QCoro::Task<> PasswordRecoveryModel::resendPin() {
    // Checked here as well as in canResend, so a call that does not come from the enabled button
    // still respects the wait.
    if (m_resending || m_cooldown.active()) co_return;
    QPointer<PasswordRecoveryModel> self(this);
    m_resending = true;
    m_error.clear();
    Q_EMIT changed();
    const auto result = co_await m_auth.forgotPassword(m_email);
    if (!self) co_return;
    if (result.isSuccess()) {
        // The wait restarts only on success, so a failed resend can be repeated at once.
        m_cooldown.start();
        Q_EMIT codeResent();
    } else {
        m_error = recoveryErrorText(result.errorMessage());
    }
    m_resending = false;
    Q_EMIT changed();
}

// Turning m_submitted off makes the next round begin without live password checks. m_email is kept
// until another code request succeeds and replaces it.
void PasswordRecoveryModel::goBackToEmail() {
    m_cooldown.reset();
    m_step = QStringLiteral("enterEmail");
    m_error.clear();
    m_resending = false;
    m_submitted = false;
    m_passwordError.clear();
    m_confirmError.clear();
    m_pin.clear();
    Q_EMIT changed();
}

void PasswordRecoveryModel::requestPin(const QString &email) { spawn(sendPin(email), "recovery code request"); }
void PasswordRecoveryModel::requestReset(const QString &p, const QString &c) { spawn(resetPassword(p, c), "password reset"); }
void PasswordRecoveryModel::requestResend() { spawn(resendPin(), "recovery code resend"); }

} // namespace vintorra
