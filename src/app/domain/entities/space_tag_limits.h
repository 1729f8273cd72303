#pragma once

#include <QJsonObject>

namespace vintorra {

// Limits the service enforces on tags in one space. A value of 0 or less means "no limit".
struct SpaceTagLimits {
    qint64 maxTagsPerSpace = 0;
    qint64 maxTagNameLength = 0;
    qint64 maxPermissionsPerTag = 0;
    qint64 maxTargetUserIdsPerRequest = 0;

    static constexpr SpaceTagLimits none() { return {}; }

    // Numbers are cut toward zero; absent is 0; a value that is not a number fails.
    static SpaceTagLimits fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const SpaceTagLimits &other) const = default;
};

} // namespace vintorra
