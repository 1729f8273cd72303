/*
 * Serves the user profile operations by sending a JSON request over the WebSocket client and
 * turning the reply into a domain object. The public coroutines go through request(), which waits
 * for the reply and throws any error text in its payload, so the code after it sees only a payload
 * without one, or none at all. An ApiException leaves these methods unchanged; other exceptions
 * are logged and rethrown as UnknownApiException.
 */
#include "data/repositories/user_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/frame_redactor.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QJsonDocument>

namespace vintorra {

namespace {

// A reply in a debug line: masked and cut, and built only when the line is kept.
void logReply(const ApiLogger &logger, const QString &what, const QJsonObject &payload) {
    if (logger.keeps(LogLevel::debug)) logger.debug(what + FrameRedactor::excerptForLog(payload));
}

} // namespace

UserRepositoryImpl::UserRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger) {}

void UserRepositoryImpl::throwErrorText(const QString &error) {
    // This test comes first, so "authentication required: invalid session" gives the unauthorized
    // failure although it also contains "invalid".
    if (error.contains(QLatin1StringView("authentication required"))) throw AuthException::unauthorized();
    if (error.contains(QLatin1StringView("too long")) || error.contains(QLatin1StringView("invalid")))
        throw ValidationException(error);
    throw UnknownApiException(error);
}

// The reply's payload, after its error text (if any) has been thrown; none when absent.
QCoro::Task<std::optional<QJsonObject>> UserRepositoryImpl::request(QString type, std::optional<QJsonObject> payload) {
    const QJsonObject reply = co_await m_client.send(type, std::move(payload), m_config.requestTimeout);
    const auto body = json::optObject(reply, QLatin1StringView("payload"));
    if (body) {
        // An empty "error" text counts as no error, so such a payload is still returned.
        if (const QString error = json::stringOr(*body, QLatin1StringView("error")); !error.isEmpty()) throwErrorText(error);
    }
    co_return body;
}

QCoro::Task<User> UserRepositoryImpl::getCurrentUserProfile() {
    // The try block either returns or throws, so the code after it runs only when the catch-all
    // has filled this.
    std::exception_ptr failure;
    try {
        const auto payload = co_await request(QStringLiteral("user.me"), std::nullopt);
        if (!payload) throw UnknownApiException(QStringLiteral("user.me returned null payload"));
        logReply(m_logger, QStringLiteral("user.me response: "), *payload);
        // Parsing stays inside the try, so a non-API exception from it is logged and wrapped as
        // well.
        co_return User::fromJson(*payload);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = currentErrorText(failure);
    m_logger.error(QStringLiteral("Failed to get current user profile: ") + error);
    throw UnknownApiException(QStringLiteral("Failed to get user profile: ") + error);
}

QCoro::Task<User> UserRepositoryImpl::getUserPublicProfile(QString spaceId, QString userId) {
    std::exception_ptr failure;
    try {
        QJsonObject ids;
        ids.insert(QStringLiteral("space_id"), spaceId);
        ids.insert(QStringLiteral("user_id"), userId);
        const auto payload = co_await request(QStringLiteral("user.get"), ids);
        if (!payload) throw UnknownApiException(QStringLiteral("user.get returned null payload"));
        // The id is put in before the reply is appended, so a "%1" within the reply text is not
        // taken for a placeholder.
        logReply(m_logger, QStringLiteral("user.get response for %1: ").arg(userId), *payload);
        co_return User::fromJson(*payload);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = QStringLiteral("Failed to get user public profile: ") + currentErrorText(failure);
    m_logger.error(text);
    throw UnknownApiException(text);
}

QCoro::Task<UpdateProfileResult> UserRepositoryImpl::updateProfile(std::optional<QString> avatarFileId,
                                                                   QString firstName, QString lastName,
                                                                   QString timezone) {
    QJsonObject payload;
    payload.insert(QStringLiteral("first_name"), firstName);
    payload.insert(QStringLiteral("last_name"), lastName);
    payload.insert(QStringLiteral("timezone"), timezone);
    // Without an avatar id the key is left out altogether, while the names and the timezone are
    // sent even when empty.
    if (avatarFileId) payload.insert(QStringLiteral("avatar_file_id"), *avatarFileId);
    std::exception_ptr failure;
    try {
        const auto body = co_await request(QStringLiteral("user.update_profile"), payload);
        // Only an explicit true passes: a missing payload, a missing "success" and false all end
        // here. A reply with an error text never gets this far, because request() has already
        // thrown the more specific failure.
        if (!body || json::optBool(*body, QLatin1StringView("success")) != true)
            throw UnknownApiException(QStringLiteral("Profile update was not successful"));
        co_return UpdateProfileResult{};
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = QStringLiteral("Failed to update profile: ") + currentErrorText(failure);
    m_logger.error(text);
    throw UnknownApiException(text);
}

} // namespace vintorra
