/*
 * Sends the auth.sessions commands over the WebSocket client and turns the replies into sessions,
 * a flag or a count. The public methods go through request, which unwraps the payload and throws
 * when it carries an error text. An ApiException leaves them unchanged and unlogged, while another
 * failure is kept as an exception_ptr and handed to wrap, which logs it and throws
 * UnknownApiException. The client and logger are held by reference and must outlive the repository
 * and its pending calls; the config is the repository's own.
 */
#include "data/repositories/session_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"

namespace vintorra {

SessionRepositoryImpl::SessionRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger) {}

QCoro::Task<QJsonObject> SessionRepositoryImpl::request(QString type, std::optional<QJsonObject> payload) {
    const QJsonObject reply = co_await m_client.send(type, std::move(payload), m_config.requestTimeout);
    const QJsonObject body = json::objectOr(reply, QLatin1StringView("payload"));
    if (const QString error = json::stringOr(body, QLatin1StringView("error")); !error.isEmpty())
        throw UnknownApiException(error);
    co_return body;
}

// Does not return, so the coroutines that end with it need no co_return after their try block. The
// same text is logged and thrown: the prefix followed by the text of the stored failure.
void SessionRepositoryImpl::wrap(const QString &prefix, std::exception_ptr failure) const {
    const QString text = prefix + currentErrorText(failure);
    m_logger.error(text);
    throw UnknownApiException(text);
}

QCoro::Task<QList<Session>> SessionRepositoryImpl::listSessions() {
    std::exception_ptr failure;
    try {
        const QJsonObject body = co_await request(QStringLiteral("auth.sessions.list"), std::nullopt);
        QList<Session> sessions;
        for (const QJsonValue &element : json::arrayOr(body, QLatin1StringView("sessions"))) {
            // One element of another kind fails the whole list instead of being skipped, so the
            // caller does not get a partly read list.
            if (!element.isObject())
                throw json::JsonTypeError(QStringLiteral("sessions[]"), QStringLiteral("object"), json::kindName(element));
            sessions.append(Session::fromJson(element.toObject()));
        }
        co_return sessions;
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap(QStringLiteral("Failed to load sessions: "), failure);
}

QCoro::Task<bool> SessionRepositoryImpl::revokeSession(QString sessionId) {
    std::exception_ptr failure;
    try {
        QJsonObject payload;
        payload.insert(QStringLiteral("session_id"), sessionId);
        const QJsonObject body = co_await request(QStringLiteral("auth.sessions.revoke"), payload);
        co_return json::boolOr(body, QLatin1StringView("success"));
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap(QStringLiteral("Failed to revoke session: "), failure);
}

QCoro::Task<qint64> SessionRepositoryImpl::revokeAllExceptCurrent() {
    std::exception_ptr failure;
    try {
        const QJsonObject body = co_await request(QStringLiteral("auth.sessions.revoke_all_except_current"), std::nullopt);
        co_return json::intOr(body, QLatin1StringView("revoked_count"));
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap(QStringLiteral("Failed to revoke all sessions: "), failure);
}

} // namespace vintorra
