#pragma once

#include "domain/use_cases/spaces/avatar_uploader.h"

namespace vintorra {

// Uploads a space's picture ("space_avatar.png", file type "space_avatar") for that space and
// yields the file id to attach with UpdateSpaceUseCase.
class UploadSpaceAvatarUseCase {
public:
    explicit UploadSpaceAvatarUseCase(AvatarUploader &uploader) : m_uploader(uploader) {}
    QCoro::Task<Result<QString>> execute(QByteArray bytes, QString spaceId);

private:
    AvatarUploader &m_uploader;
};

} // namespace vintorra
