#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace vintorra {

// The attachment and storage limits the service grants one space. Numbers given with a fraction
// are cut to their whole part.
struct SpaceLimits {
    std::optional<qint64> avatarMaxSize;
    std::optional<qint64> chatFileMaxSize;  // bytes
    std::optional<qint64> chatAttachmentMaxCount;
    QStringList allowedMimeTypes;
    std::optional<qint64> storageQuota;
    std::optional<qint64> storageUsage;

    // Fails (json::JsonTypeError) on a value of the wrong kind.
    static SpaceLimits fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const SpaceLimits &other) const = default;
};

} // namespace vintorra
