#pragma once

#include "domain/entities/direct_chat_companion.h"

#include <QJsonObject>
#include <QString>

namespace vintorra {

// A one-to-one chat of a space. (Holds what the core needs; the conversations feature grows it.)
struct DirectChat {
    QString id;
    QString spaceId;
    DirectChatCompanion companion;  // read from an empty object when "companion" is absent
    qint64 unreadCount = 0;         // 0..9999

    static DirectChat fromJson(const QJsonObject &json);

    bool operator==(const DirectChat &other) const = default;
};

} // namespace vintorra
