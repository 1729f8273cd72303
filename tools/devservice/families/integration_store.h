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
};

struct DevOutgoingWebhook {
    QString id;
    QString spaceId;
    QJsonObject settings;  // name, description, url, event_types, channel_ids, trigger, … as sent
    bool isActive = true;
    QString createdBy;
    QDateTime createdAt;
    QDateTime updatedAt;
};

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
    Outcome testOutgoing(const QString &caller, const QJsonObject &payload) const;
    Outcome outgoingDeliveries(const QString &caller, const QJsonObject &payload) const;

    // --- what the HTTP side and the message store ask ---------------------------------------------
    // The bot a bearer token belongs to; none for an unknown or replaced token.
    const DevBot *botOfToken(const QString &token) const;
    const DevBot *bot(const QString &botId) const;
    const DevIncomingWebhook *webhook(const QString &webhookId) const;
    bool botMayWrite(const QString &botId, const QString &conversationId) const;
    void countMessage(const QString &botId);

private:
    // The space the payload names when the caller manages it; else the refusal.
    bool manages(const QString &caller, const QJsonObject &payload, QString &spaceId, QString &refusal) const;
    QList<SpacePush> toManagers(const QString &spaceId, const QString &type, const QJsonObject &payload) const;
    QJsonObject botJson(const DevBot &bot) const;
    QJsonObject webhookJson(const DevIncomingWebhook &webhook) const;
    QJsonObject outgoingJson(const DevOutgoingWebhook &webhook) const;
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
