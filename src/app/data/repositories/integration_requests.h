#pragma once

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>

#include <qcoro/qcorotask.h>

namespace vintorra {

class WebSocketClient;
struct ApiConfig;

// The one request convention of every "integration." operation, shared by the bot, incoming and
// outgoing webhook repositories:
// - a request is the WebSocket client's `send` with the configured request time-out;
// - a reply without a "payload" object fails with "Empty payload from <method>";
// - a payload whose "error" is not blank fails with that text, trimmed (logged as
//   "<method> error: <text>"), as an UnknownApiException;
// - kinds of ApiException (those two, the transport's NetworkException and TimeoutException) pass
//   unchanged; a reply that cannot be read (keys of unexpected JSON kinds) is logged as
//   "Failed to <operation>" and raised as a ServerException that says the reply was unreadable.
//   It is no network failure: retrying will not mend it, and the user should not be sent to
//   check the connection.
class IntegrationRequests {
public:
    IntegrationRequests(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger, QString sourceTag);

    // The checked payload of the reply.
    QCoro::Task<QJsonObject> payloadOf(QString method, QJsonObject payload);
    // The payload of the reply with its "error" left in place (the outgoing test reports it).
    QCoro::Task<QJsonObject> payloadKeepingError(QString method, QJsonObject payload);
    // Operations whose reply carries no data: only the error check runs.
    QCoro::Task<> send(QString method, QJsonObject payload);

    // Runs one operation: kinds of ApiException pass, anything else is an unreadable reply.
    template <typename T, typename Body>
    QCoro::Task<T> run(QString method, QString operation, Body body) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await body();
                co_return;
            } else {
                co_return co_await body();
            }
        } catch (const ApiException &) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        throw unreadableReply(method, operation, failure);
    }

    // Every element of the list under `key` read as a record; an element that is not an object is
    // an unreadable reply. Absent or null: an empty list.
    template <typename Record, typename Read>
    static QList<Record> readList(const QJsonObject &payload, QLatin1StringView key, Read read) {
        QList<Record> out;
        for (const QJsonValue &element : json::arrayOr(payload, key)) {
            if (!element.isObject())
                throw json::JsonTypeError(QString(key) + QStringLiteral("[]"), QStringLiteral("object"), json::kindName(element));
            out.append(read(element.toObject()));
        }
        return out;
    }

    // The record under `key`, or the payload itself when it has no such object.
    static QJsonObject recordOrPayload(const QJsonObject &payload, QLatin1StringView key);

private:
    void checkError(const QString &method, const QJsonObject &payload) const;
    QCoro::Task<QJsonObject> reply(QString method, QJsonObject payload);
    ServerException unreadableReply(const QString &method, const QString &operation, std::exception_ptr failure) const;

    WebSocketClient &m_client;
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
    QString m_sourceTag;
};

} // namespace vintorra
