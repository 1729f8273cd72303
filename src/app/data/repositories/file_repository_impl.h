#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/file_repository.h"

#include <memory>

class QNetworkAccessManager;

namespace vintorra {

class ApiLogger;
class WebSocketClient;

// The upload half of the file service. (Downloads and the download-address cache join here with
// the attachment views.)
class FileRepositoryImpl final : public FileRepository {
public:
    FileRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);
    ~FileRepositoryImpl() override;

    QCoro::Task<UploadUrlResult> getUploadUrl(QString fileName, qint64 fileSize, QString fileType, QString mimeType,
                                              std::optional<QString> spaceId,
                                              std::optional<QString> conversationId = std::nullopt) override;
    QCoro::Task<> uploadFileToUrlWithProgress(QString uploadUrl, QByteArray bytes, QString contentType,
                                              Progress onProgress = {}) override;
    QCoro::Task<> uploadFileToUrl(QString uploadUrl, QByteArray bytes) override;
    QCoro::Task<QString> confirmUpload(QString fileId, QString fileName, qint64 fileSize, QString mimeType,
                                       std::optional<QString> fileType = std::nullopt,
                                       std::optional<QString> spaceId = std::nullopt) override;

    // An error reply of the file requests as a failure, by its "code".
    [[noreturn]] static void throwErrorCode(const std::optional<QString> &code, const QString &message);

    static constexpr qint64 kUploadSliceBytes = 65536;
    static constexpr Millis kUploadUrlTimeout = 5s;
    // A PUT that moves no byte for this long fails, so a stalled transfer cannot hold uploads forever.
    static constexpr Millis kTransferStallTimeout = 60s;

private:
    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace vintorra
