#pragma once

#include "domain/entities/integration/bot_account.h"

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

// The field checks of the bot form, shown under their fields.
namespace botform {
QString nameError(const QString &name);
QString avatarUrlError(const QString &url);
QString webhookUrlError(BotEventDeliveryMode mode, const QString &url);
// A type's chip was tapped: removed when selected, else appended; types without a chip stay.
QList<OutgoingWebhookEventType> toggled(QList<OutgoingWebhookEventType> selected, OutgoingWebhookEventType type);
} // namespace botform

// The bot form: create when no bot is given, else edit that bot. It keeps what the user typed,
// decides which delivery settings an update sends (only those that changed), checks the fields, and
// runs the change through the bots holder. After a create it hands the one-time token to the view
// (which replaces the form with the reveal page) and forgets it.
class BotFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    // The bot to edit; empty for a new bot. Read from the bots holder when set.
    Q_PROPERTY(QString botId READ botId WRITE setBotId NOTIFY changed)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString displayName MEMBER m_displayName NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString avatarUrl MEMBER m_avatarUrl NOTIFY changed)
    Q_PROPERTY(QString webhookUrl MEMBER m_webhookUrl NOTIFY changed)
    // 0 poll, 1 webhook, 2 none: the segments' order.
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(QVariantList eventTypeOptions READ eventTypeOptions CONSTANT)
    Q_PROPERTY(QVariantList selectedEventTypes READ selectedEventTypes NOTIFY changed)
    Q_PROPERTY(QStringList channelIds READ channelIds NOTIFY changed)
    Q_PROPERTY(QString modeExplanation READ modeExplanation NOTIFY changed)
    Q_PROPERTY(bool showsWebhookUrl READ showsWebhookUrl NOTIFY changed)
    Q_PROPERTY(bool showsEvents READ showsEvents NOTIFY changed)
    Q_PROPERTY(bool requiresEventTypeSelection READ requiresEventTypeSelection NOTIFY changed)
    Q_PROPERTY(bool preservesExistingEventTypes READ preservesExistingEventTypes NOTIFY changed)
    Q_PROPERTY(QString channelsLine READ channelsLine NOTIFY changed)
    Q_PROPERTY(QString channelPickerText READ channelPickerText NOTIFY changed)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString avatarUrlError READ avatarUrlError NOTIFY changed)
    Q_PROPERTY(QString webhookUrlError READ webhookUrlError NOTIFY changed)
    // The space's text channels for the channel sheet: [{id, name, isPublic}], sorted by name.
    Q_PROPERTY(QVariantList textChannels READ textChannels NOTIFY changed)

public:
    explicit BotFormModel(QObject *parent = nullptr);
    // For tests: the holders to use instead of the registry's.
    BotFormModel(IntegrationBotsProvider *bots, ConversationsProvider *conversations, QObject *parent = nullptr);

    const QString &spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    const QString &botId() const { return m_botId; }
    void setBotId(const QString &botId);
    bool isEditMode() const { return m_original.has_value(); }
    int modeIndex() const;
    BotEventDeliveryMode mode() const { return m_mode; }
    static QVariantList eventTypeOptions();
    QVariantList selectedEventTypes() const;
    const QList<OutgoingWebhookEventType> &eventTypes() const { return m_eventTypes; }
    const QStringList &channelIds() const { return m_channelIds; }
    QString modeExplanation() const;
    bool showsWebhookUrl() const { return m_mode == BotEventDeliveryMode::webhook; }
    bool showsEvents() const { return m_mode != BotEventDeliveryMode::none; }
    bool requiresEventTypeSelection() const;
    bool preservesExistingEventTypes() const;
    QString channelsLine() const;
    QString channelPickerText() const;
    bool isSubmitting() const { return m_submitting; }
    const QString &formError() const { return m_formError; }
    bool canSubmit() const { return !m_submitting && !requiresEventTypeSelection(); }
    QString nameError() const { return botform::nameError(m_name); }
    QString avatarUrlError() const { return botform::avatarUrlError(m_avatarUrl); }
    QString webhookUrlError() const { return botform::webhookUrlError(m_mode, m_webhookUrl); }
    QVariantList textChannels() const;

    Q_INVOKABLE void setModeIndex(int index);
    Q_INVOKABLE void toggleEventType(int type);
    Q_INVOKABLE bool isEventTypeSelected(int type) const;
    Q_INVOKABLE void setChannelIds(const QStringList &ids);
    Q_INVOKABLE void submit();

    // What an update of the edited bot sends, from the state of the form.
    BotChanges changes() const;
    BotDraft draft() const;

Q_SIGNALS:
    void changed();
    // A create went through: the one-time values for the reveal page.
    void created(const QString &botName, const QString &token, const QString &signingSecret, const QString &deliveryMode);
    void updated();

private:
    QCoro::Task<> submitNow();
    bool deliveryModeChanged() const;
    bool eventTypesChanged() const;
    bool channelIdsChanged() const;
    bool webhookUrlChanged() const;
    bool canDefaultEventTypesAfterModeChange() const;

    QPointer<IntegrationBotsProvider> m_bots;
    QPointer<ConversationsProvider> m_conversations;
    QString m_spaceId;
    QString m_botId;
    std::optional<BotAccount> m_original;
    QString m_name;
    QString m_displayName;
    QString m_description;
    QString m_avatarUrl;
    QString m_webhookUrl;
    BotEventDeliveryMode m_mode = BotEventDeliveryMode::poll;
    QList<OutgoingWebhookEventType> m_eventTypes{OutgoingWebhookEventType::messageCreated};
    QStringList m_channelIds;
    bool m_submitting = false;
    QString m_formError;
};

} // namespace vintorra
