#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class IntegrationWebhooksProvider;

// The one-time reveal of a webhook's credentials after a create or a rotation: for an incoming
// webhook its posting address (which carries the token) and signing secret, for an outgoing one its
// signing secret. Both values stay masked until asked for, and again while the application is not
// in the foreground; copying copies the real value; the page is left only after the user ticked
// that they were saved, or confirmed leaving without. An incoming webhook can be tested from here.
class WebhookSecretRevealModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool outgoing MEMBER m_outgoing NOTIFY changed)
    Q_PROPERTY(QString webhookName MEMBER m_webhookName NOTIFY changed)
    Q_PROPERTY(QString webhookUrl MEMBER m_webhookUrl NOTIFY changed)
    Q_PROPERTY(QString signingSecret MEMBER m_secret NOTIFY changed)
    Q_PROPERTY(QString webhookId MEMBER m_webhookId NOTIFY changed)
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(QString channelName MEMBER m_channelName NOTIFY changed)
    Q_PROPERTY(bool rotation MEMBER m_rotation NOTIFY changed)
    Q_PROPERTY(bool requireSignature MEMBER m_requireSignature NOTIFY changed)
    Q_PROPERTY(bool urlVisible READ urlVisible NOTIFY changed)
    Q_PROPERTY(bool secretVisible READ secretVisible NOTIFY changed)
    Q_PROPERTY(bool urlCopied READ urlCopied NOTIFY changed)
    Q_PROPERTY(bool secretCopied READ secretCopied NOTIFY changed)
    Q_PROPERTY(bool saved READ saved WRITE setSaved NOTIFY changed)
    Q_PROPERTY(bool inBackground READ inBackground NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(QString shownUrl READ shownUrl NOTIFY changed)
    Q_PROPERTY(QString shownSecret READ shownSecret NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool showsTokenOnlyNote READ showsTokenOnlyNote NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(QString leaveTitle READ leaveTitle NOTIFY changed)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY changed)

public:
    static constexpr qsizetype kMaskLength = 32;

    explicit WebhookSecretRevealModel(QObject *parent = nullptr);
    // For tests: the holder that runs the test send instead of the registry's.
    explicit WebhookSecretRevealModel(IntegrationWebhooksProvider *webhooks, QObject *parent = nullptr);

    bool urlVisible() const { return m_urlShown && !m_inBackground; }
    bool secretVisible() const { return m_secretShown && !m_inBackground; }
    bool urlCopied() const { return m_urlCopied; }
    bool secretCopied() const { return m_secretCopied; }
    bool saved() const { return m_saved; }
    void setSaved(bool saved);
    bool inBackground() const { return m_inBackground; }
    bool testing() const { return m_testing; }
    QString shownUrl() const;
    QString shownSecret() const;
    QString title() const;
    QString headline() const;
    QString bannerText() const;
    bool showsTokenOnlyNote() const { return !m_outgoing && !m_requireSignature; }
    QString confirmText() const;
    QString leaveTitle() const;
    QString leaveText() const;

    Q_INVOKABLE void toggleUrlVisible();
    Q_INVOKABLE void toggleSecretVisible();
    Q_INVOKABLE void copyUrl();
    Q_INVOKABLE void copySecret();
    Q_INVOKABLE void test();
    void setApplicationActive(bool active);

Q_SIGNALS:
    void changed();
    void copiedMessage(const QString &text);
    // A test send ended: the text for the snack bar and whether it went through.
    void testFinished(const QString &text, bool succeeded);

private:
    QCoro::Task<> testNow();

    QPointer<IntegrationWebhooksProvider> m_webhooks;
    bool m_outgoing = false;
    QString m_webhookName;
    QString m_webhookUrl;
    QString m_secret;
    QString m_webhookId;
    QString m_spaceId;
    QString m_channelName;
    bool m_rotation = false;
    bool m_requireSignature = true;
    bool m_urlShown = false;
    bool m_secretShown = false;
    bool m_urlCopied = false;
    bool m_secretCopied = false;
    bool m_saved = false;
    bool m_inBackground = false;
    bool m_testing = false;
};

} // namespace vintorra
