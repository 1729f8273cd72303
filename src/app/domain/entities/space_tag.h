#pragma once

#include <QJsonObject>
#include <QStringList>

namespace vintorra {

// A named, coloured label of a space that carries permission codes. Equal when the ids are.
struct SpaceTag {
    QString id;
    QString name;
    QStringList permissions;
    bool isMentionable = true;
    QString color;      // "#RRGGBB" or empty
    QString icon;       // icon key or empty
    QString systemKey;  // "owner", "admin", … for built-in tags; empty for tags managers made
    bool isSystem = false;
    bool isProtected = false;

    // Fails (json::JsonTypeError) on a value of the wrong kind.
    static SpaceTag fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const SpaceTag &other) const { return id == other.id; }
};

} // namespace vintorra
