#pragma once

#include <QJsonObject>
#include <QString>

namespace vintorra {

// A category of the meme catalogue. Each key is optional; a value that is present but not text
// fails the reading.
struct MemeCategory {
    QString id;
    QString name;
    QString emoji;
    QString imageUrl;

    static MemeCategory fromJson(const QJsonObject &json);
};

} // namespace vintorra
