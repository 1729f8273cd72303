#pragma once

#include "domain/repositories/meme_repository.h"

#include <QJsonObject>

#include <exception>

namespace vintorra {

class ApiLogger;
class UnknownApiException;
class WebSocketClient;
struct ApiConfig;

// The "meme." requests over the WebSocket client, each with the configured request time-out.
// A reply whose payload carries a non-blank "error" is a failure: with the code
// "SERVICE_UNAVAILABLE" a ServerException "Сервис мемов временно недоступен" (the picker then falls
// back to emoji), otherwise an UnknownApiException "<method>: <error>". Keeps no state.
class MemeRepositoryImpl final : public MemeRepository {
public:
    MemeRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<MemePageResult> getTrending(QString contentType, int page) override;
    QCoro::Task<MemePageResult> search(QString contentType, QString query, int page) override;
    QCoro::Task<QList<ContentItem>> getRecent(QString contentType) override;
    QCoro::Task<QList<MemeCategory>> getCategories(QString contentType) override;
    QCoro::Task<bool> toggleFavorite(QString itemId) override;
    QCoro::Task<> recordUsage(QString itemId) override;

private:
    // Sends one request and gives the checked payload; every failure leaves as an ApiException.
    QCoro::Task<QJsonObject> request(QString method, QJsonObject payload);
    QCoro::Task<MemePageResult> page(QString method, QJsonObject payload);
    // Reading a checked payload: a failure is logged and raised as "<method> failed: <error>".
    template <typename Read>
    auto read(const QString &method, Read reader) const -> decltype(reader());
    UnknownApiException unexpected(const QString &method, std::exception_ptr error) const;

    WebSocketClient &m_client;
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
