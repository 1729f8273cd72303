#pragma once

#include <QJsonObject>
#include <QString>

namespace vintorra {

// One picture in three sizes. `forSize` decides which address an avatar of a given diameter loads.
struct AvatarUrls {
    QString large;
    QString medium;
    QString small;

    // Missing or null keys read as empty; a value that is not text fails (json::JsonTypeError).
    static AvatarUrls fromJson(const QJsonObject &json);

    // Up to 48 logical pixels the small picture, up to 128 the medium one, else the large one;
    // an empty small or medium address falls back to the large one.
    const QString &forSize(double size) const;

    bool operator==(const AvatarUrls &other) const = default;
};

} // namespace vintorra
