#pragma once

#include "domain/entities/integration/outgoing_webhook.h"
#include "domain/entities/integration/webhook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace vintorra {

// The rules and texts of the incoming and outgoing webhook screens, apart from the views so a test
// can read them. A tone is how a view colours a text: "success", "warning", "danger" or "muted".
namespace webhooktexts {

struct ToneText {
    QString text;
    QString tone;
    bool operator==(const ToneText &) const = default;
};

// How long ago `moment` was, in whole units: "только что", "5 мин назад", "3 ч назад", "6 дн назад",
// a week or more as "d MMM" in Russian.
QString relativeTime(const QDateTime &moment, const QDateTime &now);
// "канал", "канала", "каналов" by the Russian plural of `count`.
QString channelsNoun(qsizetype count);

// --- incoming ------------------------------------------------------------------------------------
// Automatically disabled first, then other disabled ones, then active ones; inside each group the
// newest last delivery first and those without a delivery last.
QList<Webhook> sortedIncoming(QList<Webhook> webhooks);
ToneText incomingStatus(const Webhook &webhook);
// The description and the last delivery, joined by " · ".
QString incomingSubtitle(const Webhook &webhook, const QDateTime &now);
// "Автоотключён: 3 ошибок"
QString autoDisabledLine(qint64 failures);

// --- outgoing ------------------------------------------------------------------------------------
QList<OutgoingWebhook> sortedOutgoing(QList<OutgoingWebhook> webhooks);
ToneText outgoingStatus(const OutgoingWebhook &webhook);
// Trigger, channels and, when there was one, the last delivery, joined by " · ".
QString outgoingSubtitle(const OutgoingWebhook &webhook, const QDateTime &now);
// The address's host, or the whole text when it has none.
QString hostOf(const QString &url);
// The labels of the first two events, then "+N" for the rest; empty for no events.
QStringList eventChips(const QList<OutgoingWebhookEventType> &types);
// The detail screen's header line.
ToneText outgoingHealth(const OutgoingWebhook &webhook);
// The trigger as the detail screen words it.
QString triggerSummary(const OutgoingWebhook &webhook);
// What a test send answered: "HTTP 204 · 87 мс" for a 2xx without error, else "Ошибка: …".
ToneText testOutcome(const OutgoingWebhookTestResult &result);

// --- delivery logs -------------------------------------------------------------------------------
ToneText deliveryStatus(OutgoingDeliveryStatus status);
// "12 мар 14:03:07 · HTTP 502 · 1500 мс · попытка 3": what is known, joined by " · ".
QString deliverySubtitle(const OutgoingWebhookDelivery &delivery);

} // namespace webhooktexts

} // namespace vintorra
