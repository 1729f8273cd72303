#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace vintorra {

// The events of a space a bot or an outgoing webhook can subscribe to, in the service's order. The
// last two are never offered for selection, but a record that holds them keeps them.
enum class OutgoingWebhookEventType {
    messageCreated,
    messageUpdated,
    messageDeleted,
    reactionAdded,
    reactionRemoved,
    conversationCreated,
    conversationArchived,
    memberJoined,
    memberLeft,
};

namespace eventtypes {

QList<OutgoingWebhookEventType> allValues();
// The values a form offers: all but the hidden ones, in declaration order.
QList<OutgoingWebhookEventType> selectableValues();
QString wireName(OutgoingWebhookEventType type);
QString label(OutgoingWebhookEventType type);
QString description(OutgoingWebhookEventType type);
// Whether a trigger (mention, keywords) narrows deliveries of this event.
bool triggerApplies(OutgoingWebhookEventType type);
bool isHidden(OutgoingWebhookEventType type);

// Texts matched exactly against the wire names; anything else (no list, other items, unknown names)
// is dropped, order and duplicates kept.
QList<OutgoingWebhookEventType> fromWireList(const QJsonValue &value);
QJsonArray toWireList(const QList<OutgoingWebhookEventType> &types);
QStringList labels(const QList<OutgoingWebhookEventType> &types);

} // namespace eventtypes

} // namespace vintorra
