#pragma once

#include "domain/repositories/auth_repository.h"

#include <QJsonObject>

namespace vintorra {

class ApiLogger;
class AuthTokenRefresher;
class AuthTokenStore;
class WebSocketClient;
struct ApiConfig;

// The account requests of the service over the WebSocket client. Requests made before a session
// exists use the short-lived unauthenticated connection and close it after the reply; e-mail
// verification, e-mail change and account deletion use the session connection, connecting it with
// the in-memory access token when it is down. Keeps no state of its own.
class AuthRepositoryImpl final : public AuthRepository {
public:
    AuthRepositoryImpl(WebSocketClient &client, const ApiLogger &logger, const ApiConfig &config, AuthTokenStore &store,
                       AuthTokenRefresher &refresher);

    QCoro::Task<AuthResult> login(QString email, QString password, QString deviceName, QString deviceType,
                                  QString userAgent) override;
    QCoro::Task<AuthResult> registerUser(QString username, QString email, QString password, QString deviceName,
                                         QString deviceType, QString userAgent) override;
    QCoro::Task<AuthResult> restoreAccount(QString email, QString password, QString deviceName, QString deviceType,
                                           QString userAgent) override;
    QCoro::Task<bool> forgotPassword(QString email) override;
    QCoro::Task<bool> resetPassword(QString email, QString pinCode, QString newPassword) override;
    QCoro::Task<bool> verifyEmail(QString userId, QString pinCode) override;
    QCoro::Task<bool> resendVerification(QString userId) override;
    QCoro::Task<QString> updateEmail(QString userId, QString newEmail) override;
    QCoro::Task<AccountDeleteResult> deleteAccount(QString password, QString userAgent) override;
    QCoro::Task<> logout() override;
    QCoro::Task<AuthResult> refreshTokens(QString deviceName, QString deviceType, QString userAgent) override;

    std::optional<QString> getAccessToken() const override;
    QCoro::Task<std::optional<QString>> getRefreshToken() override;
    QCoro::Task<std::optional<QString>> getSessionId() override;
    QCoro::Task<std::optional<QDateTime>> getAccessTokenExpiry() override;
    QCoro::Task<bool> isAccessTokenExpired() override;
    QCoro::Task<bool> hasValidToken() override;
    QCoro::Task<std::optional<User>> getCurrentUser() override;
    QCoro::Task<> migrateFromSingleToken() override;

    enum class SignInKind { login, registration, restore };

private:
    QCoro::Task<AuthResult> signIn(SignInKind kind, QString requestType, QJsonObject payload, QString firstLine);
    QCoro::Task<AuthResult> readSignInReply(SignInKind kind, QJsonObject reply);
    // A session the service opened but this device could not keep: says goodbye with its own token
    // and removes whatever part of it was stored. Never fails.
    QCoro::Task<> endUnsavedSession(AuthResult issued);
    QCoro::Task<bool> recoverPassword(bool reset, QString requestType, QJsonObject payload, QString email);
    // The session connection, connected with the in-memory access token when it is down.
    QCoro::Task<> ensureSessionConnection();

    WebSocketClient &m_client;
    const ApiLogger &m_logger;
    const ApiConfig &m_config;
    AuthTokenStore &m_store;
    AuthTokenRefresher &m_refresher;
};

} // namespace vintorra
