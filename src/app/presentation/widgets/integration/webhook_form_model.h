#pragma once

#include "domain/entities/integration/webhook.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class IntegrationWebhooksProvider;

namespace webhookform {
// The ten icons a webhook may take; two carry the variation selector and are sent as listed.
QStringList presetEmojis();
// The space's text channels, by name in plain character-code order: [{id, name, isPublic}].
QVariantList textChannels(const ConversationsProvider *conversations, const QString &spaceId);
} // namespace webhookform

// The incoming webhook form: create when no webhook is given, else edit that webhook. It keeps
// what the user typed and chose, and runs the change through the webhooks holder. After a create
// it hands the one-time address and secret to the view (which replaces the form with the reveal
// page) and keeps neither.
class WebhookFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    // The webhook to edit; empty for a new one. Read from the holder when set.
    Q_PROPERTY(QString webhookId READ webhookId WRITE setWebhookId NOTIFY changed)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString iconUrl MEMBER m_iconUrl NOTIFY changed)
    Q_PROPERTY(bool requireSignature MEMBER m_requireSignature NOTIFY changed)
    Q_PROPERTY(QString channelId READ channelId NOTIFY changed)
    Q_PROPERTY(QString channelName READ channelName NOTIFY changed)
    Q_PROPERTY(QString emoji READ emoji NOTIFY changed)
    Q_PROPERTY(QStringList presetEmojis READ presetEmojis CONSTANT)
    Q_PROPERTY(QVariantList textChannels READ textChannels NOTIFY changed)
    Q_PROPERTY(QString signatureHint READ signatureHint NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)

public:
    explicit WebhookFormModel(QObject *parent = nullptr);
    // For tests: the holders to use instead of the registry's.
    WebhookFormModel(IntegrationWebhooksProvider *webhooks, ConversationsProvider *conversations, QObject *parent = nullptr);

    const QString &spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    const QString &webhookId() const { return m_webhookId; }
    void setWebhookId(const QString &webhookId);
    bool isEditMode() const { return m_original.has_value(); }
    const QString &channelId() const { return m_channelId; }
    QString channelName() const;
    QString emoji() const { return m_emoji.value_or(QString()); }
    static QStringList presetEmojis() { return webhookform::presetEmojis(); }
    QVariantList textChannels() const;
    QString signatureHint() const;
    QString nameError() const;
    bool isSubmitting() const { return m_submitting; }
    const QString &formError() const { return m_formError; }
    bool canSubmit() const { return !m_name.trimmed().isEmpty() && !m_channelId.isEmpty() && !m_submitting; }

    // Tapping the chosen emoji clears the choice; another one is chosen.
    Q_INVOKABLE void tapEmoji(const QString &emoji);
    Q_INVOKABLE void chooseChannel(const QString &id, const QString &name);
    Q_INVOKABLE void submit();

    WebhookDraft draft() const;
    // What an update sends. A description emptied is sent empty; an icon address or emoji that the
    // webhook had and the user cleared is sent as empty text, which clears it on the service.
    WebhookChanges changes() const;

Q_SIGNALS:
    void changed();
    // A create went through: the one-time values for the reveal page.
    void created(const QString &webhookName, const QString &webhookUrl, const QString &signingSecret, const QString &webhookId,
                 const QString &channelName, bool requireSignature);
    void updated();

private:
    QCoro::Task<> submitNow();

    QPointer<IntegrationWebhooksProvider> m_webhooks;
    QPointer<ConversationsProvider> m_conversations;
    QString m_spaceId;
    QString m_webhookId;
    std::optional<Webhook> m_original;
    QString m_name;
    QString m_description;
    QString m_iconUrl;
    QString m_channelId;
    std::optional<QString> m_chosenChannelName;
    std::optional<QString> m_emoji;
    bool m_requireSignature = true;
    bool m_submitting = false;
    QString m_formError;
};

} // namespace vintorra
