#pragma once

#include "presentation/screens/auth/auth_port.h"

namespace vintorra {

class AuthProvider;
class ForgotPasswordUseCase;
class ResetPasswordUseCase;

// The sign-in, registration, verification and recovery screens' view of the accounts side: the
// authentication state holder for the session, the recovery use cases (which leave the session
// alone) and the form rules.
class AuthProviderAuthPort final : public AuthPort {
public:
    AuthProviderAuthPort(AuthProvider &auth, ForgotPasswordUseCase &forgotPassword, ResetPasswordUseCase &resetPassword);

    QString state() const override;
    QString errorMessage() const override;
    std::optional<QString> pendingDeletionEmail() const override;
    bool justRegistered() const override;
    bool hasPendingInvitations() const override;
    std::optional<User> user() const override;

    QCoro::Task<> login(QString email, QString password) override;
    QCoro::Task<> registerUser(QString username, QString email, QString password) override;
    QCoro::Task<bool> restoreAccount(QString email, QString password) override;
    void clearPendingDeletion() override;
    QCoro::Task<bool> verifyEmail(QString code) override;
    QCoro::Task<bool> resendVerification() override;
    QCoro::Task<bool> updateEmail(QString email) override;
    void skipEmailVerification() override;
    QCoro::Task<VoidResult> forgotPassword(QString email) override;
    QCoro::Task<VoidResult> resetPassword(QString email, QString code, QString newPassword) override;

    QMetaObject::Connection subscribe(QObject *context, std::function<void()> onChange) override;

    std::optional<QString> validateEmail(const QString &text) const override;
    std::optional<QString> validatePassword(const QString &text) const override;

private:
    AuthProvider &m_auth;
    ForgotPasswordUseCase &m_forgotPassword;
    ResetPasswordUseCase &m_resetPassword;
};

} // namespace vintorra
