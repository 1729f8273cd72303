/*
 * Requests the activity summary of the spaces over the WebSocket client and parses it into a list.
 * Failures inside the call, from transport, a service error or parsing, meet in one handler that
 * stores the exception, logs it after the handler has ended and rethrows it.
 */
#include "data/repositories/space_activity_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"
#include "core/logging/api_logger.h"
#include "domain/entities/json_text.h"

#include <stdexcept>

namespace vintorra {

SpaceActivityRepositoryImpl::SpaceActivityRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger) {}

QCoro::Task<QList<SpaceActivitySummary>> SpaceActivityRepositoryImpl::getActivitySummary() {
    std::exception_ptr failure;
    try {
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("space.activity_summary"), std::nullopt, m_config.requestTimeout);
        const QJsonObject payload = json::optObject(reply, QLatin1StringView("payload")).value_or(QJsonObject{});
        if (const QString error = json::stringOr(payload, QLatin1StringView("error")); !error.isEmpty()) {
            m_logger.logError(QStringLiteral("space.activity_summary error: ") + error);
            // Thrown inside the try block, so a service error is logged twice: once above under
            // the command name and once below with the general prefix.
            throw std::runtime_error(error.toStdString());
        }
        QList<SpaceActivitySummary> out;
        for (const QJsonObject &summary : json::objectElements(payload, QLatin1StringView("spaces")))
            out.append(SpaceActivitySummary::fromJson(summary));
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.logError(QStringLiteral("Failed to load space activity summary: ") + currentErrorText(failure));
    // Rethrows the stored exception itself, so callers can still catch it by its original type;
    // nothing is wrapped here.
    std::rethrow_exception(failure);
}

} // namespace vintorra
