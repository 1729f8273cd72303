#pragma once

#include "presentation/widgets/integration/delivery_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class IntegrationOutgoingWebhooksProvider;

// The latest deliveries of one outgoing webhook under one filter ("all", "success", "failed").
// Every load is tagged with the filter it asks for: only the answer of the latest load is shown
// (an older one that ends later is dropped), and the loading flag stays until that latest load ends.
class OutgoingDeliveryLogsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString webhookId MEMBER m_webhookId NOTIFY changed)
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)

public:
    explicit OutgoingDeliveryLogsModel(QObject *parent = nullptr);
    // For tests: the holder to use instead of the registry's.
    explicit OutgoingDeliveryLogsModel(IntegrationOutgoingWebhooksProvider *webhooks, QObject *parent = nullptr);

    int filterIndex() const { return m_filterIndex; }
    // Another filter shows its deliveries (a load starts); the same one changes nothing.
    void setFilterIndex(int index);
    bool loading() const { return m_loading; }
    const QString &error() const { return m_error; }
    DeliveryRowsModel *rows() const { return m_rows; }
    QAbstractListModel *rowsModel() const { return m_rows; }

    Q_INVOKABLE void load();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadNow(quint64 generation, QString filter);

    QPointer<IntegrationOutgoingWebhooksProvider> m_webhooks;
    QString m_webhookId;
    QString m_spaceId;
    int m_filterIndex = 0;
    bool m_loading = false;
    QString m_error;
    quint64 m_generation = 0;
    DeliveryRowsModel *m_rows = nullptr;
};

} // namespace vintorra
