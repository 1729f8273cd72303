#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <qqmlintegration.h>

namespace vintorra {

class Navigator;
class SessionStateSource;

// The first page: a progress indicator while the stored session is checked, the sign-in offer
// for a signed-out user, and the hand-over of a signed-in user to the start-up gate.
class WelcomeScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int pageId MEMBER m_pageId)
    Q_PROPERTY(bool showOffer READ showOffer NOTIFY changed)

public:
    explicit WelcomeScreenModel(QObject *parent = nullptr);
    void classBegin() override {}
    void componentComplete() override;

    bool showOffer() const;

signals:
    void changed();
    // A session the service ended: shown once as a snack bar for 5 seconds.
    void sessionEndedBanner(const QString &text);

private:
    void stateCheck();

    QPointer<Navigator> m_navigator;
    QPointer<SessionStateSource> m_session;
    int m_pageId = 0;
};

} // namespace vintorra
