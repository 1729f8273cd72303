#pragma once

#include <QJsonObject>
#include <QString>

namespace vintorra {

// One changed conversation of an incremental sync reply. (Grows with the conversations feature.)
struct ConversationSyncItem {
    QString conversationId;

    static ConversationSyncItem fromJson(const QJsonObject &json);

    bool operator==(const ConversationSyncItem &other) const = default;
};

} // namespace vintorra
