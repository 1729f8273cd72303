#pragma once

#include "presentation/utils/keyed_list_model.h"

#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class Clock;
class IntegrationOutgoingWebhooksProvider;
struct OutgoingWebhook;

// One outgoing webhook card as the list shows it.
struct OutgoingWebhookRow {
    QString id;
    QString name;
    QString host;
    QStringList eventChips;  // empty: the webhook has no events
    bool autoDisabled = false;
    QString statusText;
    QString statusTone;
    QString secondLine;  // the warning of an automatic disabling, else the subtitle

    static OutgoingWebhookRow of(const OutgoingWebhook &webhook, const QDateTime &now);
    const QString &key() const { return id; }
    bool operator==(const OutgoingWebhookRow &other) const = default;
};

// The outgoing webhooks of the holder's space, those that need attention first, row by row. The
// relative times are those of the latest change of the holder's list.
class OutgoingWebhookListModel : public KeyedListModel<OutgoingWebhookRow> {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { WebhookIdRole = Qt::UserRole + 1, NameRole, HostRole, EventChipsRole, AutoDisabledRole,
                StatusTextRole, StatusToneRole, SecondLineRole };
    Q_ENUM(Role)

    explicit OutgoingWebhookListModel(QObject *parent = nullptr);
    // For tests: the holder and clock to use instead of the registry's.
    OutgoingWebhookListModel(IntegrationOutgoingWebhooksProvider *holder, Clock *clock, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refresh();

    QPointer<IntegrationOutgoingWebhooksProvider> m_holder;
    Clock *m_clock = nullptr;
};

} // namespace vintorra
