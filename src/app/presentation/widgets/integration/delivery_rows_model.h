#pragma once

#include <QAbstractListModel>

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

struct OutgoingWebhookDelivery;
struct WebhookDeliveryLog;

// One row of a delivery log as its tile shows it, with what the detail sheet shows.
struct DeliveryRow {
    QString title;      // "HTTP 204" for an incoming post, the event type for an outgoing delivery
    QString status;     // the outgoing status word; empty for an incoming post
    QString tone;       // "success", "warning" or "danger"
    QString subtitle;   // time, status, duration, attempts
    QString error;      // empty when none
    QVariantMap detail;

    static DeliveryRow ofIncoming(const WebhookDeliveryLog &log);
    static DeliveryRow ofOutgoing(const OutgoingWebhookDelivery &delivery);
    bool operator==(const DeliveryRow &other) const = default;
};

// The rows of one delivery log list, in the service's order.
class DeliveryRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by a delivery log model")
public:
    enum Role { TitleRole = Qt::UserRole + 1, StatusRole, ToneRole, SubtitleRole, ErrorRole, DetailRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const QList<DeliveryRow> &rows() const { return m_rows; }
    // A log is read whole each time and its rows have no identity of their own: the new rows take
    // the place of the old ones in one reset.
    void setRows(QList<DeliveryRow> rows);

private:
    QList<DeliveryRow> m_rows;
};

} // namespace vintorra
