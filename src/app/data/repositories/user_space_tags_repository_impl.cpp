/*
 * Fetches the tags of one user in one space with a single WebSocket request and parses the reply's
 * payload. An error text in the payload is sorted into an exception type before parsing; an
 * ApiException reaches the caller as it is, and other exceptions are logged and wrapped.
 */
#include "data/repositories/user_space_tags_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/frame_redactor.h"
#include "data/datasources/websocket/websocket_client.h"
#include "core/logging/api_logger.h"

#include <QJsonDocument>

namespace vintorra {

UserSpaceTagsRepositoryImpl::UserSpaceTagsRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger) {}

void UserSpaceTagsRepositoryImpl::throwUserError(const QString &error) {
    if (error.contains(QLatin1StringView("authentication required"))) throw AuthException::unauthorized();
    // The match is case-sensitive: "name too long" is a validation failure, but "Invalid name"
    // falls through to the unknown one.
    if (error.contains(QLatin1StringView("too long")) || error.contains(QLatin1StringView("invalid")))
        throw ValidationException(error);
    throw UnknownApiException(error);
}

QCoro::Task<UserSpaceTagsData> UserSpaceTagsRepositoryImpl::getUserSpaceTags(QString spaceId, QString userId) {
    QJsonObject request;
    request.insert(QLatin1StringView("space_id"), spaceId);
    request.insert(QLatin1StringView("user_id"), userId);
    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await m_client.send(QString::fromUtf8("user.space_tags"), request, m_config.requestTimeout);
        const auto payload = json::optObject(reply, QLatin1StringView("payload"));
        if (!payload) throw UnknownApiException(QStringLiteral("user.space_tags returned null payload"));
        // Logged before the error check, so a refused request shows its reply in the debug log
        // too. The excerpt is built only when debug lines are kept.
        if (m_logger.keeps(LogLevel::debug))
            m_logger.debug(QStringLiteral("user.space_tags response for %1: %2").arg(userId, FrameRedactor::excerptForLog(*payload)));
        if (const QString error = json::stringOr(*payload, QLatin1StringView("error")); !error.isEmpty())
            throwUserError(error);
        co_return UserSpaceTagsData::fromJson(*payload);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        // Reached only by exceptions outside the ApiException family, such as one from parsing.
        failure = std::current_exception();
    }
    const QString text = QStringLiteral("Failed to get user space tags: ") + currentErrorText(failure);
    m_logger.logError(text);
    throw UnknownApiException(text);
}

} // namespace vintorra
