#pragma once

#include "core/exceptions/result.h"
#include "domain/use_cases/spaces/avatar_uploader.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vintorra {

class FileRepository;

// Uploads a picture (sent as the type its bytes show) through the three upload steps (reserve, PUT, confirm) and yields the
// confirmed file id: the user's avatar ("avatar") or, with its space, a space's picture
// ("space_avatar").
class UploadAvatarUseCase final : public AvatarUploader {
public:
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;

    explicit UploadAvatarUseCase(FileRepository &repository) : m_repository(repository) {}

    QCoro::Task<Result<QString>> execute(QByteArray bytes, QString fileName, QString fileType = QStringLiteral("avatar"),
                                         std::optional<QString> spaceId = std::nullopt);

    QCoro::Task<Result<QString>> uploadAvatar(QByteArray bytes, QString fileName, QString fileType,
                                              std::optional<QString> spaceId) override {
        return execute(std::move(bytes), std::move(fileName), std::move(fileType), std::move(spaceId));
    }

private:
    FileRepository &m_repository;
};

} // namespace vintorra
