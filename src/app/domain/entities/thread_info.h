#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vintorra {

// Summary of the thread rooted in a message; also the entries of the pinned and unread thread lists.
struct ThreadInfo {
    QString threadId;
    QString title;
    qint64 replyCount = 0;
    qint64 unreadCount = 0;
    qint64 lastReadIndex = -1;  // nothing read
    std::optional<QString> lastAuthorId;
    std::optional<QString> lastAuthorAvatarUrl;
    bool isPinned = false;
    std::optional<QString> pinnedBy;
    std::optional<QDateTime> pinnedAt;
    std::optional<QString> parentConversationId;
    std::optional<QString> parentConversationName;
    std::optional<QDateTime> updatedAt;

    static ThreadInfo fromJson(const QJsonObject &json);
    // All thirteen keys; an absent value as null, the times as ISO-8601 text.
    QJsonObject toJson() const;
    ThreadInfo copyWith(std::optional<QString> newTitle, std::optional<qint64> newReplyCount, std::optional<qint64> newUnreadCount,
                        std::optional<qint64> newLastReadIndex, std::optional<QString> newLastAuthorId) const;

    // ISO-8601 text (UTC when the text names UTC, else as given), or a map whose integer "seconds"
    // counts from the epoch (UTC); anything else gives none. Not converted to local time.
    static std::optional<QDateTime> parseDateTime(const QJsonValue &value);

    bool operator==(const ThreadInfo &other) const = default;
};

} // namespace vintorra
