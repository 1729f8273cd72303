/*
 * Sends a request, takes the "payload" object out of the reply and turns failures into exceptions.
 * payloadOf builds on payloadKeepingError, which builds on reply; send uses reply directly and
 * asks less of the answer. The run() template in the header wraps such calls and turns to
 * unreadableReply for whatever is not an ApiException.
 */
#include "data/repositories/integration_requests.h"

#include "core/config/api_config.h"
#include "data/datasources/websocket/websocket_client.h"

namespace vintorra {

IntegrationRequests::IntegrationRequests(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger,
                                         QString sourceTag)
    : m_client(client), m_config(config), m_logger(logger), m_sourceTag(std::move(sourceTag)) {}

// An "error" of another JSON kind, such as a number or an object, counts as no error. The text "
// denied " is reported as "denied".
void IntegrationRequests::checkError(const QString &method, const QJsonObject &payload) const {
    const QJsonValue value = payload.value(QLatin1StringView("error"));
    const QString error = value.isString() ? value.toString().trimmed() : QString();
    if (error.isEmpty()) return;
    m_logger.logError(method + QStringLiteral(" error: ") + error, nullptr, QJsonObject{{"command", method}, {"error", error}});
    throw UnknownApiException(error);
}

QCoro::Task<QJsonObject> IntegrationRequests::reply(QString method, QJsonObject payload) {
    co_return co_await m_client.send(method, payload, m_config.requestTimeout);
}

QCoro::Task<QJsonObject> IntegrationRequests::payloadKeepingError(QString method, QJsonObject payload) {
    const QJsonObject answer = co_await reply(method, payload);
    const QJsonValue body = answer.value(QLatin1StringView("payload"));
    // Thrown ahead of the error check, which looks only inside the payload.
    if (!body.isObject()) throw UnknownApiException(QStringLiteral("Empty payload from ") + method);
    co_return body.toObject();
}

QCoro::Task<QJsonObject> IntegrationRequests::payloadOf(QString method, QJsonObject payload) {
    const QJsonObject body = co_await payloadKeepingError(method, payload);
    checkError(method, body);
    co_return body;
}

QCoro::Task<> IntegrationRequests::send(QString method, QJsonObject payload) {
    const QJsonObject answer = co_await reply(method, payload);
    const QJsonValue body = answer.value(QLatin1StringView("payload"));
    // A reply without a payload object counts as success here, unlike in payloadOf.
    if (body.isObject()) checkError(method, body.toObject());
}

// A null or non-object value under `key` also falls back to the whole payload.
QJsonObject IntegrationRequests::recordOrPayload(const QJsonObject &payload, QLatin1StringView key) {
    const QJsonValue record = payload.value(key);
    return record.isObject() ? record.toObject() : payload;
}

// Logs the failure and returns the exception; the throwing is left to run().
ServerException IntegrationRequests::unreadableReply(const QString &method, const QString &operation,
                                                     std::exception_ptr failure) const {
    const QString detail = currentErrorText(failure);
    // The message names only the method; the cause goes into the details and the log.
    ServerException error(QStringLiteral("Не удалось прочитать ответ сервиса (%1)").arg(method), std::nullopt,
                          ErrorDetails{QStringLiteral("unreadable_reply"), detail, std::nullopt});
    m_logger.logError(QStringLiteral("Failed to ") + operation, &error,
                      QJsonObject{{"source", m_sourceTag}, {"operation", operation}, {"detail", detail}});
    return error;
}

} // namespace vintorra
