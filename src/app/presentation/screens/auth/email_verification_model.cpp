/*
 * Checks the e-mailed code and offers resending, a new address or skipping, with the user's data
 * read live from the port. Each request sets its busy flag, awaits the port, clears the flag and
 * then takes the error text from the port if it failed. Successful verification, skipping and
 * finding the user already verified all end in the same one-time completion.
 */
#include "presentation/screens/auth/email_verification_model.h"

#include "core/utils/task.h"
#include "presentation/screens/auth/auth_port.h"

#include <QPointer>

namespace vintorra {

// Auto-submit and the button lead to the same requestVerify(). Changes of the code boxes are
// passed on as this model's own `changed`.
EmailVerificationModel::EmailVerificationModel(AuthPort &auth, QObject *parent) : QObject(parent), m_auth(auth) {
    m_pin.setAutoSubmit(true);
    connect(&m_pin, &PinCodeModel::submitRequested, this, &EmailVerificationModel::requestVerify);
    connect(&m_pin, &PinCodeModel::changed, this, &EmailVerificationModel::changed);
    // The shown address, the skip offer and the verified state follow the session.
    m_auth.subscribe(this, [this] { Q_EMIT changed(); });
}

// Empty when there is no user. It is read from the port each time, so a changed address shows
// without a copy to keep in step.
QString EmailVerificationModel::email() const {
    const auto user = m_auth.user();
    return user ? user->email : QString();
}

bool EmailVerificationModel::hasPendingInvitations() const { return m_auth.hasPendingInvitations(); }

bool EmailVerificationModel::userVerified() const {
    const auto user = m_auth.user();
    return user && user->emailVerified;
}

// The flag is set before the signal, so a handler that calls back into skip() or
// completeIfVerified() cannot emit `completed` twice.
void EmailVerificationModel::complete() {
    if (m_completed) return;
    m_completed = true;
    Q_EMIT completed();
}

QCoro::Task<> EmailVerificationModel::verify() {
    if (m_verifying) co_return;
    const QString code = m_pin.code();
    // An incomplete code, say three digits, stops here with a message and no request is sent.
    if (code.size() != PinCodeModel::kLength) {
        m_error = QStringLiteral("Введите все 4 цифры");
        Q_EMIT changed();
        co_return;
    }
    // The screen may be closed while the request runs. After the await `self` must be checked
    // before any member is touched, as the model may be gone.
    QPointer<EmailVerificationModel> self(this);
    m_verifying = true;
    m_pin.setBusy(true);
    m_error.clear();
    Q_EMIT changed();
    const bool ok = co_await m_auth.verifyEmail(code);
    if (!self) co_return;
    m_verifying = false;
    m_pin.setBusy(false);
    if (ok) {
        Q_EMIT changed();
        complete();
        co_return;
    }
    const QString error = m_auth.errorMessage();
    m_error = error.isEmpty() ? QStringLiteral("Неверный PIN-код") : error;
    // A refused code is emptied out so that the next attempt starts with blank boxes.
    m_pin.clear();
    Q_EMIT changed();
}

QCoro::Task<> EmailVerificationModel::resend() {
    // changeEmail() shares m_verifying with verify(), so a resend cannot start while either of
    // them is running.
    if (m_verifying || m_resending) co_return;
    QPointer<EmailVerificationModel> self(this);
    m_resending = true;
    m_error.clear();
    Q_EMIT changed();
    const bool ok = co_await m_auth.resendVerification();
    if (!self) co_return;
    m_resending = false;
    if (ok) {
        Q_EMIT notice(QStringLiteral("Код подтверждения отправлен на email"));
    } else {
        const QString error = m_auth.errorMessage();
        m_error = error.isEmpty() ? QStringLiteral("Не удалось отправить код повторно") : error;
    }
    Q_EMIT changed();
}

QCoro::Task<> EmailVerificationModel::changeEmail(QString newEmail) {
    if (newEmail.isEmpty() || m_verifying) co_return;
    QPointer<EmailVerificationModel> self(this);
    m_verifying = true;
    m_error.clear();
    Q_EMIT changed();
    const bool ok = co_await m_auth.updateEmail(newEmail);
    if (!self) co_return;
    m_verifying = false;
    if (ok) {
        Q_EMIT notice(QStringLiteral("Email обновлён. Новый код подтверждения отправлен."));
        // Digits typed so far belong to the code for the former address, so they go once the new
        // one is accepted.
        m_pin.clear();
    } else {
        const QString error = m_auth.errorMessage();
        m_error = error.isEmpty() ? QStringLiteral("Не удалось обновить email") : error;
    }
    Q_EMIT changed();
}

void EmailVerificationModel::skip() {
    // The port is told first, so listeners of `completed` run after the skip has been recorded
    // there.
    m_auth.skipEmailVerification();
    complete();
}

void EmailVerificationModel::completeIfVerified() {
    if (userVerified()) complete();
}

void EmailVerificationModel::requestVerify() { spawn(verify(), "e-mail verification"); }
void EmailVerificationModel::requestResend() { spawn(resend(), "verification resend"); }
void EmailVerificationModel::requestChangeEmail(const QString &e) { spawn(changeEmail(e), "e-mail change"); }

} // namespace vintorra
