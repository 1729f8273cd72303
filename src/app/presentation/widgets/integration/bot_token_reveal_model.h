#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// The one-time reveal of a bot's token (after a create or a regeneration) and, for a webhook bot
// just created, its signing secret. The values live only here and in the page; both stay masked
// until asked for and again while the application is not in the foreground; the page is left only
// after the user confirmed that they were saved. A token that did not come is shown as missing,
// not as a secret to copy and confirm.
class BotTokenRevealModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString botName MEMBER m_botName NOTIFY changed)
    Q_PROPERTY(QString token MEMBER m_token NOTIFY changed)
    Q_PROPERTY(QString signingSecret MEMBER m_secret NOTIFY changed)
    // "webhook", "poll", "none", or empty after a regeneration.
    Q_PROPERTY(QString deliveryMode MEMBER m_deliveryMode NOTIFY changed)
    Q_PROPERTY(bool regeneration MEMBER m_regeneration NOTIFY changed)
    Q_PROPERTY(bool tokenVisible READ tokenVisible NOTIFY changed)
    Q_PROPERTY(bool secretVisible READ secretVisible NOTIFY changed)
    Q_PROPERTY(bool tokenCopied READ tokenCopied NOTIFY changed)
    Q_PROPERTY(bool secretCopied READ secretCopied NOTIFY changed)
    Q_PROPERTY(bool confirmed READ confirmed WRITE setConfirmed NOTIFY changed)
    Q_PROPERTY(bool inBackground READ inBackground NOTIFY changed)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY changed)
    Q_PROPERTY(bool hasWebhookSecret READ hasWebhookSecret NOTIFY changed)
    Q_PROPERTY(bool showsMissingSecretHint READ showsMissingSecretHint NOTIFY changed)
    Q_PROPERTY(QString shownToken READ shownToken NOTIFY changed)
    Q_PROPERTY(QString shownSecret READ shownSecret NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(QString leaveTitle READ leaveTitle NOTIFY changed)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY changed)
    Q_PROPERTY(bool canFinish READ canFinish NOTIFY changed)

public:
    static constexpr qsizetype kMaskLength = 32;

    explicit BotTokenRevealModel(QObject *parent = nullptr);

    bool tokenVisible() const { return m_tokenVisible && !m_inBackground; }
    bool secretVisible() const { return m_secretVisible && !m_inBackground; }
    bool tokenCopied() const { return m_tokenCopied; }
    bool secretCopied() const { return m_secretCopied; }
    bool confirmed() const { return m_confirmed; }
    void setConfirmed(bool confirmed);
    bool inBackground() const { return m_inBackground; }
    bool hasToken() const { return !m_token.isEmpty(); }
    bool hasWebhookSecret() const { return !m_secret.trimmed().isEmpty(); }
    bool showsMissingSecretHint() const;
    QString shownToken() const;
    QString shownSecret() const;
    QString title() const;
    QString headline() const;
    QString bannerText() const;
    QString confirmText() const;
    QString leaveTitle() const;
    QString leaveText() const;
    // "Готово" is enabled once saved is confirmed; with no token there is nothing to save.
    bool canFinish() const { return m_confirmed || !hasToken(); }

    Q_INVOKABLE void toggleTokenVisible();
    Q_INVOKABLE void toggleSecretVisible();
    // The real value goes to the clipboard, also while it is masked.
    Q_INVOKABLE void copyToken();
    Q_INVOKABLE void copySecret();
    // Whether a request to leave may go through without asking.
    Q_INVOKABLE bool mayLeaveWithoutAsking() const { return canFinish(); }
    // The application left or came back to the foreground.
    void setApplicationActive(bool active);

Q_SIGNALS:
    void changed();
    void copiedMessage(const QString &text);

private:
    QString m_botName;
    QString m_token;
    QString m_secret;
    QString m_deliveryMode;
    bool m_regeneration = false;
    bool m_tokenVisible = false;
    bool m_secretVisible = false;
    bool m_tokenCopied = false;
    bool m_secretCopied = false;
    bool m_confirmed = false;
    bool m_inBackground = false;
};

} // namespace vintorra
