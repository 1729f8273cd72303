#pragma once

#include "core/utils/patch.h"
#include "domain/entities/agent_run_metadata.h"
#include "domain/entities/meme_attachment.h"
#include "domain/entities/mention.h"
#include "domain/entities/message_parts.h"
#include "domain/entities/message_status.h"
#include "domain/entities/thread_info.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vintorra {

class Clock;

// One message of a conversation or thread, in every form the service delivers it (history pages,
// the reply to a send, realtime events, thread roots, catch-up items). An immutable value: a change
// builds a new record (`copyWith`) that replaces the old one wherever it is held.
struct Message {
    static constexpr qint64 kMaxIndex = 999'999'999;

    QString id;
    QString conversationId;
    std::optional<QString> spaceId;
    qint64 msgIndex = 0;
    QString authorId;
    QString authorName;
    std::optional<QString> authorFirstName;
    std::optional<QString> authorLastName;
    std::optional<QString> authorAvatarUrl;
    bool authorIsDeleted = false;
    QString text;
    QStringList mentions;
    QList<MentionDetail> mentionDetails;
    std::optional<QString> parentMessageId;
    // sentAt, editedAt and modifiedAt keep the zone the wire gave them in: whoever shows one converts it.
    QDateTime sentAt;
    MessageStatus status = MessageStatus::pending;
    bool isDeleted = false;
    std::optional<QDateTime> editedAt;
    std::optional<QDateTime> modifiedAt;
    std::optional<QList<DeliveryStatus>> deliveryStatuses;
    std::optional<DeliveryStatus> deliveryStatus;
    std::shared_ptr<const Message> parentMessage;  // the embedded preview of the replied-to message
    std::optional<ThreadInfo> thread;
    QList<FileAttachment> attachments;
    QList<MemeAttachment> memeAttachments;
    qint64 reactionCount = 0;
    QList<ReactionSummary> reactions;
    std::optional<QString> authorType;
    std::optional<QString> authorSubtype;
    std::optional<QString> botMetadataJson;
    // The agent run `botMetadataJson` describes, read by the data layer wherever it reads messages
    // from the service (`fromJson` leaves it none).
    std::optional<AgentRunMetadata> agentRun;
    std::optional<QString> severity;
    bool isSystem = false;
    std::optional<QString> systemType;
    std::optional<QJsonObject> systemData;

    // Reads every form of the message JSON. Each field takes the first of its keys that holds a
    // value; absent fields get their defaults ("sent_at" missing or unreadable: the clock's now, the
    // system time without a clock). A strictly typed key holding another JSON kind fails
    // (json::JsonTypeError); a broken embedded parent is dropped.
    static Message fromJson(const QJsonObject &json, const Clock *clock = nullptr);
    // Why a message the service sent cannot take a place in a list, or none when it can: without an
    // id it cannot be told from another (a second one would vanish as a copy of the first) and an
    // index above kMaxIndex would pin it above every real message for good. Lists drop such a
    // message and log why. (A negative index is read as 0, as the record always has.)
    static std::optional<QString> refusalOf(const QJsonObject &json);
    // The preferred keys; reading the result gives back an equal record.
    QJsonObject toJson() const;

    // Fields left out (or given as none) keep their value; `botMetadataJson`, `agentRun` and
    // `severity` can be cleared with std::nullopt.
    struct Changes {
        Patch<AgentRunMetadata> agentRun;
        std::optional<QList<FileAttachment>> attachments;
        std::optional<QString> authorAvatarUrl;
        std::optional<QString> authorName;
        Patch<QString> botMetadataJson;
        std::optional<QList<DeliveryStatus>> deliveryStatuses;
        std::optional<QDateTime> editedAt;
        std::optional<bool> isDeleted;
        std::optional<QList<MemeAttachment>> memeAttachments;
        std::optional<QList<MentionDetail>> mentionDetails;
        std::optional<qint64> reactionCount;
        std::optional<QList<ReactionSummary>> reactions;
        Patch<QString> severity;
        std::optional<MessageStatus> status;
        std::optional<QString> text;
        std::optional<ThreadInfo> thread;
    };
    Message copyWith(const Changes &changes) const;

    bool isBotMessage() const { return authorType == QLatin1StringView("bot"); }
    bool isWebhookMessage() const { return isBotMessage() && authorSubtype == QLatin1StringView("webhook"); }
    bool isGuestMessage() const { return authorType == QLatin1StringView("guest"); }
    bool hasText() const { return !text.trimmed().isEmpty(); }
    bool hasAttachments() const { return !attachments.isEmpty() || !memeAttachments.isEmpty(); }
    // Kept only on this client after a failed send.
    bool isLocal() const { return id.startsWith(QLatin1StringView("local_")); }
    QString authorDisplayName() const;
    // The delivery mark of the author's own message.
    MessageStatus deliveryStatusSummary() const;
    bool isMentioned(const QString &userId) const;

    // "Message(id: …, author: …, index: …)"
    QString toString() const;

    // Messages are identified by id alone.
    bool operator==(const Message &other) const { return id == other.id; }
};

// The stored message the service returned for a send.
struct SendMessageResult {
    Message message;
};

} // namespace vintorra
