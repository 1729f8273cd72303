#pragma once

#include "domain/repositories/notification_repository.h"

#include <QJsonObject>

#include <functional>

namespace vintorra {

class ApiLogger;
class WebSocketClient;
struct ApiConfig;

// The "notify." family over the WebSocket client. Keeps no state: a failure leaves nothing behind.
class NotificationRepositoryImpl final : public NotificationRepository {
public:
    NotificationRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<NotificationSettingsSnapshot> getSettings(std::optional<QString> conversationId,
                                                          std::optional<QString> spaceId) override;
    QCoro::Task<NotificationSettings> updateSettings(std::optional<NotificationLevel> level, QString scope,
                                                     QString scopeId, std::optional<QString> spaceId,
                                                     std::optional<bool> suppressMentionsWhenMuted) override;
    QCoro::Task<MuteState> setMute(qint64 durationSeconds, MuteScope scope, QString scopeId,
                                   bool suppressMentionsWhenMuted) override;
    QCoro::Task<> clearMute(MuteScope scope, QString scopeId) override;
    QCoro::Task<> upsertPushEndpoint(QString platform, QString token, QString transport) override;
    QCoro::Task<> deactivatePushEndpoint() override;

private:
    // Sends one request and gives the reply's payload (empty when it has none). A non-empty
    // "error" in it fails as "<method> error: <text>"; an ApiException passes unchanged; any other
    // failure, also one of `read`, is logged and becomes "<failurePrefix><error>".
    QCoro::Task<QJsonObject> call(QString method, QJsonObject payload, QString failurePrefix);
    template <typename T>
    T readOrFail(const QString &failurePrefix, const std::function<T()> &read) const;

    WebSocketClient &m_client;
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
