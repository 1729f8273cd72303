#pragma once

#include <QJsonObject>
#include <QStringList>

namespace vintorra {

// The tags of one member.
struct SpaceTagAssignment {
    QString userId;
    QStringList tagIds;

    static SpaceTagAssignment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const SpaceTagAssignment &other) const = default;
};

} // namespace vintorra
