#pragma once

#include "core/exceptions/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The avatar upload (upload URL, PUT of the bytes, confirmation) as the space picture needs it.
// The accounts' avatar upload implements it; the result holds the confirmed file's id.
class AvatarUploader {
public:
    virtual ~AvatarUploader() = default;
    virtual QCoro::Task<Result<QString>> uploadAvatar(QByteArray bytes, QString fileName, QString fileType,
                                                      std::optional<QString> spaceId) = 0;
};

} // namespace vintorra
