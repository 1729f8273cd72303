#pragma once

#include "presentation/widgets/integration/delivery_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

#include <qcoro/qcorotask.h>

namespace vintorra {

class IntegrationWebhooksProvider;

// The delivery history of one incoming webhook in three tabs ("all", "success", "failed"). Each
// tab loads its filter once, when it first becomes current — however it became current — and
// keeps its own rows, error and loading flag; an answer lands in the tab of the filter it was asked
// for. A tab with a load running starts no second one.
class WebhookDeliveryLogsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString webhookId MEMBER m_webhookId NOTIFY changed)
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY changed)
    // Per tab, in tab order.
    Q_PROPERTY(QVariantList loadingFlags READ loadingFlags NOTIFY changed)
    Q_PROPERTY(QVariantList listFlags READ listFlags NOTIFY changed)
    Q_PROPERTY(QStringList errors READ errors NOTIFY changed)

public:
    static constexpr int kFilterCount = 3;

    explicit WebhookDeliveryLogsModel(QObject *parent = nullptr);
    // For tests: the holder to use instead of the registry's.
    explicit WebhookDeliveryLogsModel(IntegrationWebhooksProvider *webhooks, QObject *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    static QString filterOf(int index);
    QVariantList loadingFlags() const;
    QVariantList listFlags() const;
    QStringList errors() const;

    Q_INVOKABLE DeliveryRowsModel *rows(int index) const;
    Q_INVOKABLE bool isLoading(int index) const;
    Q_INVOKABLE bool hasList(int index) const;
    Q_INVOKABLE QString error(int index) const;
    // Loads the tab's filter unless a load of it runs.
    Q_INVOKABLE void load(int index);

Q_SIGNALS:
    void changed();

private:
    struct Tab {
        DeliveryRowsModel *rows = nullptr;
        bool loading = false;
        bool loaded = false;
        QString error;
    };
    QCoro::Task<> loadNow(int index);
    bool valid(int index) const { return index >= 0 && index < kFilterCount; }

    QPointer<IntegrationWebhooksProvider> m_webhooks;
    QString m_webhookId;
    QString m_spaceId;
    int m_current = -1;
    std::array<Tab, kFilterCount> m_tabs;
};

} // namespace vintorra
