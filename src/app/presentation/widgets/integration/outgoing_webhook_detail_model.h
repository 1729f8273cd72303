#pragma once

#include "domain/entities/integration/outgoing_webhook.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class IntegrationOutgoingWebhooksProvider;

// One outgoing webhook on its detail page: always the holder's entry with its id, so an action's
// answer or a server event shows at once. Opening refreshes the entry from the service.
class OutgoingWebhookDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(QString webhookId READ webhookId WRITE setWebhookId NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString healthText READ healthText NOTIFY changed)
    Q_PROPERTY(QString healthTone READ healthTone NOTIFY changed)
    Q_PROPERTY(QStringList eventLabels READ eventLabels NOTIFY changed)
    Q_PROPERTY(QString triggerSummary READ triggerSummary NOTIFY changed)
    // Names of the chosen channels ("канал" and an id's start for one not known); empty: all.
    Q_PROPERTY(QStringList channelNames READ channelNames NOTIFY changed)
    Q_PROPERTY(QString contextLine READ contextLine NOTIFY changed)
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(bool autoDisabled READ autoDisabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool rotating READ rotating NOTIFY changed)
    Q_PROPERTY(bool deleting READ deleting NOTIFY changed)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY changed)

public:
    explicit OutgoingWebhookDetailModel(QObject *parent = nullptr);
    // For tests: the holders to use instead of the registry's.
    OutgoingWebhookDetailModel(IntegrationOutgoingWebhooksProvider *webhooks, ConversationsProvider *conversations,
                               QObject *parent = nullptr);

    const QString &webhookId() const { return m_webhookId; }
    void setWebhookId(const QString &webhookId);
    std::optional<OutgoingWebhook> webhook() const;
    bool found() const { return webhook().has_value(); }
    QString name() const;
    QString description() const;
    QString url() const;
    QString healthText() const;
    QString healthTone() const;
    QStringList eventLabels() const;
    QString triggerSummary() const;
    QStringList channelNames() const;
    QString contextLine() const;
    bool isActive() const;
    bool autoDisabled() const;
    bool busy() const;
    bool testing() const;
    bool rotating() const { return m_rotating; }
    bool deleting() const { return m_deleting; }
    QString deleteQuestion() const;

    // The page opened: the entry is fetched afresh.
    Q_INVOKABLE void open();
    Q_INVOKABLE void copyUrl() const;
    Q_INVOKABLE void toggleActive();
    Q_INVOKABLE void test();
    // Asked for only after the user confirmed: the current secret stops working at once.
    Q_INVOKABLE void rotateSecret();
    // The reveal page of a rotation was closed.
    Q_INVOKABLE void rotationShown();
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void changed();
    void notice(const QString &text, bool succeeded);
    void rotated(const QString &webhookName, const QString &signingSecret);
    void deleted();

private:
    QCoro::Task<> toggleNow();
    QCoro::Task<> testNow();
    QCoro::Task<> rotateNow();
    QCoro::Task<> removeNow();
    QString errorOr(const QString &fallback) const;

    QPointer<IntegrationOutgoingWebhooksProvider> m_webhooks;
    QPointer<ConversationsProvider> m_conversations;
    QString m_spaceId;
    QString m_webhookId;
    bool m_rotating = false;
    bool m_deleting = false;
};

} // namespace vintorra
