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
class IntegrationBotsProvider;
class IntegrationOutgoingWebhooksProvider;

namespace outgoingform {
// Field checks shown under their fields (empty when the value passes).
QString nameError(const QString &name);
QString descriptionError(const QString &description);
QString urlError(const QString &url);
// Adding a typed keyword: the error that refuses it, or empty when `keywords` takes it.
QString keywordRefusal(const QStringList &keywords, const QString &typed);
// The size the slider starts at: the stored one inside 1 … 50, else 10.
int sliderStart(qint64 storedSize);
} // namespace outgoingform

// The outgoing webhook form: create when no webhook is given, else edit that webhook. It holds the
// fields, the events, the trigger and its editor's keyword input, the channels and the context,
// and runs the change through the outgoing webhooks holder. The trigger that is sent is the form's
// only while a chosen event takes one; otherwise all messages.
class OutgoingWebhookFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    Q_PROPERTY(QString webhookId READ webhookId WRITE setWebhookId NOTIFY changed)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString url MEMBER m_url NOTIFY changed)
    Q_PROPERTY(bool active MEMBER m_active NOTIFY changed)
    Q_PROPERTY(bool includeContext MEMBER m_includeContext NOTIFY changed)
    Q_PROPERTY(int contextSize MEMBER m_contextSize NOTIFY changed)
    Q_PROPERTY(QVariantList eventTypeOptions READ eventTypeOptions CONSTANT)
    Q_PROPERTY(QVariantList selectedEventTypes READ selectedEventTypes NOTIFY changed)
    Q_PROPERTY(bool supportsTrigger READ supportsTrigger NOTIFY changed)
    // 0 all, 1 mention, 2 keywords: the segments' order.
    Q_PROPERTY(int triggerIndex READ triggerIndex NOTIFY changed)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY changed)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY changed)
    Q_PROPERTY(QString mentionBotId READ mentionBotId NOTIFY changed)
    Q_PROPERTY(QString keywordError READ keywordError NOTIFY changed)
    // The space's bots for the mention picker: [{id, name}].
    Q_PROPERTY(QVariantList bots READ bots NOTIFY changed)
    Q_PROPERTY(QStringList channelIds READ channelIds NOTIFY changed)
    Q_PROPERTY(QString channelsLine READ channelsLine NOTIFY changed)
    Q_PROPERTY(QString channelPickerText READ channelPickerText NOTIFY changed)
    Q_PROPERTY(QVariantList textChannels READ textChannels NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY changed)
    Q_PROPERTY(QString urlError READ urlError NOTIFY changed)
    Q_PROPERTY(bool noEventsSelected READ noEventsSelected NOTIFY changed)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)

public:
    explicit OutgoingWebhookFormModel(QObject *parent = nullptr);
    // For tests: the holders to use instead of the registry's.
    OutgoingWebhookFormModel(IntegrationOutgoingWebhooksProvider *webhooks, IntegrationBotsProvider *bots,
                             ConversationsProvider *conversations, QObject *parent = nullptr);

    const QString &spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    const QString &webhookId() const { return m_webhookId; }
    void setWebhookId(const QString &webhookId);
    bool isEditMode() const { return m_original.has_value(); }
    static QVariantList eventTypeOptions();
    const QList<OutgoingWebhookEventType> &eventTypes() const { return m_eventTypes; }
    QVariantList selectedEventTypes() const;
    bool supportsTrigger() const;
    int triggerIndex() const { return static_cast<int>(m_trigger); }
    QStringList keywords() const;
    bool caseSensitive() const;
    void setCaseSensitive(bool caseSensitive);
    QString mentionBotId() const;
    const QString &keywordError() const { return m_keywordError; }
    QVariantList bots() const;
    const QStringList &channelIds() const { return m_channelIds; }
    QString channelsLine() const;
    QString channelPickerText() const;
    QVariantList textChannels() const;
    QString nameError() const { return outgoingform::nameError(m_name); }
    QString descriptionError() const { return outgoingform::descriptionError(m_description); }
    QString urlError() const { return outgoingform::urlError(m_url); }
    bool noEventsSelected() const { return m_eventTypes.isEmpty(); }
    bool isSubmitting() const { return m_submitting; }
    const QString &formError() const { return m_formError; }
    bool canSubmit() const { return !m_submitting && !m_eventTypes.isEmpty(); }
    int contextSize() const { return m_contextSize; }

    Q_INVOKABLE void toggleEventType(int type);
    Q_INVOKABLE bool isEventTypeSelected(int type) const;
    // A segment was picked: the mode changes, and the config becomes the mode's empty one unless it
    // already belongs to that mode.
    Q_INVOKABLE void setTriggerIndex(int index);
    // Adds the typed keyword; false (and `keywordError` says why) when refused.
    Q_INVOKABLE bool addKeyword(const QString &typed);
    Q_INVOKABLE void removeKeyword(const QString &keyword);
    Q_INVOKABLE void clearKeywordError();
    Q_INVOKABLE void setMentionBotId(const QString &botId);
    Q_INVOKABLE void setChannelIds(const QStringList &ids);
    Q_INVOKABLE void submit();

    // What the form sends.
    OutgoingWebhookDraft draft() const;
    OutgoingWebhookChanges changes() const;

Q_SIGNALS:
    void changed();
    // A create went through: the one-time signing secret for the reveal page.
    void created(const QString &webhookName, const QString &signingSecret);
    void updated();

private:
    QCoro::Task<> submitNow();
    std::pair<TriggerMode, TriggerConfig> sentTrigger() const;

    QPointer<IntegrationOutgoingWebhooksProvider> m_webhooks;
    QPointer<IntegrationBotsProvider> m_bots;
    QPointer<ConversationsProvider> m_conversations;
    QString m_spaceId;
    QString m_webhookId;
    std::optional<OutgoingWebhook> m_original;
    QString m_name;
    QString m_description;
    QString m_url;
    bool m_active = true;
    QList<OutgoingWebhookEventType> m_eventTypes{OutgoingWebhookEventType::messageCreated};
    QStringList m_channelIds;
    TriggerMode m_trigger = TriggerMode::all;
    TriggerConfig m_triggerConfig = TriggerConfigAll{};
    bool m_includeContext = false;
    int m_contextSize = 10;
    QString m_keywordError;
    bool m_submitting = false;
    QString m_formError;
};

} // namespace vintorra
