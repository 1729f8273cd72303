#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

class Clock;

// An incoming webhook: a secret address through which an outside system posts into one
// conversation. The address and the signing secret exist only in create and rotation answers.
struct Webhook {
    QString id;
    QString spaceId;
    QString name;
    QString description;
    QString channelId;
    std::optional<QString> iconUrl;
    std::optional<QString> iconEmoji;
    bool isActive = true;
    qint64 errorCount = 0;
    qint64 consecutiveFailures = 0;
    std::optional<QString> disabledReason;
    QString createdBy;
    std::optional<QString> tokenPrefix;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> lastDeliveryAt;
    // Absent also when the service sent something other than a boolean.
    std::optional<bool> defaultPush;
    // True also when the service sent something other than a boolean.
    bool requireSignature = true;

    static Webhook fromJson(const QJsonObject &json, const Clock *clock = nullptr);
    QJsonObject toJson() const;

    // Switched off by the service after repeated failures.
    bool isAutoDisabled() const { return !isActive && disabledReason == QStringLiteral("auto_failures"); }
    // Replaces what is given; none keeps the field (so the reason and push setting cannot be cleared).
    Webhook copyWith(std::optional<bool> isActive, std::optional<QString> disabledReason = std::nullopt,
                     std::optional<bool> defaultPush = std::nullopt) const;
    QString toString() const;
    QString key() const { return id; }
    bool operator==(const Webhook &other) const { return id == other.id; }
};

// One delivery attempt of an incoming post.
struct WebhookDeliveryLog {
    QDateTime timestamp;
    qint64 httpStatus = 0;
    qint64 responseMs = 0;
    std::optional<QString> error;

    static WebhookDeliveryLog fromJson(const QJsonObject &json, const Clock *clock = nullptr);
    QString toString() const;
};

// The answer of a create or a token rotation: the webhook, its full posting address (which embeds
// the token) and its signing secret, both empty when missing. Never stored.
struct WebhookCreationResult {
    Webhook webhook;
    QString webhookUrl;
    QString signingSecret;

    static WebhookCreationResult fromPayload(const QJsonObject &payload, const Clock *clock = nullptr);
};
using WebhookTokenRotationResult = WebhookCreationResult;

struct WebhookTestResult {
    QString messageId;
    Webhook webhook;

    static WebhookTestResult fromPayload(const QJsonObject &payload, const Clock *clock = nullptr);
};

struct WebhookDraft {
    QString spaceId;
    QString name;
    QString channelId;
    std::optional<QString> description;
    std::optional<QString> iconEmoji;
    std::optional<QString> iconUrl;
    bool requireSignature = true;
};

// An update sends only what is given.
struct WebhookChanges {
    QString webhookId;
    QString spaceId;
    std::optional<QString> name;
    std::optional<QString> channelId;
    std::optional<QString> description;
    std::optional<QString> iconUrl;
    std::optional<QString> iconEmoji;
    std::optional<bool> defaultPush;
};

} // namespace vintorra
