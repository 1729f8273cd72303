#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/file_repository.h"

#include "core/utils/completer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QThreadPool>

#include <memory>

class QNetworkAccessManager;

namespace vintorra {

class ApiLogger;
class Clock;
class FileCacheService;
class FileDownload;
class WebSocketClient;

// The file service over the WebSocket and HTTP: uploads through pre-signed PUT addresses, downloads
// through pre-signed GET addresses into the local file cache (streamed to disk off the UI thread as
// they arrive, moved into the cache only when whole).
class FileRepositoryImpl final : public FileRepository {
public:
    FileRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger, FileCacheService &cache,
                       Clock &clock);
    // Uploads only need these; downloads then go to a cache in the default folder, timed by the
    // system clock.
    FileRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);
    ~FileRepositoryImpl() override;

    QCoro::Task<UploadUrlResult> getUploadUrl(QString fileName, qint64 fileSize, QString fileType, QString mimeType,
                                              std::optional<QString> spaceId,
                                              std::optional<QString> conversationId = std::nullopt) override;
    QCoro::Task<> uploadFileToUrlWithProgress(QString uploadUrl, UploadSource body, QString contentType,
                                              Progress onProgress = {}) override;
    QCoro::Task<> uploadFileToUrl(QString uploadUrl, QByteArray bytes) override;
    QCoro::Task<QString> confirmUpload(QString fileId, QString fileName, qint64 fileSize, QString mimeType,
                                       std::optional<QString> fileType = std::nullopt,
                                       std::optional<QString> spaceId = std::nullopt) override;
    QCoro::Task<QString> getDownloadUrl(QString fileId) override;
    void forgetDownloadUrl(const QString &fileId) override { m_downloadUrls.remove(fileId); }
    QCoro::Task<QString> getLocalFilePath(QString fileId, qint64 recordedSize, Progress onProgress = {}) override;

    // An error reply of the file requests as a failure, by its "code".
    [[noreturn]] static void throwErrorCode(const std::optional<QString> &code, const QString &message);

    static constexpr qint64 kUploadSliceBytes = 65536;
    static constexpr Millis kUploadUrlTimeout = 5s;
    // A transfer that moves no byte for this long fails, so a stalled one holds neither the uploads
    // nor a view waiting for a file forever.
    static constexpr Millis kTransferStallTimeout = 60s;
    // A download address counts as expired this long before the service's expiry.
    static constexpr qint64 kDownloadUrlMarginSeconds = 300;

private:
    struct CachedUrl {
        QString url;
        QDateTime expiresAt;  // the service's expiry minus the margin
    };

    QCoro::Task<QString> downloadAndCache(QString fileId, qint64 recordedSize);
    void notifyProgress(const QString &fileId, double fraction) const;

    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
    std::shared_ptr<FileCacheService> m_ownCache;
    std::shared_ptr<Clock> m_ownClock;
    FileCacheService &m_cache;
    Clock &m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Downloads write their slices here, never on the UI thread.
    QThreadPool m_disk;
    // The downloads running now, ended by the destructor so that nobody waits for them forever.
    QSet<FileDownload *> m_running;
    QHash<QString, CachedUrl> m_downloadUrls;
    QHash<QString, Completer<QString>> m_downloadsInFlight;
    QHash<QString, QList<Progress>> m_progressListeners;
};

} // namespace vintorra
