#pragma once

#include "core/events/event_bus.h"
#include "presentation/navigation/startup_gate_routing.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <qqmlintegration.h>

namespace vintorra {

class Navigator;
class SessionStateSource;
class SpaceListSource;

// The start-up gate (`AppInitializer`): watches the authentication and space-list state, shows the
// loading states of the start, routes to the connection-failure screen, the registration flow or
// back to the welcome screen, waits for accepted invitations, and shows the main screen once the
// spaces have arrived. The view only shows `page` and `message`.
class AppInitializerModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int pageId MEMBER m_pageId)
    // 0 loading, 1 error, 2 main screen
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit AppInitializerModel(QObject *parent = nullptr);
    ~AppInitializerModel() override;

    void classBegin() override {}
    void componentComplete() override;

    int page() const { return static_cast<int>(m_decision.page); }
    QString message() const { return m_decision.message; }

    // "Повторить" on the error page.
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    bool isShown() const;
    bool isAuthenticated() const;
    void rebuild();
    void route(GateDecision::Route route);
    void startActivationWait();
    void onInvitationsChecked(bool hasInvitations);
    void onSpacesLoaded(const QStringList &spaceIds);

    QPointer<Navigator> m_navigator;
    QPointer<SessionStateSource> m_session;
    QPointer<SpaceListSource> m_spaces;
    EventBus *m_bus = nullptr;
    Subscription m_checkedSubscription;
    Subscription m_activatedSubscription;
    Subscription m_spacesSubscription;
    int m_pageId = 0;
    bool m_spacesLoadRequested = false;
    bool m_routing = false;
    GateDecision::Route m_pendingRoute = GateDecision::Route::None;
    bool m_built = false;
    GateDecision m_decision;
};

} // namespace vintorra
