/*
 * Answers the domain layer's account calls from public fields. The recorded operations write their
 * line first, then, except for the migration, give `fail` a chance to throw, and then return the
 * prepared answer. Sign-in, refresh and logout do not form a full session: `accessToken` is the
 * one stored value they change, and just the last two do so.
 */
#pragma once

#include "domain/repositories/auth_repository.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

namespace vintorra::testing {

// An AuthRepository whose answers the test sets, recording what was asked. (Members are returned as
// copies: QCoro 0.8 moves from an lvalue given to co_return.)
class FakeAuthRepository : public AuthRepository {
public:
    QStringList calls;
    // A failure until the test sets it, so a sign-in that should succeed needs an explicit answer.
    AuthResult signInAnswer = AuthResult::failure("not set");
    // Shared by forgotPassword, resetPassword, verifyEmail and resendVerification.
    bool yesNo = true;
    QString confirmedEmail = "new@x.io";
    AccountDeleteResult deleteAnswer;
    // A hook that returns normally lets the operation go on, so it can also change the answers
    // midway.
    std::function<void()> fail;  // when set, operations throw through it
    std::optional<QString> refreshToken = QString("r1");
    AuthResult refreshAnswer = AuthResult::failure("not set");
    std::optional<QString> accessToken;
    std::optional<User> storedUser;
    bool validToken = false;
    std::optional<QDateTime> expiry;

    QCoro::Task<AuthResult> login(QString email, QString, QString, QString deviceType, QString) override {
        calls << "login " + email + " " + deviceType;
        maybeFail();
        co_return AuthResult(signInAnswer);
    }
    QCoro::Task<AuthResult> registerUser(QString username, QString, QString, QString, QString deviceType,
                                         QString) override {
        calls << "register " + username + " " + deviceType;
        maybeFail();
        co_return AuthResult(signInAnswer);
    }
    QCoro::Task<AuthResult> restoreAccount(QString email, QString, QString, QString deviceType, QString) override {
        calls << "restore " + email + " " + deviceType;
        maybeFail();
        co_return AuthResult(signInAnswer);
    }
    QCoro::Task<bool> forgotPassword(QString email) override {
        calls << "forgot " + email;
        maybeFail();
        co_return yesNo;
    }
    QCoro::Task<bool> resetPassword(QString email, QString, QString) override {
        calls << "reset " + email;
        maybeFail();
        co_return yesNo;
    }
    QCoro::Task<bool> verifyEmail(QString userId, QString pin) override {
        calls << "verify " + userId + " " + pin;
        maybeFail();
        co_return yesNo;
    }
    QCoro::Task<bool> resendVerification(QString userId) override {
        calls << "resend " + userId;
        maybeFail();
        co_return yesNo;
    }
    // Returns `confirmedEmail`, not the address passed in, so a test can tell which of the two the
    // caller keeps.
    QCoro::Task<QString> updateEmail(QString userId, QString email) override {
        calls << "update " + userId + " " + email;
        maybeFail();
        co_return QString(confirmedEmail);
    }
    QCoro::Task<AccountDeleteResult> deleteAccount(QString, QString) override {
        calls << "delete";
        maybeFail();
        co_return AccountDeleteResult(deleteAnswer);
    }
    // The token is dropped after the hook, so a logout that throws leaves it in place.
    // `refreshToken` and `storedUser` stay either way.
    QCoro::Task<> logout() override {
        calls << "logout";
        maybeFail();
        accessToken.reset();
        co_return;
    }
    QCoro::Task<AuthResult> refreshTokens(QString, QString deviceType, QString) override {
        calls << "refresh " + deviceType;
        maybeFail();
        // A failed refresh keeps the old access token, and `refreshToken` is not replaced even on
        // success.
        if (refreshAnswer.isSuccess()) accessToken = refreshAnswer.accessToken;
        co_return AuthResult(refreshAnswer);
    }
    std::optional<QString> getAccessToken() const override { return accessToken; }
    QCoro::Task<std::optional<QString>> getRefreshToken() override { co_return std::optional<QString>(refreshToken); }
    QCoro::Task<std::optional<QString>> getSessionId() override { co_return QString("s1"); }
    QCoro::Task<std::optional<QDateTime>> getAccessTokenExpiry() override { co_return std::optional<QDateTime>(expiry); }
    // Looks at whether an expiry is set, not at its time: none counts as expired, while a date in
    // the past does not.
    QCoro::Task<bool> isAccessTokenExpired() override { co_return !expiry; }
    // Needs both, so after a logout it answers false even with `validToken` still true.
    QCoro::Task<bool> hasValidToken() override { co_return validToken && accessToken.has_value(); }
    QCoro::Task<std::optional<User>> getCurrentUser() override { co_return std::optional<User>(storedUser); }
    QCoro::Task<> migrateFromSingleToken() override {
        calls << "migrate";
        co_return;
    }

private:
    // Runs after the call is recorded, so failed attempts also appear in `calls`. The exception
    // leaves through the coroutine and reaches whoever awaits its task.
    void maybeFail() {
        if (fail) fail();
    }
};

} // namespace vintorra::testing
