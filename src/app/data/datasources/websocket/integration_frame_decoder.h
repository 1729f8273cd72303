#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/entities/integration/bot_account.h"
#include "domain/entities/integration/outgoing_webhook.h"
#include "domain/entities/integration/webhook.h"

namespace vintorra {

// The service's "integration.bot.*", "integration.webhook.*" and "integration.outgoing.*" events,
// and the poll updates of "message.poll.updated".
// A frame without the record or id its type carries is ignored quietly (the service sends such
// frames for spaces the holder does not show); a record of the wrong JSON kind is dropped by the
// router with a log line. Rotation events carry no secret, and none is read.
class IntegrationFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit IntegrationFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

Q_SIGNALS:
    void botCreated(const vintorra::BotAccount &bot);
    // "integration.bot.updated" and "integration.bot.token_rotated".
    void botUpdated(const vintorra::BotAccount &bot);
    void botDeleted(const QString &botId);

    void webhookCreated(const vintorra::Webhook &webhook);
    void webhookUpdated(const vintorra::Webhook &webhook);
    void webhookDeleted(const QString &webhookId);
    // The reason defaults to "auto_failures".
    void webhookDisabled(const QString &webhookId, const QString &reason);

    void outgoingCreated(const vintorra::OutgoingWebhook &webhook);
    void outgoingUpdated(const vintorra::OutgoingWebhook &webhook);
    void outgoingDeleted(const QString &webhookId);
    // The reason defaults to "auto_outgoing_consecutive_failures".
    void outgoingDisabled(const QString &webhookId, const QString &reason);

    // "message.poll.updated": new counts of a poll, sent to every member of its conversation. The
    // payload is handed on whole, as the polls holder reads it leniently (bots write polls too).
    void pollUpdated(const QJsonObject &payload);
};

} // namespace vintorra
