#pragma once

#include <QJsonObject>
#include <QString>

namespace vintorra {

// A space the user owns that keeps the account from being deleted.
struct BlockingSpace {
    QString spaceId;
    QString name;
    qint64 memberCount = 0;

    // "member_count" accepts any number, cut to an integer; other wrong kinds fail.
    static BlockingSpace fromJson(const QJsonObject &json);

    bool operator==(const BlockingSpace &other) const = default;
};

} // namespace vintorra
