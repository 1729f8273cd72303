#pragma once

#include "domain/entities/integration/webhook.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class IntegrationWebhooksProvider;

// One incoming webhook on its detail page. It shows a working copy: the switches change it at
// once and restore it when the holder refuses or fails; a refresh takes the holder's copy again
// (after an enabling or disabling, a test, a rotation and the return from the form).
class WebhookDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(QString webhookId READ webhookId WRITE setWebhookId NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(bool autoDisabled READ autoDisabled NOTIFY changed)
    Q_PROPERTY(int consecutiveFailures READ consecutiveFailures NOTIFY changed)
    Q_PROPERTY(bool pushOn READ pushOn NOTIFY changed)
    Q_PROPERTY(bool requireSignature READ requireSignature NOTIFY changed)
    Q_PROPERTY(QString lastDelivery READ lastDelivery NOTIFY changed)
    Q_PROPERTY(QString created READ created NOTIFY changed)
    Q_PROPERTY(QString tokenPrefix READ tokenPrefix NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)

public:
    explicit WebhookDetailModel(QObject *parent = nullptr);
    // For tests: the holder to use instead of the registry's.
    explicit WebhookDetailModel(IntegrationWebhooksProvider *webhooks, QObject *parent = nullptr);

    const QString &webhookId() const { return m_webhookId; }
    void setWebhookId(const QString &webhookId);
    bool found() const { return m_webhook.has_value(); }
    QString name() const { return m_webhook ? m_webhook->name : QString(); }
    QString description() const { return m_webhook ? m_webhook->description : QString(); }
    bool isActive() const { return m_webhook && m_webhook->isActive; }
    bool autoDisabled() const { return m_webhook && m_webhook->isAutoDisabled(); }
    int consecutiveFailures() const { return m_webhook ? static_cast<int>(m_webhook->consecutiveFailures) : 0; }
    bool pushOn() const { return !m_webhook || m_webhook->defaultPush.value_or(true); }
    bool requireSignature() const { return !m_webhook || m_webhook->requireSignature; }
    QString lastDelivery() const;
    QString created() const;
    QString tokenPrefix() const { return m_webhook ? m_webhook->tokenPrefix.value_or(QString()) : QString(); }
    bool testing() const { return m_testing; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void setPush(bool on);
    Q_INVOKABLE void test();
    Q_INVOKABLE void rotateToken();
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void changed();
    // A failure or a success for the snack bar.
    void notice(const QString &text, bool succeeded);
    // The token was replaced: the one-time values for the reveal page.
    void rotated(const QString &webhookName, const QString &webhookUrl, const QString &signingSecret, bool requireSignature);
    void deleted();

private:
    QCoro::Task<> setActiveNow(bool active);
    QCoro::Task<> setPushNow(bool on);
    QCoro::Task<> testNow();
    QCoro::Task<> rotateNow();
    QCoro::Task<> removeNow();
    QString errorOr(const QString &fallback) const;

    QPointer<IntegrationWebhooksProvider> m_webhooks;
    QString m_spaceId;
    QString m_webhookId;
    std::optional<Webhook> m_webhook;
    bool m_testing = false;
};

} // namespace vintorra
