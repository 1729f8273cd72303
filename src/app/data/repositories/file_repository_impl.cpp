/*
 * Carries files to and from remote storage: the WebSocket client supplies the addresses and
 * confirmations, while the bytes travel over HTTP. An upload runs in order through `getUploadUrl`,
 * `uploadFileToUrlWithProgress` and `confirmUpload`, the file id from the first step being needed
 * in the last. A download starts at `getLocalFilePath`, which answers from the cache, joins a
 * download already running for that id, or starts one through `downloadAndCache`. The tables of
 * addresses, downloads in flight and progress listeners are shared between these coroutines
 * without locks, so their code relies on running in one thread; only disk work goes to the pool.
 */
#include "data/repositories/file_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/services/file_cache_service.h"
#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/frame_redactor.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/file_download.h"
#include "data/repositories/streamed_put.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

namespace vintorra {

namespace {

// Accepts the bare type "error" and a type ending in ".error": "file.get_upload_url.error"
// matches, "file.errors" does not.
bool isErrorReply(const QJsonObject &reply) {
    const QString type = json::stringOr(reply, QLatin1StringView("type"));
    return type == QLatin1String("error") || type.endsWith(QLatin1String(".error"));
}

// Returns quietly for an ordinary reply and otherwise always throws. `defaultMessage` stands in
// when the payload carries no message.
void throwIfErrorReply(const QJsonObject &reply, const QString &defaultMessage) {
    if (!isErrorReply(reply)) return;
    const QJsonObject payload = json::objectOr(reply, QLatin1StringView("payload"));
    FileRepositoryImpl::throwErrorCode(json::optString(payload, QLatin1StringView("code")),
                                       json::stringOr(payload, QLatin1StringView("message"), defaultMessage));
}

} // namespace

// The cache and the clock are borrowed here and must outlive this object.
FileRepositoryImpl::FileRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger,
                                       FileCacheService &cache, Clock &clock)
    : m_client(client), m_config(std::move(config)), m_logger(logger), m_cache(cache), m_clock(clock),
      m_network(std::make_unique<QNetworkAccessManager>()) {
    // At most two disk jobs run at once. Further downloads queue their slices, and as each reads
    // its next slice only after the last is written, they slow down rather than fill memory.
    m_disk.setMaxThreadCount(2);
}

// Makes a cache and a clock of its own. The references are bound to what the two shared pointers
// hold, and members are initialised in the order of their declaration, so the pointers must stay
// declared before the references.
FileRepositoryImpl::FileRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger)
    : m_client(client), m_config(std::move(config)), m_logger(logger),
      m_ownCache(std::make_shared<FileCacheService>(nullptr)), m_ownClock(std::make_shared<SystemClock>()),
      m_cache(*m_ownCache), m_clock(*m_ownClock), m_network(std::make_unique<QNetworkAccessManager>()) {
    m_disk.setMaxThreadCount(2);
}

FileRepositoryImpl::~FileRepositoryImpl() {
    // Whoever waits for a running download hears that it failed now, while this object still lives
    // for their clean-up; no coroutine is left waiting at the end of the program. (A copy: each one
    // leaves the set as it ends.)
    const QSet<FileDownload *> running = m_running;
    // Cancelling one download can resume its waiter, and what that sets off may end another
    // download in the copied set. The membership test keeps the loop from following a pointer
    // whose object has gone.
    for (FileDownload *download : running)
        if (m_running.contains(download)) download->cancel();
    // Disk jobs still queued or running finish before the members are destroyed.
    m_disk.waitForDone();
}

// Always throws. An absent code becomes an empty string, matches none of the cases and ends as
// UnknownApiException with the given message.
void FileRepositoryImpl::throwErrorCode(const std::optional<QString> &code, const QString &message) {
    const QString c = code.value_or(QString());
    if (c == QLatin1String("rate_limit_exceeded")) throw RateLimitException(message, std::nullopt, std::nullopt);
    if (c == QLatin1String("file_too_large") || c == QLatin1String("invalid_file_type")) throw ValidationException(message);
    // From here on some codes replace the service's message with a fixed text for the user, while
    // the size and type refusals above keep the message that came with the reply.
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
    // An empty id is treated like a missing one and its key is left out; the check below depends
    // on this.
    if (conversationId && !conversationId->isEmpty()) payload.insert(QStringLiteral("conversation_id"), *conversationId);
    if (spaceId && !spaceId->isEmpty()) payload.insert(QStringLiteral("space_id"), *spaceId);
    // Looks at the finished payload and not at the arguments, so a "chat_" type with a space id
    // but an empty conversation id is refused. It stands before the try block, so nothing has been
    // sent and nothing is logged.
    if (fileType.startsWith(QLatin1String("chat_")) &&
        (!payload.contains(QLatin1String("conversation_id")) || !payload.contains(QLatin1String("space_id"))))
        throw ValidationException(QStringLiteral("Контекст чата (space_id/conversation_id) обязателен для загрузки файлов"));

    // Carries a failure that is not a kind of ApiException out of the handler, to be logged and
    // wrapped after the try block.
    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await m_client.send(QStringLiteral("file.get_upload_url"), payload, kUploadUrlTimeout);
        // Tested before the payload is read, since an error reply has a payload too and would
        // otherwise be reported as missing its upload details.
        throwIfErrorReply(reply, QStringLiteral("Upload error"));
        const auto body = json::optObject(reply, QLatin1StringView("payload"));
        if (!body) throw UnknownApiException(QStringLiteral("Empty response from file.get_upload_url"));
        // The address is signed: only its masked form may reach a log line.
        if (m_logger.keeps(LogLevel::debug))
            m_logger.debug(QStringLiteral("file.get_upload_url response: ") + FrameRedactor::excerptForLog(*body));
        const auto url = json::optString(*body, QLatin1StringView("upload_url"));
        const auto fileId = json::optString(*body, QLatin1StringView("file_id"));
        const auto expiresAt = json::optNumber(*body, QLatin1StringView("expires_at"));
        // The expiry is required although it is not returned: a reply without it is refused as
        // incomplete. The body's own error text is preferred for the message when it has one.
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

// Takes an address from `getUploadUrl`. Finishing without an exception means that the storage
// answered 200; the file still has to be confirmed.
QCoro::Task<> FileRepositoryImpl::uploadFileToUrlWithProgress(QString uploadUrl, UploadSource source,
                                                              QString contentType, Progress onProgress) {
    // Opened before any connection is made, so an unreadable source fails without network traffic.
    std::unique_ptr<QIODevice> reader = source.open();
    if (!reader) throw UnknownApiException(QStringLiteral("Failed to upload file: cannot read ") + source.path());
    // The deleter uses deleteLater because this coroutine may be resumed from within a call of the
    // upload object itself; deleting it on the spot would pull it out from under that call.
    std::unique_ptr<StreamedPut, void (*)(StreamedPut *)> put(
        new StreamedPut(QUrl(uploadUrl), contentType.toUtf8(), std::move(reader), source.size(), kUploadSliceBytes,
                        std::move(onProgress), m_clock, kTransferStallTimeout),
        [](StreamedPut *p) { p->deleteLater(); });
    const Completer<int> outcome = put->start();
    int status = 0;
    try {
        // The handlers below are tried in order, so the network one must stay first: a lost
        // connection passes without a log entry, while other kinds of ApiException are logged and
        // then passed on.
        status = co_await outcome.wait();
    } catch (const NetworkException &) {
        throw;
    } catch (const ApiException &failure) {
        m_logger.error(QStringLiteral("Failed to upload file to S3: ") + failure.message());
        throw;
    }
    // Only 200 is accepted; another success code such as 204 fails as well.
    if (status != 200) throw UnknownApiException(QStringLiteral("S3 upload failed with status %1").arg(status));
    m_logger.debug(QStringLiteral("File uploaded to S3, status: %1").arg(status));
}

// Sends bytes held in memory, declared as PNG whatever they contain, and without progress reports.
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
        // The flag must be present and true: an empty optional does not equal true, so a reply
        // without it fails in the same way as an explicit false.
        if (json::optBool(*body, QLatin1StringView("success")) != true)
            throw UnknownApiException(QStringLiteral("File confirmation returned success=false"));
        const QJsonValue confirmed = body->value(QLatin1String("file_id"));
        // The id in the reply wins when it is a string, otherwise the requested one is kept.
        // Callers should go on with the returned id.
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

QCoro::Task<QString> FileRepositoryImpl::getDownloadUrl(QString fileId) {
    // An address is reused up to and including its stored expiry, which already has the margin
    // taken off. An expired entry is not removed here; the insert below overwrites it.
    if (const auto it = m_downloadUrls.constFind(fileId); it != m_downloadUrls.constEnd() && m_clock.now() <= it->expiresAt)
        co_return it->url;
    QJsonObject payload;
    payload.insert(QLatin1String("file_id"), fileId);
    std::exception_ptr failure;
    try {
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("file.get_download_url"), payload, m_config.requestTimeout);
        throwIfErrorReply(reply, QStringLiteral("Download URL error"));
        const auto body = json::optObject(reply, QLatin1StringView("payload"));
        if (!body) throw UnknownApiException(QStringLiteral("Empty response from file.get_download_url"));
        const auto url = json::optString(*body, QLatin1StringView("download_url"));
        const auto expiresAt = json::optNumber(*body, QLatin1StringView("expires_at"));
        if (!url || !expiresAt)
            throw UnknownApiException(json::stringOr(*body, QLatin1StringView("error"),
                                                     QStringLiteral("Backend failed to provide download details")));
        // `expires_at` is in seconds since the epoch, and the cast drops a fraction: 1700000000.9
        // counts as 1700000000, which errs on the early side. An address with less life left than
        // the margin is stored as already expired, so the next call asks again.
        const QDateTime expires =
            QDateTime::fromSecsSinceEpoch(qint64(*expiresAt), Qt::UTC).addSecs(-kDownloadUrlMarginSeconds);
        m_downloadUrls.insert(fileId, CachedUrl{*url, expires});
        m_logger.debug(QStringLiteral("file.get_download_url success for fileId: ") + fileId);
        co_return *url;
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = QStringLiteral("Failed to get download URL: ") + currentErrorText(failure);
    m_logger.error(text);
    throw UnknownApiException(text);
}

// Callers asking for the same id at the same time share one download, and with it its path or its
// failure. The one who starts it sets the recorded size; a size given by someone who joins serves
// only for the cache lookup.
QCoro::Task<QString> FileRepositoryImpl::getLocalFilePath(QString fileId, qint64 recordedSize, Progress onProgress) {
    // Awaited into a local, then tested: a co_await inside the condition leaves frames behind (GCC 12).
    const std::optional<QString> cached = co_await m_cache.getCachedFilePath(fileId, recordedSize);
    if (cached) {
        if (onProgress) onProgress(1.0);
        co_return *cached;
    }
    // Looked up after the wait for the cache, because another caller may have started the download
    // meanwhile. Between this lookup and the insert below nothing suspends, so two callers cannot
    // both become the starter.
    if (const auto running = m_downloadsInFlight.constFind(fileId); running != m_downloadsInFlight.constEnd()) {
        if (onProgress) m_progressListeners[fileId].append(std::move(onProgress));
        // A copy, because the starter removes the table entry before it completes the outcome, and
        // a reference into the table would then dangle.
        const Completer<QString> shared = *running;
        co_return co_await shared.wait();
    }
    Completer<QString> outcome;
    m_downloadsInFlight.insert(fileId, outcome);
    m_progressListeners.insert(fileId, onProgress ? QList<Progress>{std::move(onProgress)} : QList<Progress>{});
    std::exception_ptr failure;
    QString path;
    try {
        path = co_await downloadAndCache(fileId, recordedSize);
    } catch (...) {
        failure = std::current_exception();
    }
    // Both entries go before the outcome is settled. A waiter resumed by it that asks again, say
    // to retry after a failure, then starts afresh instead of joining a download that has ended.
    m_downloadsInFlight.remove(fileId);
    m_progressListeners.remove(fileId);
    if (failure) {
        // Those who joined get the failure first, then the starter gets the same one through the
        // rethrow.
        outcome.fail(failure);
        std::rethrow_exception(failure);
    }
    outcome.complete(path);
    co_return path;
}

// An id without an entry yields an empty list, so a late call does nothing.
void FileRepositoryImpl::notifyProgress(const QString &fileId, double fraction) const {
    // A copy: a listener may join (append) while the others are told.
    const QList<Progress> listeners = m_progressListeners.value(fileId);
    for (const Progress &listener : listeners) listener(fraction);
}

QCoro::Task<QString> FileRepositoryImpl::downloadAndCache(QString fileId, qint64 recordedSize) {
    // Awaited outside the try block: its failures are already logged and wrapped by
    // `getDownloadUrl`, and there is no partial file yet to remove.
    const QString address = co_await getDownloadUrl(fileId);
    const QUrl url(address);
    // Only a web address is fetched: anything else (a local file, a custom scheme) is refused.
    const QString scheme = url.scheme().toLower();
    // An address without a scheme is refused too, as an empty scheme equals neither of the two.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw UnknownApiException(QStringLiteral("Failed to download file: not a web address"));

    std::exception_ptr failure;
    QString partial;
    FileDownload download(*m_network, m_clock, m_disk, kTransferStallTimeout);
    // The download lives in this coroutine's frame, so its pointer must leave the set on every way
    // out; otherwise the destructor would find a dangling one.
    m_running.insert(&download);
    try {
        partial = m_cache.partialPath(fileId);
        // The bytes go to a file of their own beside the cache (one per file id: callers share one
        // download), which becomes the cached file only once it is whole.
        FileDownload::OnBytes onBytes = [this, fileId](qint64 written, qint64 declared) {
            // Skips a length of 0, which would divide by zero, and −1, which means none was
            // declared. With 262144 of 1048576 bytes written the listeners hear 0.25.
            if (declared >= 1) notifyProgress(fileId, double(written) / double(declared));
        };
        auto fetching = download.fetch(url, partial, recordedSize, std::move(onBytes));
        const qint64 received = co_await fetching;
        m_running.remove(&download);
        // `fetch` has closed the file by now, so it can be taken over. If that throws, the handler
        // below still leads to the removal of the partial file.
        const QString path = m_cache.adoptFile(fileId, partial);
        // When no length was declared this is the only report the listeners get.
        notifyProgress(fileId, 1.0);
        m_logger.debug(QStringLiteral("Downloaded and cached file %1 (%2 bytes)").arg(fileId).arg(received));
        co_return path;
    } catch (...) {
        failure = std::current_exception();
    }
    // After a failure in `adoptFile` the pointer has already been removed; removing it again has
    // no effect.
    m_running.remove(&download);
    // The path is empty when `partialPath` itself threw, and then there is nothing to delete.
    if (!partial.isEmpty()) QFile::remove(partial);
    // The kinds of ApiException pass as they are (a cut or stalled connection is a network failure,
    // not logged); anything else (the disk) is logged and wrapped.
    try {
        // Thrown again only to sort it by type: a kind of ApiException leaves from here, anything
        // else is swallowed by the empty handler and goes on to the logging below.
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
    }
    const QString error = currentErrorText(failure);
    m_logger.error(QStringLiteral("Failed to download file %1: %2").arg(fileId, error));
    throw UnknownApiException(QStringLiteral("Failed to download file: ") + error);
}

} // namespace vintorra
