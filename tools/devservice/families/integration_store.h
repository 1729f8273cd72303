#pragma once

#include "families/space_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace vintorra::devservice {

class ConversationStore;

// A bot account of a space. Its token is kept only as a SHA-256 digest: the plain token exists in
// the answer of create and of a regeneration, nowhere else.
struct DevBot {
    QString id;
    QString spaceId;
    QString name;
    QString displayName;
    QString description;
    QString avatarUrl;
    QString createdBy;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString deliveryMode = QStringLiteral("none");
    QJsonArray eventTypes;
    QJsonArray channelIds;
    QString webhookUrl;
    qint64 messageCount = 0;
    QByteArray tokenDigest;
    QSet<QString> conversations;  // where it was invited
};

// One post that reached an incoming webhook's address, as its log shows it.
struct DevIncomingDelivery {
    QDateTime at;
    int httpStatus = 0;
    qint64 responseMs = 0;
    QString error;
};

struct DevIncomingWebhook {
    QString id;
    QString spaceId;
    QString name;
    QString description;
    QString channelId;
    QString iconEmoji;
    QString iconUrl;
    bool isActive = true;
    bool requireSignature = true;
    QString createdBy;
    QDateTime createdAt;
    QDateTime updatedAt;
    QByteArray tokenDigest;
    // Kept as it is: the service needs the secret itself to check a post's HMAC signature.
    QString signingSecret;
    int errorCount = 0;
    int consecutiveFailures = 0;
    QDateTime lastDeliveryAt;
    QList<DevIncomingDelivery> deliveries;  // newest first
};

// One POST of an event to an outgoing webhook's address.
struct DevOutgoingDelivery {
    QString id;
    QString eventType;
    QString conversationId;
    int httpStatus = 0;
    qint64 durationMs = 0;
    QString error;  // empty on a 2xx answer
    QByteArray body;
    QDateTime createdAt;
};

struct DevOutgoingWebhook {
    QString id;
    QString spaceId;
    QJsonObject settings;  // name, description, url, event_types, channel_ids, trigger, … as sent
    bool isActive = true;
    QString createdBy;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString signingSecret;
    int consecutiveFailures = 0;
    QList<DevOutgoingDelivery> deliveries;  // newest first
};

// Where one event goes: an outgoing webhook that wants it, with what signs the body.
struct DevOutgoingTarget {
    QString webhookId;
    QString url;
    QString signingSecret;
    int contextSize = 0;  // earlier messages sent along; 0 when the webhook includes none
};

// What an incoming post earned: the HTTP status and, for a refusal, why.
struct DevIncomingVerdict {
    int httpStatus = 200;
    QString error;
    const DevIncomingWebhook *webhook = nullptr;
};

// "sha256=" and the hex HMAC-SHA256 of the body with the secret: the "X-Quorvalin-Signature" of a
// webhook post, both ways.
QByteArray signatureOf(const QString &secret, const QByteArray &body);

// Bots, incoming and outgoing webhooks of every space, in memory. Only a space's managers (the
// "space:manage" permission) may see or change them; every change tells the space's managers.
class IntegrationStore {
public:
    using Outcome = SpaceOutcome;

    IntegrationStore(SpaceStore &spaces, ConversationStore &conversations, Clock &clock);

    Outcome listBots(const QString &caller, const QJsonObject &payload) const;
    Outcome createBot(const QString &caller, const QJsonObject &payload);
    Outcome updateBot(const QString &caller, const QJsonObject &payload);
    Outcome deleteBot(const QString &caller, const QJsonObject &payload);
    Outcome regenerateBotToken(const QString &caller, const QJsonObject &payload);
    Outcome inviteBot(const QString &caller, const QJsonObject &payload);

    Outcome listWebhooks(const QString &caller, const QJsonObject &payload) const;
    Outcome createWebhook(const QString &caller, const QJsonObject &payload, const QString &postingBase);
    Outcome updateWebhook(const QString &caller, const QJsonObject &payload, bool toggle);
    Outcome deleteWebhook(const QString &caller, const QJsonObject &payload);
    Outcome rotateWebhookToken(const QString &caller, const QJsonObject &payload, const QString &postingBase);
    Outcome webhookLogs(const QString &caller, const QJsonObject &payload) const;

    Outcome listOutgoing(const QString &caller, const QJsonObject &payload) const;
    Outcome getOutgoing(const QString &caller, const QJsonObject &payload) const;
    Outcome createOutgoing(const QString &caller, const QJsonObject &payload);
    Outcome updateOutgoing(const QString &caller, const QJsonObject &payload);
    Outcome deleteOutgoing(const QString &caller, const QJsonObject &payload);
    Outcome rotateOutgoingSecret(const QString &caller, const QJsonObject &payload);
    Outcome testWebhook(const QString &caller, const QJsonObject &payload) const;
    Outcome outgoingDeliveries(const QString &caller, const QJsonObject &payload) const;

    // --- what the HTTP side and the message store ask ---------------------------------------------
    // The bot a bearer token belongs to; none for an unknown or replaced token.
    const DevBot *botOfToken(const QString &token) const;
    const DevBot *bot(const QString &botId) const;
    const DevIncomingWebhook *webhook(const QString &webhookId) const;
    bool botMayWrite(const QString &botId, const QString &conversationId) const;
    void countMessage(const QString &botId);

    // An incoming post to "<posting base><webhook id>/<token>": the token must be the webhook's
    // current one and, where the webhook requires it, "X-Quorvalin-Signature" must be
    // "sha256=<hex HMAC-SHA256 of the body with the signing secret>". Nothing is recorded here.
    DevIncomingVerdict checkIncoming(const QString &webhookId, const QString &token, const QByteArray &body,
                                     const QByteArray &signature) const;
    // The post's outcome joins the webhook's log and counters (for a webhook that exists). The
    // managers are told of the changed webhook, so that lists show the last delivery and failures.
    QList<SpacePush> recordIncoming(const QString &webhookId, int httpStatus, qint64 responseMs, const QString &error);

    // The active outgoing webhooks of the message's space that want this new message: the event
    // "MESSAGE_CREATED" chosen, the conversation among their channels (none chosen: all), and the
    // trigger met (keywords in the text, the bot mentioned, or all).
    QList<DevOutgoingTarget> outgoingFor(const QJsonObject &message) const;
    std::optional<DevOutgoingTarget> outgoingTarget(const QString &webhookId) const;
    // As for incoming posts: logged, counted, and the managers told of the changed webhook.
    QList<SpacePush> recordOutgoing(const QString &webhookId, DevOutgoingDelivery delivery);

private:
    // The space the payload names when the caller manages it; else the refusal.
    bool manages(const QString &caller, const QJsonObject &payload, QString &spaceId, QString &refusal) const;
    QList<SpacePush> toManagers(const QString &spaceId, const QString &type, const QJsonObject &payload) const;
    QJsonObject botJson(const DevBot &bot) const;
    QJsonObject webhookJson(const DevIncomingWebhook &webhook) const;
    QJsonObject outgoingJson(const DevOutgoingWebhook &webhook) const;
    static bool triggerMet(const QJsonObject &settings, const QJsonObject &message);
    DevBot *botIn(const QString &spaceId, const QJsonObject &payload);
    QString newId(const char *prefix);

    SpaceStore &m_spaces;
    ConversationStore &m_conversations;
    Clock &m_clock;
    QHash<QString, DevBot> m_bots;
    QStringList m_botOrder;
    QHash<QString, DevIncomingWebhook> m_webhooks;
    QStringList m_webhookOrder;
    QHash<QString, DevOutgoingWebhook> m_outgoing;
    QStringList m_outgoingOrder;
    int m_nextId = 1;
};

} // namespace vintorra::devservice
