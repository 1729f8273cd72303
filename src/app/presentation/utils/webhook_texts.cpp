/*
 * Turns webhook entities, test results and delivery records into the order, Russian wording and
 * colour tone that the webhook screens show. The functions depend on their arguments alone: the
 * current time comes in as `now`, and nothing is kept between calls. The status functions share
 * one order of checks, automatic disabling first, then `isActive`, then the failure count, and the
 * sorters rank by the same first two checks through `attentionGroup`. The subtitles collect the
 * known parts in a list and join them at the end.
 */
#include "presentation/utils/webhook_texts.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace vintorra::webhooktexts {

namespace {

const QString kSuccessTone = QStringLiteral("success");
const QString kWarningTone = QStringLiteral("warning");
const QString kDangerTone = QStringLiteral("danger");
const QString kMutedTone = QStringLiteral("muted");

// 0 automatically disabled, 1 disabled otherwise, 2 active.
template <typename W>
int attentionGroup(const W &webhook) {
    // Asked before `isActive`, so a webhook that was switched off automatically lands in group 0
    // even when `isActive` is false as well.
    if (webhook.isAutoDisabled()) return 0;
    return webhook.isActive ? 2 : 1;
}

// Newest delivery first, those without one after; nullopt when neither has one.
std::optional<bool> deliveredBefore(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b) {
    // Strictly later, so equal times answer false in both directions, as `std::stable_sort`
    // requires of its comparison.
    if (a && b) return *a > *b;
    if (a || b) return a.has_value();
    return std::nullopt;
}

} // namespace

// The limits are checked from the smallest up and integer division drops the remainder: 3599 s
// gives 59 мин, 3600 s gives 1 ч, and 6 days 23 hours give 6 дн. A `moment` later than `now` gives
// negative seconds and so reads as "только что".
QString relativeTime(const QDateTime &moment, const QDateTime &now) {
    const qint64 seconds = moment.secsTo(now);
    if (seconds < 60) return QStringLiteral("только что");
    if (seconds < 3600) return QStringLiteral("%1 мин назад").arg(seconds / 60);
    if (seconds < 24 * 3600) return QStringLiteral("%1 ч назад").arg(seconds / 3600);
    if (seconds < 7 * 24 * 3600) return QStringLiteral("%1 дн назад").arg(seconds / (24 * 3600));
    return QLocale(QStringLiteral("ru_RU")).toString(moment.toLocalTime(), QStringLiteral("d MMM"));
}

// The last digit chooses the form, except that 11 to 14 take the third one: 21 gives "канал", 22
// "канала", 11 and 12 "каналов". Looking at the last two digits makes 112 follow 12 and not 2.
QString channelsNoun(qsizetype count) {
    const qsizetype lastTwo = count % 100;
    const qsizetype last = count % 10;
    if (last == 1 && lastTwo != 11) return QStringLiteral("канал");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return QStringLiteral("канала");
    return QStringLiteral("каналов");
}

QList<Webhook> sortedIncoming(QList<Webhook> webhooks) {
    std::stable_sort(webhooks.begin(), webhooks.end(), [](const Webhook &a, const Webhook &b) {
        if (attentionGroup(a) != attentionGroup(b)) return attentionGroup(a) < attentionGroup(b);
        // With no delivery on either side the two count as equal, and the stable sort leaves them
        // in the order they came in.
        return deliveredBefore(a.lastDeliveryAt, b.lastDeliveryAt).value_or(false);
    });
    return webhooks;
}

ToneText incomingStatus(const Webhook &webhook) {
    const qint64 failures = webhook.consecutiveFailures;
    // Without a positive failure count the text carries no number, so "0 ошибок подряд" is not
    // shown.
    if (webhook.isAutoDisabled())
        return failures <= 0 ? ToneText{QStringLiteral("Отключён автоматически"), kDangerTone}
                             : ToneText{QStringLiteral("Отключён: %1 ошибок подряд").arg(failures), kDangerTone};
    if (!webhook.isActive) return {QStringLiteral("Отключён"), kMutedTone};
    if (failures <= 0) return {QStringLiteral("Активен"), kSuccessTone};
    return {QStringLiteral("%1 ошибок").arg(failures), kWarningTone};
}

QString incomingSubtitle(const Webhook &webhook, const QDateTime &now) {
    QStringList parts;
    if (!webhook.description.isEmpty()) parts.append(webhook.description);
    parts.append(webhook.lastDeliveryAt ? QStringLiteral("Последняя доставка: ") + relativeTime(*webhook.lastDeliveryAt, now)
                                        : QStringLiteral("Нет доставок"));
    return parts.join(QStringLiteral(" · "));
}

QString autoDisabledLine(qint64 failures) { return QStringLiteral("Автоотключён: %1 ошибок").arg(failures); }

QList<OutgoingWebhook> sortedOutgoing(QList<OutgoingWebhook> webhooks) {
    std::stable_sort(webhooks.begin(), webhooks.end(), [](const OutgoingWebhook &a, const OutgoingWebhook &b) {
        if (attentionGroup(a) != attentionGroup(b)) return attentionGroup(a) < attentionGroup(b);
        // The creation time decides only when neither webhook has a delivery. Two equal delivery
        // times give a value of false, not nullopt, and so keep their incoming order.
        if (const auto byDelivery = deliveredBefore(a.lastDeliveryAt, b.lastDeliveryAt)) return *byDelivery;
        return a.createdAt > b.createdAt;
    });
    return webhooks;
}

ToneText outgoingStatus(const OutgoingWebhook &webhook) {
    if (webhook.isAutoDisabled()) return {QStringLiteral("Автоотключён"), kDangerTone};
    if (!webhook.isActive) return {QStringLiteral("Отключён"), kMutedTone};
    if (webhook.consecutiveFailures < 1) return {QStringLiteral("Активен"), kSuccessTone};
    return {QStringLiteral("%1 ошибок").arg(webhook.consecutiveFailures), kWarningTone};
}

QString outgoingSubtitle(const OutgoingWebhook &webhook, const QDateTime &now) {
    QStringList parts{triggermode::label(webhook.trigger)};
    parts.append(webhook.channelIds.isEmpty()
                     ? QStringLiteral("Все каналы")
                     : QStringLiteral("%1 %2").arg(webhook.channelIds.size()).arg(channelsNoun(webhook.channelIds.size())));
    if (webhook.lastDeliveryAt) parts.append(QStringLiteral("Доставка ") + relativeTime(*webhook.lastDeliveryAt, now));
    return parts.join(QStringLiteral(" · "));
}

QString hostOf(const QString &url) {
    // A text without a scheme parses as a path with no host, so it comes back whole.
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : url;
}

QStringList eventChips(const QList<OutgoingWebhookEventType> &types) {
    QStringList chips;
    for (qsizetype i = 0; i < types.size() && i < 2; ++i) chips.append(eventtypes::label(types.at(i)));
    // Five events give two labels and "+3"; exactly two give no counter.
    if (types.size() > 2) chips.append(QStringLiteral("+%1").arg(types.size() - 2));
    return chips;
}

ToneText outgoingHealth(const OutgoingWebhook &webhook) {
    const qint64 failures = webhook.consecutiveFailures;
    if (webhook.isAutoDisabled()) return {QStringLiteral("Автоотключён после %1 ошибок").arg(failures), kWarningTone};
    if (!webhook.isActive) return {QStringLiteral("Отключён вручную"), kMutedTone};
    if (failures <= 0) return {QStringLiteral("Активен и доставляет события"), kSuccessTone};
    return {QStringLiteral("%1 ошибок подряд").arg(failures), kWarningTone};
}

QString triggerSummary(const OutgoingWebhook &webhook) {
    // Asked first because such a subscription delivers without a filter, whatever variant its
    // trigger configuration holds.
    if (!webhook.supportsTriggerConfig()) return QStringLiteral("Выбранные события доставляются без фильтра (триггер не применим).");
    if (const auto *mention = std::get_if<TriggerConfigMention>(&webhook.triggerConfig))
        return mention->botId.isEmpty() ? QStringLiteral("Упоминание бота (бот не выбран — отредактируйте подписку).")
                                        : QStringLiteral("Только сообщения с упоминанием бота.");
    // Both strings go through one `arg` call, which fills the places in a single pass, so a
    // keyword containing "%2" is not taken for a placeholder.
    if (const auto *keywords = std::get_if<TriggerConfigKeywords>(&webhook.triggerConfig))
        return QStringLiteral("Слова: %1 (%2).")
            .arg(keywords->keywords.join(QStringLiteral(", ")),
                 keywords->caseSensitive ? QStringLiteral("с учётом регистра") : QStringLiteral("без регистра"));
    return QStringLiteral("Все сообщения в выбранных каналах.");
}

ToneText testOutcome(const OutgoingWebhookTestResult &result) {
    // An error text outweighs the status: a 204 with an error is still shown as a failure. Without
    // an error text, a status such as 500 is named instead, as "HTTP 500".
    if (!result.error && result.httpStatus >= 200 && result.httpStatus <= 299)
        return {QStringLiteral("HTTP %1 · %2 мс").arg(result.httpStatus).arg(result.durationMs), kSuccessTone};
    return {QStringLiteral("Ошибка: ") + result.error.value_or(QStringLiteral("HTTP %1").arg(result.httpStatus)), kDangerTone};
}

ToneText deliveryStatus(OutgoingDeliveryStatus status) {
    switch (status) {
    case OutgoingDeliveryStatus::pending: return {QStringLiteral("В очереди"), kWarningTone};
    case OutgoingDeliveryStatus::inFlight: return {QStringLiteral("Отправляется"), kWarningTone};
    case OutgoingDeliveryStatus::delivered: return {QStringLiteral("Доставлено"), kSuccessTone};
    case OutgoingDeliveryStatus::retrying: return {QStringLiteral("Повтор"), kWarningTone};
    case OutgoingDeliveryStatus::failed: return {QStringLiteral("Ошибка"), kDangerTone};
    case OutgoingDeliveryStatus::deadLetter: return {QStringLiteral("Не доставлено"), kDangerTone};
    }
    return {QStringLiteral("Ошибка"), kDangerTone};
}

QString deliverySubtitle(const OutgoingWebhookDelivery &delivery) {
    QStringList parts{QLocale(QStringLiteral("ru_RU")).toString(delivery.createdAt, QStringLiteral("d MMM HH:mm:ss"))};
    // Values of zero are left out, and the attempt number appears from the second attempt on.
    if (delivery.httpStatus > 0) parts.append(QStringLiteral("HTTP %1").arg(delivery.httpStatus));
    if (delivery.durationMs > 0) parts.append(QStringLiteral("%1 мс").arg(delivery.durationMs));
    if (delivery.attemptCount > 1) parts.append(QStringLiteral("попытка %1").arg(delivery.attemptCount));
    return parts.join(QStringLiteral(" · "));
}

} // namespace vintorra::webhooktexts
