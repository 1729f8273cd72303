#pragma once

#include "domain/entities/account_delete_result.h"
#include "domain/entities/auth_result.h"
#include "domain/entities/user.h"

#include <QDateTime>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Every request that signs a user in or out, registers, restores or deletes an account, verifies or
// changes the e-mail address or recovers a password; and the session's tokens.
//
// The sign-in family (login, register, restoreAccount) answers refusals as a failed AuthResult and
// passes network and time-out failures on; password recovery, updateEmail and deleteAccount pass
// every failure on; verifyEmail and resendVerification answer false instead of failing; logout
// fails only when the saved session cannot be cleared.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    virtual QCoro::Task<AuthResult> login(QString email, QString password, QString deviceName, QString deviceType,
                                          QString userAgent) = 0;
    virtual QCoro::Task<AuthResult> registerUser(QString username, QString email, QString password,
                                                 QString deviceName, QString deviceType, QString userAgent) = 0;
    virtual QCoro::Task<AuthResult> restoreAccount(QString email, QString password, QString deviceName,
                                                   QString deviceType, QString userAgent) = 0;
    virtual QCoro::Task<bool> forgotPassword(QString email) = 0;
    virtual QCoro::Task<bool> resetPassword(QString email, QString pinCode, QString newPassword) = 0;
    virtual QCoro::Task<bool> verifyEmail(QString userId, QString pinCode) = 0;
    virtual QCoro::Task<bool> resendVerification(QString userId) = 0;
    // The address the service confirmed.
    virtual QCoro::Task<QString> updateEmail(QString userId, QString newEmail) = 0;
    virtual QCoro::Task<AccountDeleteResult> deleteAccount(QString password, QString userAgent) = 0;
    virtual QCoro::Task<> logout() = 0;
    // The device type is not passed on: refreshes always say "desktop".
    virtual QCoro::Task<AuthResult> refreshTokens(QString deviceName, QString deviceType, QString userAgent) = 0;

    // The session, as the token store keeps it.
    virtual std::optional<QString> getAccessToken() const = 0;
    virtual QCoro::Task<std::optional<QString>> getRefreshToken() = 0;
    virtual QCoro::Task<std::optional<QString>> getSessionId() = 0;
    virtual QCoro::Task<std::optional<QDateTime>> getAccessTokenExpiry() = 0;
    virtual QCoro::Task<bool> isAccessTokenExpired() = 0;
    virtual QCoro::Task<bool> hasValidToken() = 0;
    virtual QCoro::Task<std::optional<User>> getCurrentUser() = 0;
    virtual QCoro::Task<> migrateFromSingleToken() = 0;
};

} // namespace vintorra
