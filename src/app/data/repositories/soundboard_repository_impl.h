#pragma once

#include "domain/repositories/soundboard_repository.h"

#include <QJsonObject>

namespace vintorra {

class ApiLogger;
class WebSocketClient;
struct ApiConfig;

// The "voice.soundboard." family over the WebSocket client. Every reply is checked for a
// soundboard error before it is read. Keeps no state.
class SoundboardRepositoryImpl final : public SoundboardRepository {
public:
    SoundboardRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<SoundboardCatalog> listCatalog(std::optional<QString> roomId, std::optional<QString> spaceId) override;
    QCoro::Task<SoundboardPlayback> playSound(QString roomId, QString soundId, std::optional<QString> spaceId) override;
    QCoro::Task<> stopPlayback(QString roomId, std::optional<QString> spaceId) override;
    QCoro::Task<SoundboardSound> registerSound(QString spaceId, QString mediaFileId, QString name, QString emoji,
                                               double volumeOffsetDb) override;
    QCoro::Task<SoundboardSound> updateSound(QString spaceId, QString soundId, QString name, QString emoji,
                                             std::optional<double> volumeOffsetDb) override;
    QCoro::Task<QString> deleteSound(QString spaceId, QString soundId) override;

    // Throws the error a reply payload carries: SoundboardException for a code, UnknownApiException
    // for a bare text (unless the reply also carries "sound"); returns for a good reply.
    static void throwIfError(const QJsonObject &payload);

private:
    // The reply's payload (empty when it has none), after the error test.
    QCoro::Task<QJsonObject> send(QString method, QJsonObject payload);

    WebSocketClient &m_client;
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
