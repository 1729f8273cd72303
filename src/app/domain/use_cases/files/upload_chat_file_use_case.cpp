/*
 * Takes a chat file from its checks to a confirmed upload. An unreadable or oversized source fails
 * before anything is reserved; after that the steps run strictly in order under guardResult:
 * reserve, report the id, await the caller's hook, transfer, confirm. Only the transfer is
 * repeated, with waits taken from the injected clock.
 */
#include "domain/use_cases/files/upload_chat_file_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "core/utils/file_utils.h"

namespace vintorra {

// The prefix match is case-sensitive, and an empty or other type, such as "application/pdf", falls
// to "chat_file".
QString UploadChatFileUseCase::fileTypeFromMime(const QString &mimeType) {
    if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("chat_image");
    if (mimeType.startsWith(QLatin1String("video/"))) return QStringLiteral("chat_video");
    if (mimeType.startsWith(QLatin1String("audio/"))) return QStringLiteral("chat_audio");
    return QStringLiteral("chat_file");
}

// Follows the same prefixes as fileTypeFromMime, so a new media kind has to be added to both.
QString UploadChatFileUseCase::attachmentTypeFromMime(const QString &mimeType) {
    if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
    if (mimeType.startsWith(QLatin1String("video/"))) return QStringLiteral("video");
    if (mimeType.startsWith(QLatin1String("audio/"))) return QStringLiteral("audio");
    return QStringLiteral("document");
}

// With a cap of 100 MiB, a limit of 10 MiB gives 10, 200 MiB gives 100, and 0 or none gives 100.
qint64 UploadChatFileUseCase::effectiveLimit(std::optional<qint64> maxFileSize) {
    return maxFileSize && *maxFileSize > 0 ? std::min(*maxFileSize, kMaxFileBytes) : kMaxFileBytes;
}

std::optional<QString> UploadChatFileUseCase::sizeError(qint64 size, std::optional<qint64> maxFileSize) {
    const qint64 limit = effectiveLimit(maxFileSize);
    if (size <= limit) return std::nullopt;
    return QStringLiteral("Размер файла не может превышать ") + FileUtils::formatFileSize(limit);
}

QCoro::Task<Result<QString>> UploadChatFileUseCase::execute(Request request, Callbacks callbacks) {
    if (!request.source.isReadable())
        co_return Result<QString>::failure(ValidationException(QStringLiteral("Не удалось прочитать файл ") + request.fileName));
    if (const auto tooLarge = sizeError(request.source.size(), request.maxFileSize))
        co_return Result<QString>::failure(ValidationException(*tooLarge));
    FileRepository *repository = &m_repository;
    Clock *clock = &m_clock;
    auto body = [repository, clock, request, callbacks]() -> QCoro::Task<QString> {
        const qint64 size = request.source.size();
        const QString fileType = fileTypeFromMime(request.mimeType);
        const UploadUrlResult reserved = co_await repository->getUploadUrl(request.fileName, size, fileType, request.mimeType,
                                                                           request.spaceId, request.conversationId);
        // Called without a check for an empty function, as is beforeUpload; the caller learns the
        // file id before any byte is sent.
        callbacks.onReserved(reserved.fileId, attachmentTypeFromMime(request.mimeType));
        co_await callbacks.beforeUpload();
        // Attempts 0 to 3 wait 2, 4, 8 and 16 s after a network failure; attempt 4 rethrows, so
        // there are at most five PUTs and 30 s of waiting.
        for (std::size_t attempt = 0;; ++attempt) {
            // C++ forbids co_await inside a catch handler, so the handler sets this flag and the
            // wait happens after it.
            bool retry = false;
            try {
                co_await repository->uploadFileToUrlWithProgress(reserved.uploadUrl, request.source, request.mimeType,
                                                                 callbacks.onProgress);
            } catch (const NetworkException &) {
                if (attempt >= kTransferRetryDelays.size()) throw;
                retry = true;
            }
            if (!retry) break;
            co_await clock->delay(kTransferRetryDelays[attempt]);
        }
        if (callbacks.onTransferred) callbacks.onTransferred();
        co_return co_await repository->confirmUpload(reserved.fileId, request.fileName, size, request.mimeType);
    };
    co_return co_await guardResult<QString>(QStringLiteral("Unexpected error uploading file: "), std::move(body));
}

} // namespace vintorra
