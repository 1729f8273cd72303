/*
 * Forwards what the auth screens ask for to the authentication state holder, the two recovery use
 * cases and the shared validators, and keeps nothing but references to them. Session actions and
 * the state getters go to the same AuthProvider, so a screen awaits an action and then reads its
 * outcome through the getters. The recovery requests go around the provider and report only
 * through the VoidResult they return.
 */
#include "presentation/screens/auth/auth_provider_auth_port.h"

#include "domain/use_cases/auth/forgot_password_use_case.h"
#include "domain/use_cases/auth/reset_password_use_case.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/utils/validators.h"

namespace vintorra {

namespace {

// The recovery screen looks only at whether a request failed, and at its message.
VoidResult withoutValue(const Result<bool> &result) {
    // The bool is dropped even when it is false: a successful result holding false still becomes
    // success. A failure keeps its error pointer, so the caller can read the message.
    return result.isFailure() ? VoidResult::failure(result.errorPtr()) : VoidResult::success();
}

} // namespace

// Only references are stored, so the provider and both use cases must outlive this object.
AuthProviderAuthPort::AuthProviderAuthPort(AuthProvider &auth, ForgotPasswordUseCase &forgotPassword,
                                           ResetPasswordUseCase &resetPassword)
    : m_auth(auth), m_forgotPassword(forgotPassword), m_resetPassword(resetPassword) {}

// AuthPort::hasSession() compares this text with "authenticated" and "connectionFailure". Renaming
// either state in the provider alone would make the forms treat a signed-in user as signed out.
QString AuthProviderAuthPort::state() const { return m_auth.stateName(); }
QString AuthProviderAuthPort::errorMessage() const { return m_auth.errorMessageText(); }
std::optional<QString> AuthProviderAuthPort::pendingDeletionEmail() const { return m_auth.pendingDeletionEmail(); }
bool AuthProviderAuthPort::justRegistered() const { return m_auth.justRegistered(); }
bool AuthProviderAuthPort::hasPendingInvitations() const { return m_auth.hasPendingInvitations(); }
std::optional<User> AuthProviderAuthPort::user() const { return m_auth.user(); }

// Hands back the provider's own task instead of awaiting it, so no second coroutine frame is
// needed for a plain forward.
QCoro::Task<> AuthProviderAuthPort::login(QString email, QString password) {
    return m_auth.login(std::move(email), std::move(password));
}

QCoro::Task<> AuthProviderAuthPort::registerUser(QString username, QString email, QString password) {
    return m_auth.registerUser(std::move(username), std::move(email), std::move(password));
}

QCoro::Task<bool> AuthProviderAuthPort::restoreAccount(QString email, QString password) {
    return m_auth.restoreAccount(std::move(email), std::move(password));
}

void AuthProviderAuthPort::clearPendingDeletion() { m_auth.clearPendingDeletion(); }

QCoro::Task<bool> AuthProviderAuthPort::verifyEmail(QString code) { return m_auth.verifyEmail(std::move(code)); }

QCoro::Task<bool> AuthProviderAuthPort::resendVerification() { return m_auth.resendVerification(); }

QCoro::Task<bool> AuthProviderAuthPort::updateEmail(QString email) { return m_auth.updateEmail(std::move(email)); }

void AuthProviderAuthPort::skipEmailVerification() { m_auth.skipEmailVerification(); }

QCoro::Task<VoidResult> AuthProviderAuthPort::forgotPassword(QString email) {
    // Awaited here, unlike the session actions, because the use case yields Result<bool> while the
    // port promises VoidResult, and the conversion needs the finished result.
    const Result<bool> result = co_await m_forgotPassword.execute(std::move(email));
    co_return withoutValue(result);
}

QCoro::Task<VoidResult> AuthProviderAuthPort::resetPassword(QString email, QString code, QString newPassword) {
    const Result<bool> result = co_await m_resetPassword.execute(std::move(email), std::move(code), std::move(newPassword));
    co_return withoutValue(result);
}

QMetaObject::Connection AuthProviderAuthPort::subscribe(QObject *context, std::function<void()> onChange) {
    // With `context` as the receiver, Qt drops the connection when that object is destroyed, so a
    // callback that captures it is not called afterwards.
    return QObject::connect(&m_auth, &AuthProvider::changed, context, std::move(onChange));
}

std::optional<QString> AuthProviderAuthPort::validateEmail(const QString &text) const { return Validators::email(text); }

std::optional<QString> AuthProviderAuthPort::validatePassword(const QString &text) const {
    return Validators::password(text);
}

} // namespace vintorra
