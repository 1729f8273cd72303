#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// One entry of "deleted_conversations" in the reply to a delete request.
struct DeletedConversation {
    std::optional<QString> conversationId;
    std::optional<QString> spaceId;
    QString type;
    std::optional<QString> parentId;
    std::optional<bool> isPublic;
    std::optional<bool> isDirect;
    std::optional<QDateTime> deletedAt;  // none when the text does not parse

    // Every key is optional; a value of the wrong kind fails (json::JsonTypeError).
    static DeletedConversation fromJson(const QJsonObject &json);
};

} // namespace vintorra
