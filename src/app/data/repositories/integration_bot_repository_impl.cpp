#include "data/repositories/integration_bot_repository_impl.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QJsonArray>

namespace vintorra {

namespace {

const QString kSource = QStringLiteral("integration.bot");

} // namespace

IntegrationBotRepositoryImpl::IntegrationBotRepositoryImpl(WebSocketClient &client, const ApiConfig &config,
                                                           const ApiLogger &logger)
    : m_client(client), m_config(config), m_logger(logger) {}

void IntegrationBotRepositoryImpl::checkError(const QString &method, const QJsonObject &payload) const {
    const QJsonValue value = payload.value(QLatin1StringView("error"));
    const QString error = value.isString() ? value.toString().trimmed() : QString();
    if (error.isEmpty()) return;
    m_logger.logError(method + QStringLiteral(" error: ") + error, nullptr, QJsonObject{{"command", method}, {"error", error}});
    throw UnknownApiException(error);
}

QCoro::Task<QJsonObject> IntegrationBotRepositoryImpl::request(QString method, QJsonObject payload) {
    const QJsonObject reply = co_await m_client.send(method, payload, m_config.requestTimeout);
    const QJsonValue body = reply.value(QLatin1StringView("payload"));
    if (!body.isObject()) throw UnknownApiException(QStringLiteral("Empty payload from ") + method);
    const QJsonObject answer = body.toObject();
    checkError(method, answer);
    co_return answer;
}

QCoro::Task<QList<SlashCommand>> IntegrationBotRepositoryImpl::listCommands(QString spaceId, QString conversationId) {
    const QString operation = QStringLiteral("list commands");
    try {
        // Built before the await: GCC 12 cannot keep literal-initialised temporaries across it.
        const QJsonObject payload{{"space_id", spaceId}, {"conversation_id", conversationId}};
        const QJsonObject answer = co_await request(QStringLiteral("integration.commands.list"), payload);
        QList<SlashCommand> commands;
        for (const QJsonValue &entry : json::arrayOr(answer, QLatin1StringView("commands"))) {
            if (!entry.isObject())
                throw json::JsonTypeError(QStringLiteral("commands[]"), QStringLiteral("object"), json::kindName(entry));
            commands.append(SlashCommand::fromJson(entry.toObject()));
        }
        co_return commands;
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        const NetworkException failure = NetworkException::fromError(currentErrorText(std::current_exception()));
        m_logger.logError(QStringLiteral("Failed to ") + operation, &failure,
                          QJsonObject{{"source", kSource}, {"operation", operation}});
        throw failure;
    }
}

} // namespace vintorra
