/*
 * Hands the picture's bytes to the shared uploader with a fixed file name and type, returning its
 * Result unchanged.
 */
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"

namespace vintorra {

QCoro::Task<Result<QString>> UploadSpaceAvatarUseCase::execute(QByteArray bytes, QString spaceId) {
    co_return co_await m_uploader.uploadAvatar(std::move(bytes), QStringLiteral("space_avatar.png"),
                                               QStringLiteral("space_avatar"), spaceId);
}

} // namespace vintorra
