#pragma once

#include "presentation/utils/keyed_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class Clock;
class IntegrationWebhooksProvider;
struct Webhook;

// One incoming webhook card as the list shows it.
struct WebhookRow {
    QString id;
    QString name;
    QString iconEmoji;
    bool requireSignature = true;
    bool autoDisabled = false;
    QString statusText;
    QString statusTone;
    QString secondLine;  // the warning of an automatic disabling, else the subtitle

    static WebhookRow of(const Webhook &webhook, const QDateTime &now);
    const QString &key() const { return id; }
    bool operator==(const WebhookRow &other) const = default;
};

// The incoming webhooks of the holder's space, those that need attention first, row by row. The
// relative times are those of the latest change of the holder's list.
class WebhookListModel : public KeyedListModel<WebhookRow> {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { WebhookIdRole = Qt::UserRole + 1, NameRole, IconEmojiRole, RequireSignatureRole, AutoDisabledRole,
                StatusTextRole, StatusToneRole, SecondLineRole };
    Q_ENUM(Role)

    explicit WebhookListModel(QObject *parent = nullptr);
    // For tests: the holder and clock to use instead of the registry's.
    WebhookListModel(IntegrationWebhooksProvider *holder, Clock *clock, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refresh();

    QPointer<IntegrationWebhooksProvider> m_holder;
    Clock *m_clock = nullptr;
};

} // namespace vintorra
