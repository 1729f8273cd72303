#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <qqmlintegration.h>

#include <memory>

namespace vintorra {

class Navigator;
class SessionStateSource;

// The screen shown while a stored session cannot be resumed because the service cannot be
// reached: the diagnosed reason, the promise of an automatic retry with its countdown, and a
// manual retry. The session itself retries on its own schedule; this screen never signs out.
class ConnectionFailureModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int pageId MEMBER m_pageId)
    Q_PROPERTY(bool noInternet READ noInternet NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(int secondsRemaining READ secondsRemaining NOTIFY changed)

public:
    explicit ConnectionFailureModel(QObject *parent = nullptr);
    ~ConnectionFailureModel() override;
    void classBegin() override {}
    void componentComplete() override;

    bool noInternet() const;
    bool checking() const;
    int secondsRemaining() const { return m_secondsRemaining; }

    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void onSessionChanged();
    void startCountdown();
    void stopCountdown();
    void tick();

    Clock *m_clock = nullptr;
    QPointer<Navigator> m_navigator;
    QPointer<SessionStateSource> m_session;
    std::unique_ptr<ClockTimer> m_countdown;
    int m_secondsRemaining = 0;
    int m_pageId = 0;
};

} // namespace vintorra
