/*
 * Checks an avatar's size and its space, then reserves an upload address, sends the bytes and
 * confirms the file. The checks answer with a failed Result before any repository call, while the
 * three steps run as one coroutine under guardResult.
 */
#include "domain/use_cases/files/upload_avatar_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "core/utils/mime_types.h"
#include "domain/repositories/file_repository.h"

namespace vintorra {

QCoro::Task<Result<QString>> UploadAvatarUseCase::execute(QByteArray bytes, QString fileName, QString fileType,
                                                          std::optional<QString> spaceId) {
    // Exactly 5 * 1024 * 1024 = 5242880 bytes still passes; one more is refused.
    if (bytes.size() > kMaxBytes)
        co_return Result<QString>::failure(ValidationException(QStringLiteral("Размер аватара не может превышать 5 МБ")));
    if (fileType == QLatin1String("space_avatar") && (!spaceId || spaceId->isEmpty()))
        co_return Result<QString>::failure(
            ValidationException(QStringLiteral("space_id обязателен для загрузки аватара пространства")));
    FileRepository *repository = &m_repository;
    // Captures are copies held in the closure, not in the coroutine's frame, so the closure has to
    // live until its task ends.
    auto body = [repository, bytes, fileName, fileType, spaceId]() -> QCoro::Task<QString> {
            // The picture's real type: a JPEG declared as PNG fails the service's content check.
            const QString type = mimeTypeOf(fileName, bytes.left(kMimeSignatureBytes));
            // The same detected type goes to all three steps, so they agree on the content.
            const UploadUrlResult reserved =
                co_await repository->getUploadUrl(fileName, bytes.size(), fileType, type, spaceId);
            co_await repository->uploadFileToUrlWithProgress(reserved.uploadUrl, bytes, type);
            co_return co_await repository->confirmUpload(reserved.fileId, fileName, bytes.size(), type, fileType, spaceId);
        };
    co_return co_await guardResult<QString>(QStringLiteral("Unexpected error uploading avatar: "), std::move(body));
}

} // namespace vintorra
