/*
 * Turns integration frames into Qt signals, choosing the signal by the prefix and then the suffix
 * of the frame's type. Poll updates leave first with their payload whole, bot frames are settled
 * in a branch of their own, and what remains is an incoming or an outgoing webhook. Those two
 * families share the payload keys "webhook" and "webhook_id" and differ in the entity read and the
 * signal emitted. Nothing is remembered between frames.
 */
#include "data/datasources/websocket/integration_frame_decoder.h"

#include "core/utils/json_reader.h"

namespace vintorra {

IntegrationFrameDecoder::IntegrationFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("integrations"),
                   {QStringLiteral("integration.bot.created"), QStringLiteral("integration.bot.updated"),
                    QStringLiteral("integration.bot.token_rotated"), QStringLiteral("integration.bot.deleted"),
                    QStringLiteral("integration.webhook.created"), QStringLiteral("integration.webhook.updated"),
                    QStringLiteral("integration.webhook.token_rotated"), QStringLiteral("integration.webhook.deleted"),
                    QStringLiteral("integration.webhook.disabled"), QStringLiteral("integration.outgoing.created"),
                    QStringLiteral("integration.outgoing.updated"),
                    QStringLiteral("integration.outgoing.signing_secret_rotated"),
                    QStringLiteral("integration.outgoing.deleted"), QStringLiteral("integration.outgoing.disabled"),
                    QStringLiteral("message.poll.updated")},
                   parent) {}

void IntegrationFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    const std::optional<QJsonObject> payload = json::optObject(frame, QLatin1StringView("payload"));
    if (!payload) return;
    if (type == QLatin1StringView("message.poll.updated")) {
        Q_EMIT pollUpdated(*payload);
        return;
    }
    const auto record = [&](const char *key) { return json::optObject(*payload, QLatin1StringView(key)); };
    const auto text = [&](const char *key) { return json::optString(*payload, QLatin1StringView(key)); };

    if (type.startsWith(QLatin1StringView("integration.bot."))) {
        if (type.endsWith(QLatin1StringView(".deleted"))) {
            if (const auto id = text("bot_id")) Q_EMIT botDeleted(*id);
        } else if (const auto bot = record("bot")) {
            const BotAccount read = BotAccount::fromJson(*bot);
            if (type.endsWith(QLatin1StringView(".created"))) Q_EMIT botCreated(read);
            else Q_EMIT botUpdated(read);
        }
        return;
    }
    // Poll and bot types have returned by now, so a type without this prefix is taken for an
    // "integration.outgoing." one. A new family added to the constructor's list needs its own
    // branch above, or it would come out as outgoing webhook signals.
    const bool incoming = type.startsWith(QLatin1StringView("integration.webhook."));
    if (type.endsWith(QLatin1StringView(".deleted"))) {
        if (const auto id = text("webhook_id")) incoming ? Q_EMIT webhookDeleted(*id) : Q_EMIT outgoingDeleted(*id);
        return;
    }
    // Tested before the record is read, because a disabled frame needs only its id; further down
    // it would be dropped for want of a "webhook" object.
    if (type.endsWith(QLatin1StringView(".disabled"))) {
        const auto id = text("webhook_id");
        if (!id) return;
        const auto reason = text("disabled_reason");
        if (incoming) Q_EMIT webhookDisabled(*id, reason.value_or(QStringLiteral("auto_failures")));
        else Q_EMIT outgoingDisabled(*id, reason.value_or(QStringLiteral("auto_outgoing_consecutive_failures")));
        return;
    }
    const auto webhook = record("webhook");
    if (!webhook) return;
    // Whatever is not a creation counts as an update:
    // "integration.outgoing.signing_secret_rotated" ends in outgoingUpdated.
    const bool created = type.endsWith(QLatin1StringView(".created"));
    if (incoming) {
        const Webhook read = Webhook::fromJson(*webhook);
        created ? Q_EMIT webhookCreated(read) : Q_EMIT webhookUpdated(read);
    } else {
        const OutgoingWebhook read = OutgoingWebhook::fromJson(*webhook);
        created ? Q_EMIT outgoingCreated(read) : Q_EMIT outgoingUpdated(read);
    }
}

} // namespace vintorra
