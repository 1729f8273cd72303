#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/user_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;

class UserRepositoryImpl final : public UserRepository {
public:
    UserRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);

    QCoro::Task<User> getCurrentUserProfile() override;
    QCoro::Task<User> getUserPublicProfile(QString spaceId, QString userId) override;
    QCoro::Task<UpdateProfileResult> updateProfile(std::optional<QString> avatarFileId, QString firstName,
                                                   QString lastName, QString timezone) override;

    // An error text of a "user." reply as a failure: "authentication required" → the unauthorized
    // AuthException; "too long" or "invalid" → ValidationException; else UnknownApiException.
    // Case-sensitive, in that order.
    [[noreturn]] static void throwErrorText(const QString &error);

private:
    QCoro::Task<std::optional<QJsonObject>> request(QString type, std::optional<QJsonObject> payload);

    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
