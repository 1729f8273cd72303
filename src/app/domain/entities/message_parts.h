#pragma once

#include "domain/entities/message_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

enum class FileAttachmentStatus { uploading, ready, failed };
QString fileAttachmentStatusName(FileAttachmentStatus status);

// A file attached to a message, with its upload state.
struct FileAttachment {
    QString fileId;
    QString fileName;
    QString mimeType;
    qint64 fileSize = 0;
    QString fileType = QStringLiteral("other");
    FileAttachmentStatus status = FileAttachmentStatus::ready;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> url;

    // Sizes accept any number, cut to an integer; "status" is exactly "uploading" or "failed", else ready.
    static FileAttachment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    FileAttachment copyWith(FileAttachmentStatus newStatus, std::optional<qint64> newWidth = std::nullopt,
                            std::optional<qint64> newHeight = std::nullopt) const;

    bool isImage() const { return mimeType.startsWith(QLatin1StringView("image/")); }
    bool isVideo() const { return fileType == QLatin1StringView("video") || mimeType.startsWith(QLatin1StringView("video/")); }
    bool isAudio() const { return fileType == QLatin1StringView("audio") || mimeType.startsWith(QLatin1StringView("audio/")); }
    bool isMeme() const { return fileType == QLatin1StringView("meme"); }
    bool hasDirectUrl() const { return url && !url->isEmpty(); }
    QString fileSizeFormatted() const;
    QString toString() const;

    bool operator==(const FileAttachment &other) const { return fileId == other.fileId; }
    // Every field, for telling a changed record from an equal one.
    bool sameAs(const FileAttachment &other) const;
};

// The delivery state of a message for one recipient.
struct DeliveryStatus {
    QString recipientId;
    MessageStatus status = MessageStatus::pending;
    std::optional<QDateTime> sentAt;
    std::optional<QDateTime> deliveredAt;
    std::optional<QDateTime> readAt;
    std::optional<QDateTime> failedAt;
    std::optional<QString> errorMessage;

    static DeliveryStatus fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool isRead() const { return status == MessageStatus::read; }
    bool isFailed() const { return status == MessageStatus::failed; }
    QString toString() const;

    bool operator==(const DeliveryStatus &other) const {
        return recipientId == other.recipientId && status == other.status;
    }
};

struct ReactionUser {
    QString userId;
    QString username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatarUrl;

    static ReactionUser fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString displayName() const;
    QString toString() const;
    bool operator==(const ReactionUser &other) const { return userId == other.userId; }
};

// One reaction key on a message.
struct ReactionSummary {
    QString reactionKey;
    QString reactionValue;
    qint64 count = 0;
    bool reactedByMe = false;
    QList<ReactionUser> users;

    static ReactionSummary fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // The user lists are not compared.
    bool operator==(const ReactionSummary &other) const {
        return reactionKey == other.reactionKey && reactionValue == other.reactionValue && count == other.count &&
               reactedByMe == other.reactedByMe;
    }
};
size_t qHash(const ReactionSummary &summary, size_t seed = 0);

// A reaction offered in a space's quick-reaction bar.
struct ReactionPreset {
    QString reactionKey;
    QString reactionValue;
    QString label;
    bool isDefault = false;
    bool isActive = true;

    static ReactionPreset fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ReactionPreset &other) const { return reactionKey == other.reactionKey; }
};

// The eight reactions used where a space has no presets, in their order.
const QList<ReactionPreset> &defaultReactions();

} // namespace vintorra
