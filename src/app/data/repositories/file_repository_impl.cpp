#include "data/repositories/file_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/frame_redactor.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

namespace vintorra {

namespace {

// Serves the body in fixed slices and reports each slice's end just before its first byte is read.
class SlicedBodyDevice final : public QIODevice {
public:
    SlicedBodyDevice(QByteArray bytes, qint64 slice, FileRepository::Progress progress)
        : m_bytes(std::move(bytes)), m_slice(slice), m_progress(std::move(progress)) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 pos) override {
        QIODevice::seek(pos);
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 position = pos();
        if (position >= m_bytes.size()) return 0;
        const qint64 sliceEnd = std::min<qint64>((position / m_slice + 1) * m_slice, m_bytes.size());
        if (position % m_slice == 0 && position / m_slice >= m_reported) {
            m_reported = position / m_slice + 1;
            if (m_progress) m_progress(double(sliceEnd) / double(m_bytes.size()));
        }
        const qint64 n = std::min(maxSize, sliceEnd - position);
        std::copy_n(m_bytes.constData() + position, n, data);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_slice;
    FileRepository::Progress m_progress;
    qint64 m_reported = 0;
};

bool isErrorReply(const QJsonObject &reply) {
    const QString type = json::stringOr(reply, QLatin1StringView("type"));
    return type == QLatin1String("error") || type.endsWith(QLatin1String(".error"));
}

void throwIfErrorReply(const QJsonObject &reply, const QString &defaultMessage) {
    if (!isErrorReply(reply)) return;
    const QJsonObject payload = json::objectOr(reply, QLatin1StringView("payload"));
    FileRepositoryImpl::throwErrorCode(json::optString(payload, QLatin1StringView("code")),
                                       json::stringOr(payload, QLatin1StringView("message"), defaultMessage));
}

// Network-layer failures of a transfer (refused, reset, unreachable, stalled), as opposed to
// protocol or content failures.
bool isSocketFailure(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

} // namespace

FileRepositoryImpl::FileRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger), m_network(std::make_unique<QNetworkAccessManager>()) {}

FileRepositoryImpl::~FileRepositoryImpl() = default;

void FileRepositoryImpl::throwErrorCode(const std::optional<QString> &code, const QString &message) {
    const QString c = code.value_or(QString());
    if (c == QLatin1String("rate_limit_exceeded")) throw RateLimitException(message, std::nullopt, std::nullopt);
    if (c == QLatin1String("file_too_large") || c == QLatin1String("invalid_file_type")) throw ValidationException(message);
    if (c == QLatin1String("invalid_magic_bytes"))
        throw ValidationException(QStringLiteral("Файл не соответствует указанному типу. Попробуйте другой файл."));
    if (c == QLatin1String("upload_expired")) throw ValidationException(QStringLiteral("Время загрузки истекло. Попробуйте снова."));
    if (c == QLatin1String("access_denied")) throw ValidationException(QStringLiteral("Нет доступа к файлу."));
    throw UnknownApiException(message);
}

QCoro::Task<UploadUrlResult> FileRepositoryImpl::getUploadUrl(QString fileName, qint64 fileSize, QString fileType,
                                                              QString mimeType, std::optional<QString> spaceId,
                                                              std::optional<QString> conversationId) {
    QJsonObject payload;
    payload.insert(QStringLiteral("file_name"), fileName);
    payload.insert(QStringLiteral("file_size"), fileSize);
    payload.insert(QStringLiteral("mime_type"), mimeType);
    payload.insert(QStringLiteral("file_type"), fileType);
    if (conversationId && !conversationId->isEmpty()) payload.insert(QStringLiteral("conversation_id"), *conversationId);
    if (spaceId && !spaceId->isEmpty()) payload.insert(QStringLiteral("space_id"), *spaceId);
    if (fileType.startsWith(QLatin1String("chat_")) &&
        (!payload.contains(QLatin1String("conversation_id")) || !payload.contains(QLatin1String("space_id"))))
        throw ValidationException(QStringLiteral("Контекст чата (space_id/conversation_id) обязателен для загрузки файлов"));

    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await m_client.send(QStringLiteral("file.get_upload_url"), payload, kUploadUrlTimeout);
        throwIfErrorReply(reply, QStringLiteral("Upload error"));
        const auto body = json::optObject(reply, QLatin1StringView("payload"));
        if (!body) throw UnknownApiException(QStringLiteral("Empty response from file.get_upload_url"));
        // The address is signed: only its masked form may reach a log line.
        if (m_logger.keeps(LogLevel::debug))
            m_logger.debug(QStringLiteral("file.get_upload_url response: ") + FrameRedactor::excerptForLog(*body));
        const auto url = json::optString(*body, QLatin1StringView("upload_url"));
        const auto fileId = json::optString(*body, QLatin1StringView("file_id"));
        const auto expiresAt = json::optNumber(*body, QLatin1StringView("expires_at"));
        if (!url || !fileId || !expiresAt)
            throw UnknownApiException(
                json::stringOr(*body, QLatin1StringView("error"), QStringLiteral("Backend failed to provide upload details")));
        co_return UploadUrlResult{*url, *fileId};
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = QStringLiteral("Failed to get upload URL: ") + currentErrorText(failure);
    m_logger.error(text);
    throw UnknownApiException(text);
}

QCoro::Task<> FileRepositoryImpl::uploadFileToUrlWithProgress(QString uploadUrl, QByteArray bytes, QString contentType,
                                                              Progress onProgress) {
    QNetworkRequest request{QUrl(uploadUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    request.setTransferTimeout(int(kTransferStallTimeout.count()));
    const bool sliced = onProgress && !bytes.isEmpty();
    QIODevice *body = sliced ? static_cast<QIODevice *>(new SlicedBodyDevice(bytes, kUploadSliceBytes, onProgress))
                             : static_cast<QIODevice *>(new QBuffer());
    if (!sliced) static_cast<QBuffer *>(body)->setData(bytes);
    body->open(QIODevice::ReadOnly);
    QNetworkReply *reply = m_network->put(request, body);
    body->setParent(reply);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    co_await qCoro(reply).waitForFinished();
    reply->readAll();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        if (status != 200) throw UnknownApiException(QStringLiteral("S3 upload failed with status %1").arg(status));
        m_logger.debug(QStringLiteral("File uploaded to S3, status: %1").arg(status));
        co_return;
    }
    if (isSocketFailure(reply->error()))
        throw NetworkException(QStringLiteral("Network error during upload: ") + reply->errorString());
    const QString error = reply->errorString();
    m_logger.error(QStringLiteral("Failed to upload file to S3: ") + error);
    throw UnknownApiException(QStringLiteral("Failed to upload file: ") + error);
}

QCoro::Task<> FileRepositoryImpl::uploadFileToUrl(QString uploadUrl, QByteArray bytes) {
    co_await uploadFileToUrlWithProgress(std::move(uploadUrl), std::move(bytes), QStringLiteral("image/png"));
}

QCoro::Task<QString> FileRepositoryImpl::confirmUpload(QString fileId, QString fileName, qint64 fileSize,
                                                       QString mimeType, std::optional<QString> fileType,
                                                       std::optional<QString> spaceId) {
    QJsonObject payload;
    payload.insert(QStringLiteral("file_id"), fileId);
    payload.insert(QStringLiteral("file_name"), fileName);
    payload.insert(QStringLiteral("file_size"), fileSize);
    payload.insert(QStringLiteral("mime_type"), mimeType);
    if (fileType && !fileType->isEmpty()) payload.insert(QStringLiteral("file_type"), *fileType);
    if (spaceId && !spaceId->isEmpty()) payload.insert(QStringLiteral("space_id"), *spaceId);
    std::exception_ptr failure;
    try {
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("file.confirm_upload"), payload, m_config.requestTimeout);
        throwIfErrorReply(reply, QStringLiteral("Confirm error"));
        const auto body = json::optObject(reply, QLatin1StringView("payload"));
        if (!body) throw UnknownApiException(QStringLiteral("Empty response from file.confirm_upload"));
        if (json::optBool(*body, QLatin1StringView("success")) != true)
            throw UnknownApiException(QStringLiteral("File confirmation returned success=false"));
        const QJsonValue confirmed = body->value(QLatin1String("file_id"));
        const QString id = confirmed.isString() ? confirmed.toString() : fileId;
        m_logger.debug(QStringLiteral("File upload confirmed: ") + id);
        co_return id;
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = QStringLiteral("Failed to confirm upload: ") + currentErrorText(failure);
    m_logger.error(text);
    throw UnknownApiException(text);
}

} // namespace vintorra
