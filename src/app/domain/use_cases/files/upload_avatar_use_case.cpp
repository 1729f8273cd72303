#include "domain/use_cases/files/upload_avatar_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/repositories/file_repository.h"

namespace vintorra {

QCoro::Task<Result<QString>> UploadAvatarUseCase::execute(QByteArray bytes, QString fileName, QString fileType,
                                                          std::optional<QString> spaceId) {
    if (bytes.size() > kMaxBytes)
        co_return Result<QString>::failure(ValidationException(QStringLiteral("Размер аватара не может превышать 5 МБ")));
    if (fileType == QLatin1String("space_avatar") && (!spaceId || spaceId->isEmpty()))
        co_return Result<QString>::failure(
            ValidationException(QStringLiteral("space_id обязателен для загрузки аватара пространства")));
    FileRepository *repository = &m_repository;
    auto body = [repository, bytes, fileName, fileType, spaceId]() -> QCoro::Task<QString> {
            const QString png = QStringLiteral("image/png");
            const UploadUrlResult reserved =
                co_await repository->getUploadUrl(fileName, bytes.size(), fileType, png, spaceId);
            co_await repository->uploadFileToUrl(reserved.uploadUrl, bytes);
            co_return co_await repository->confirmUpload(reserved.fileId, fileName, bytes.size(), png, fileType, spaceId);
        };
    co_return co_await guardResult<QString>(QStringLiteral("Unexpected error uploading avatar: "), std::move(body));
}

} // namespace vintorra
