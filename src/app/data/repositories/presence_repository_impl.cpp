/*
 * Fetches presences for a list of users and sends last-seen and focus updates over the WebSocket
 * client. The lookup gathers its replies into one list and throws when any part fails, while the
 * two updates only log a failure, so their callers never see one. Nothing is kept between calls
 * except the references passed to the constructor.
 */
#include "data/repositories/presence_repository_impl.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"

namespace vintorra {

using namespace json;

PresenceRepositoryImpl::PresenceRepositoryImpl(WebSocketClient &client, const ApiConfig &config,
                                               const ApiLogger &logger)
    : m_client(client), m_config(config), m_logger(logger) {}

QCoro::Task<QList<UserPresence>> PresenceRepositoryImpl::getMultiplePresences(QStringList userIds) {
    QList<UserPresence> presences;
    try {
        // For 250 ids, start runs through 0, 100 and 200 and the requests carry 100, 100 and 50
        // ids, as mid() stops at the end of the list. An empty list sends nothing and gives an
        // empty result.
        for (qsizetype start = 0; start < userIds.size(); start += kMaxIdsPerRequest) {
            const QStringList chunk = userIds.mid(start, kMaxIdsPerRequest);
            const QJsonObject request{{QStringLiteral("user_ids"), QJsonArray::fromStringList(chunk)}};
            const QJsonObject reply =
                co_await m_client.send(QStringLiteral("presence.get_multiple"), request, m_config.requestTimeout);
            const QJsonObject payload = objectOr(reply, QLatin1StringView("payload"));
            const QString error = stringOr(payload, QLatin1StringView("error"));
            if (!error.isEmpty()) throw UnknownApiException(QStringLiteral("presence.get_multiple error: ") + error);
            for (const QJsonValue &item : arrayOr(payload, QLatin1StringView("presences"))) {
                // One entry that is not an object fails the whole call, and the presences gathered
                // from earlier chunks are dropped with it.
                if (!item.isObject())
                    throw json::JsonTypeError(QStringLiteral("presences"), QStringLiteral("object"), kindName(item));
                presences.append(UserPresence::fromJson(item.toObject()));
            }
        }
    } catch (const ApiException &) {
        // Keeps the concrete exception type, which the handler below would replace with
        // UnknownApiException.
        throw;
    } catch (...) {
        const QString text = QStringLiteral("Failed to get multiple presences: ") +
                             currentErrorText(std::current_exception());
        m_logger.logError(text);
        throw UnknownApiException(text);
    }
    co_return presences;
}

QCoro::Task<> PresenceRepositoryImpl::updateLastSeen() {
    try {
        // The reply is not read, so only an exception from the request counts as a failure here.
        co_await m_client.send(QStringLiteral("presence.update_last_seen"), std::nullopt, m_config.requestTimeout);
    } catch (...) {
        m_logger.logError(QStringLiteral("Failed to update last seen: ") + currentErrorText(std::current_exception()));
    }
}

QCoro::Task<> PresenceRepositoryImpl::setFocusState(bool focused) {
    try {
        const QJsonObject request{{QStringLiteral("focused"), focused}};
        co_await m_client.send(QStringLiteral("user.focus.set"), request, m_config.requestTimeout);
    } catch (...) {
        m_logger.logError(QStringLiteral("Failed to set focus state: ") + currentErrorText(std::current_exception()));
    }
}

} // namespace vintorra
