#pragma once

#include "domain/entities/integration/bot_account.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class IntegrationBotsProvider;

// One bot of a space as its page shows it: always the holder's freshest copy (the one it was
// opened with when the bot is no longer listed), its delivery settings in words, and the actions
// invite, new token and delete, each with its own running flag. Failures reach the view as the
// mapped error text; a new token goes to the view once, for the reveal page.
class BotDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(QString botId READ botId WRITE setBotId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(QString messageCount READ messageCount NOTIFY changed)
    Q_PROPERTY(QString deliveryLabel READ deliveryLabel NOTIFY changed)
    Q_PROPERTY(bool showsEvents READ showsEvents NOTIFY changed)
    Q_PROPERTY(QString eventsText READ eventsText NOTIFY changed)
    Q_PROPERTY(QString channelsText READ channelsText NOTIFY changed)
    Q_PROPERTY(bool showsWebhook READ showsWebhook NOTIFY changed)
    Q_PROPERTY(QString webhookTitle READ webhookTitle NOTIFY changed)
    Q_PROPERTY(QString webhookSubtitle READ webhookSubtitle NOTIFY changed)
    Q_PROPERTY(bool canCopyWebhook READ canCopyWebhook NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString createdText READ createdText NOTIFY changed)
    Q_PROPERTY(bool deleting READ deleting NOTIFY changed)
    Q_PROPERTY(bool regenerating READ regenerating NOTIFY changed)
    Q_PROPERTY(bool inviting READ inviting NOTIFY changed)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY changed)

public:
    explicit BotDetailModel(QObject *parent = nullptr);
    BotDetailModel(IntegrationBotsProvider *bots, ConversationsProvider *conversations, QObject *parent = nullptr);

    const QString &botId() const { return m_botId; }
    void setBotId(const QString &botId);
    BotAccount bot() const;
    QString title() const { return bot().resolvedDisplayName(); }
    QString handle() const { return QStringLiteral("@") + bot().name; }
    QString avatarUrl() const { return bot().avatarUrl.value_or(QString()); }
    bool isActive() const { return bot().isActive; }
    QString messageCount() const { return QString::number(bot().messageCount); }
    QString deliveryLabel() const;
    bool showsEvents() const { return bot().eventDeliveryMode != BotEventDeliveryMode::none; }
    QString eventsText() const;
    QString channelsText() const;
    bool showsWebhook() const { return bot().eventDeliveryMode == BotEventDeliveryMode::webhook; }
    QString webhookTitle() const;
    QString webhookSubtitle() const;
    bool canCopyWebhook() const { return showsWebhook() && !bot().webhookUrl.value_or(QString()).isEmpty(); }
    QString description() const { return bot().description; }
    QString createdText() const;
    bool deleting() const { return m_deleting; }
    bool regenerating() const { return m_regenerating; }
    bool inviting() const { return m_inviting; }
    QString deleteQuestion() const;

    // The space's conversations a bot can be invited to: [{id, name}].
    Q_INVOKABLE QVariantList inviteCandidates() const;
    Q_INVOKABLE void invite(const QString &conversationId, const QString &conversationName);
    Q_INVOKABLE void regenerateToken();
    Q_INVOKABLE void deleteBot();
    Q_INVOKABLE void copyWebhookUrl();

Q_SIGNALS:
    void changed();
    // A message for the snack bar; `failure` paints it red, else green.
    void notice(const QString &text, bool failure);
    void tokenIssued(const QString &botName, const QString &token);
    void deleted();

private:
    QCoro::Task<> inviteNow(QString conversationId, QString conversationName);
    QCoro::Task<> regenerateNow();
    QCoro::Task<> deleteNow();
    QString failureText(const QString &fallback) const;

    QPointer<IntegrationBotsProvider> m_bots;
    QPointer<ConversationsProvider> m_conversations;
    QString m_spaceId;
    QString m_botId;
    std::optional<BotAccount> m_openedWith;
    bool m_deleting = false;
    bool m_regenerating = false;
    bool m_inviting = false;
};

} // namespace vintorra
