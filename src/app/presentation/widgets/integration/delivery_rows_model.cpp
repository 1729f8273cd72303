/*
 * Converts incoming and outgoing webhook deliveries into one row shape of ready-made texts and
 * serves those rows to a view. The two static builders do the formatting up front, so data only
 * hands out stored fields by role. New content comes in through setRows as a whole list.
 */
#include "presentation/widgets/integration/delivery_rows_model.h"

#include "domain/entities/integration/outgoing_webhook.h"
#include "domain/entities/integration/webhook.h"
#include "presentation/utils/webhook_texts.h"

#include <QLocale>

namespace vintorra {

DeliveryRow DeliveryRow::ofIncoming(const WebhookDeliveryLog &log) {
    // Only 2xx counts as success: 204 gets the success tone, while 304 or 500 gets danger.
    const bool succeeded = log.httpStatus >= 200 && log.httpStatus <= 299;
    // The locale is fixed, so month names come out in Russian whatever the system language is.
    const QString time = QLocale(QStringLiteral("ru_RU")).toString(log.timestamp.toLocalTime(), QStringLiteral("d MMM, HH:mm:ss"));
    // The HTTP code is already in the title, so the status text stays empty, and an incoming row
    // carries no detail map.
    return DeliveryRow{QStringLiteral("HTTP %1").arg(log.httpStatus),
                       {},
                       succeeded ? QStringLiteral("success") : QStringLiteral("danger"),
                       QStringLiteral("%1 мс · %2").arg(log.responseMs).arg(time),
                       log.error.value_or(QString()),
                       {}};
}

DeliveryRow DeliveryRow::ofOutgoing(const OutgoingWebhookDelivery &delivery) {
    const webhooktexts::ToneText status = webhooktexts::deliveryStatus(delivery.status);
    const QLocale russian(QStringLiteral("ru_RU"));
    // The detail map is looked up by these key names. Values that do not exist yet become empty
    // text rather than a number: an httpStatus or durationMs of 0 gives "", a duration of 85 gives
    // "85 мс".
    QVariantMap detail{{"event", delivery.eventType},
                       {"status", status.text},
                       {"attempt", delivery.attemptCount},
                       {"http", delivery.httpStatus > 0 ? QString::number(delivery.httpStatus) : QString()},
                       {"duration", delivery.durationMs > 0 ? QStringLiteral("%1 мс").arg(delivery.durationMs) : QString()},
                       {"created", russian.toString(delivery.createdAt, QStringLiteral("d MMM y · HH:mm:ss"))},
                       {"nextAttempt", delivery.nextAttemptAt ? russian.toString(*delivery.nextAttemptAt, QStringLiteral("HH:mm:ss"))
                                                              : QString()},
                       {"body", delivery.bodyPreview.value_or(QString())},
                       {"error", delivery.errorReason.value_or(QString())}};
    return DeliveryRow{delivery.eventType,
                       status.text,
                       status.tone,
                       webhooktexts::deliverySubtitle(delivery),
                       delivery.errorReason.value_or(QString()),
                       detail};
}

QVariant DeliveryRowsModel::data(const QModelIndex &index, int role) const {
    // An index kept from before a reset may point past a list that has since become shorter; such
    // a row yields an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const DeliveryRow &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole: return row.title;
    case StatusRole: return row.status;
    case ToneRole: return row.tone;
    case SubtitleRole: return row.subtitle;
    case ErrorRole: return row.error;
    case DetailRole: return row.detail;
    default: return {};
    }
}

// These names are how QML delegates refer to the roles; a role left out here could not be reached
// by name.
QHash<int, QByteArray> DeliveryRowsModel::roleNames() const {
    return {{TitleRole, "title"},       {StatusRole, "status"}, {ToneRole, "tone"},
            {SubtitleRole, "subtitle"}, {ErrorRole, "error"},   {DetailRole, "detail"}};
}

void DeliveryRowsModel::setRows(QList<DeliveryRow> rows) {
    // The swap has to happen between the begin and end calls, so that attached views drop their
    // old indexes and read the new rows. The list is taken by value and moved in, which avoids a
    // second copy.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

} // namespace vintorra
