#pragma once

#include "presentation/widgets/invites/invite_flow_page.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class Navigator;
class SnackBarService;
class SpaceInviteJoinProvider;

// The invite-link overlay's model: which page the join flow shows, and what its buttons do.
// Sign-in, registration and verification are pushed as pages under the hidden overlay; the flow
// comes back when the page is gone (or when the sign-in moves it on). Each completed join shows
// its notice and ends the flow.
class InviteFlowPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool showsCard READ showsCard NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showsErrorBox READ showsErrorBox NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY changed)
    Q_PROPERTY(QString tertiaryLabel READ tertiaryLabel NOTIFY changed)
    Q_PROPERTY(QString primaryAction READ primaryAction NOTIFY changed)
    Q_PROPERTY(QString secondaryAction READ secondaryAction NOTIFY changed)
    Q_PROPERTY(QString spaceName READ spaceName NOTIFY changed)
    Q_PROPERTY(QString spaceDescription READ spaceDescription NOTIFY changed)
    Q_PROPERTY(QString spaceAvatarUrl READ spaceAvatarUrl NOTIFY changed)
    Q_PROPERTY(QString membersText READ membersText NOTIFY changed)

public:
    explicit InviteFlowPageModel(QObject *parent = nullptr);
    // For tests: a flow and helpers given directly.
    InviteFlowPageModel(SpaceInviteJoinProvider *flow, Navigator *navigator, SnackBarService *snackBar,
                        QObject *parent = nullptr);

    bool visible() const;
    QString icon() const { return m_page.icon; }
    QString title() const { return m_page.title; }
    QString subtitle() const { return m_page.subtitle; }
    bool showsCard() const { return m_page.showsCard; }
    bool busy() const { return m_page.busy; }
    bool showsErrorBox() const { return m_page.showsErrorBox; }
    QString errorText() const { return m_page.errorText; }
    QString primaryLabel() const { return m_page.primaryLabel; }
    QString secondaryLabel() const { return m_page.secondaryLabel; }
    QString tertiaryLabel() const { return m_page.tertiaryLabel; }
    QString primaryAction() const { return m_page.primaryAction; }
    QString secondaryAction() const { return m_page.secondaryAction; }
    QString spaceName() const;
    QString spaceDescription() const;
    QString spaceAvatarUrl() const;
    QString membersText() const;

    // Runs a button's action by name (see InviteFlowPage).
    Q_INVOKABLE void run(const QString &action);
    // Puts the error text on the clipboard and says so.
    Q_INVOKABLE void copyError();

Q_SIGNALS:
    void changed();

private:
    void attach();
    void refresh();
    void pushUnderOverlay(const QString &page);
    void announceJoin(const QString &text);

    QPointer<SpaceInviteJoinProvider> m_flow;
    QPointer<Navigator> m_navigator;
    QPointer<SnackBarService> m_snackBar;
    InviteFlowPage m_page;
    int m_pushedPageId = 0;
    QMetaObject::Connection m_stackWatch;
};

} // namespace vintorra
