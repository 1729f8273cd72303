#pragma once

#include "domain/entities/message_parts.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

class Clock;

// One hit of a message search, as the service sends it. A hit without its message or conversation
// id cannot be opened and is never kept (`isValid`).
struct SearchMessageResult {
    QString messageId;
    QString conversationId;
    QString spaceId;
    QString authorName = QStringLiteral("Unknown");
    std::optional<QString> authorFirstName;
    std::optional<QString> authorLastName;
    QString text;  // the body as stored: HTML entities are decoded by the views
    qint64 msgIndex = 0;
    QDateTime sentAt;
    QList<FileAttachment> attachments;

    // Strict types: a key of the wrong kind throws json::JsonTypeError. A missing "sent_at" is the
    // clock's now (the system's without a clock).
    static SearchMessageResult fromJson(const QJsonObject &json, const Clock *clock = nullptr);

    bool isValid() const { return !messageId.isEmpty() && !conversationId.isEmpty(); }
    // First and last name when either is given, else the user name.
    QString authorDisplayName() const;
    bool hasAttachments() const { return !attachments.isEmpty(); }
    bool operator==(const SearchMessageResult &other) const = default;
};

// One page of hits; `nextCursor` is empty on the last page.
struct SearchMessagesPage {
    QList<SearchMessageResult> results;
    QString nextCursor;

    // Elements of "results" that are not objects are skipped, invalid hits dropped.
    static SearchMessagesPage fromJson(const QJsonObject &json, const Clock *clock = nullptr);
};

} // namespace vintorra
