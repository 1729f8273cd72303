#pragma once

#include "domain/entities/integration/outgoing_webhook_event_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

class Clock;

// How a bot receives the space's events.
enum class BotEventDeliveryMode { none, poll, webhook };

namespace botdelivery {
QString wireValue(BotEventDeliveryMode mode);
// Exact match against the three wire values; anything else is `none`.
BotEventDeliveryMode fromWire(const QString &wire);
} // namespace botdelivery

// A bot account of a space. It never holds the bot's token: that exists only in the answers of
// create and token regeneration.
struct BotAccount {
    QString id;
    QString spaceId;
    QString name;
    std::optional<QString> displayName;
    QString description;
    std::optional<QString> avatarUrl;
    bool isActive = true;
    qint64 messageCount = 0;
    QString createdBy;
    QDateTime createdAt;
    QDateTime updatedAt;
    BotEventDeliveryMode eventDeliveryMode = BotEventDeliveryMode::none;
    QList<OutgoingWebhookEventType> eventTypes;
    QStringList channelIds;
    std::optional<QString> webhookUrl;

    // Absent or null keys take their defaults; a key of another JSON kind fails (json::JsonTypeError),
    // except "channel_ids", which reads as empty when it is not a list. Missing times are "now".
    static BotAccount fromJson(const QJsonObject &json, const Clock *clock = nullptr);
    QJsonObject toJson() const;

    // The display name when it is given and not empty, else the system name.
    QString resolvedDisplayName() const;
    QString toString() const;
    QString key() const { return id; }

    bool operator==(const BotAccount &other) const { return id == other.id; }
};

// The answer of a create: the bot with its one-time token and, for a webhook bot, the signing
// secret (absent when blank). Neither is ever stored.
struct BotCreationResult {
    BotAccount bot;
    QString token;
    std::optional<QString> webhookSigningSecret;

    static BotCreationResult fromPayload(const QJsonObject &payload, const Clock *clock = nullptr);
};

// The answer of a token regeneration: the bot with its new token.
struct BotTokenRegenerationResult {
    BotAccount bot;
    QString token;

    static BotTokenRegenerationResult fromPayload(const QJsonObject &payload, const Clock *clock = nullptr);
};

// What a new bot is created with (the use case validates and trims it).
struct BotDraft {
    QString spaceId;
    QString name;
    std::optional<QString> displayName;
    std::optional<QString> description;
    std::optional<QString> avatarUrl;
    BotEventDeliveryMode eventDeliveryMode = BotEventDeliveryMode::none;
    QList<OutgoingWebhookEventType> eventTypes;
    QStringList channelIds;
    std::optional<QString> webhookUrl;
};

// What an update sends. The texts are always sent (an empty one clears the field); the delivery
// settings left absent stay as the service holds them.
struct BotChanges {
    QString botId;
    QString spaceId;
    QString name;
    QString displayName;
    QString description;
    QString avatarUrl;
    std::optional<BotEventDeliveryMode> eventDeliveryMode;
    std::optional<QList<OutgoingWebhookEventType>> eventTypes;
    std::optional<QStringList> channelIds;
    std::optional<QString> webhookUrl;
};

} // namespace vintorra
