/*
 * Links the invite flow to its overlay: a change of the flow rebuilds the stored page, and a
 * button's action name comes back through run as a call on the flow. Login, registration and
 * e-mail verification have screens of their own, so for them the flow is hidden, the screen pushed
 * and the navigator watched until that screen is gone. Flow, navigator and snack bar may each be
 * absent.
 */
#include "presentation/widgets/invites/invite_flow_page_model.h"

#include "presentation/navigation/navigator.h"
#include "presentation/providers/invites/space_invite_join_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/registered.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vintorra {

InviteFlowPageModel::InviteFlowPageModel(QObject *parent)
    : InviteFlowPageModel(registeredOrNull<SpaceInviteJoinProvider>(), registeredOrNull<Navigator>(),
                          registeredOrNull<SnackBarService>(), parent) {}

InviteFlowPageModel::InviteFlowPageModel(SpaceInviteJoinProvider *flow, Navigator *navigator, SnackBarService *snackBar,
                                         QObject *parent)
    : QObject(parent), m_flow(flow), m_navigator(navigator), m_snackBar(snackBar) {
    attach();
}

void InviteFlowPageModel::attach() {
    if (!m_flow) return;
    connect(m_flow, &SpaceInviteJoinProvider::changed, this, &InviteFlowPageModel::refresh);
    connect(m_flow, &SpaceInviteJoinProvider::joinNoticeRequested, this, &InviteFlowPageModel::announceJoin);
    // Builds the first page at once, since the flow may have reached its state before this model
    // was connected.
    refresh();
}

void InviteFlowPageModel::refresh() {
    if (!m_flow) return;
    m_page = inviteflow::pageFor(*m_flow);
    Q_EMIT changed();
}

bool InviteFlowPageModel::visible() const { return m_flow && m_flow->overlayVisible(); }
QString InviteFlowPageModel::spaceName() const { return m_flow ? m_flow->spaceName() : QString(); }
QString InviteFlowPageModel::spaceDescription() const { return m_flow ? m_flow->spaceDescription().trimmed() : QString(); }
QString InviteFlowPageModel::spaceAvatarUrl() const { return m_flow ? m_flow->spaceAvatarUrl() : QString(); }
QString InviteFlowPageModel::membersText() const { return m_flow ? inviteflow::membersText(m_flow->memberCount()) : QString(); }

void InviteFlowPageModel::announceJoin(const QString &text) {
    // The snack bar carries the news of the join, so the flow's own view can be dismissed.
    if (m_snackBar) m_snackBar->show(text, 4000);
    if (m_flow) m_flow->dismissFromView();
}

void InviteFlowPageModel::pushUnderOverlay(const QString &page) {
    if (!m_flow) return;
    // Hidden before the push so that the overlay does not cover the new page. Without a navigator
    // nothing can be pushed, and the flow is shown again at once.
    m_flow->hideCurrentFlow();
    if (!m_navigator) {
        m_flow->showCurrentFlow();
        return;
    }
    m_pushedPageId = m_navigator->push(page);
    // Drops the watch of an earlier push, so that at most one connection follows the latest page
    // id.
    QObject::disconnect(m_stackWatch);
    // The flow comes back once the pushed page has left the stack, whatever took it away.
    m_stackWatch = connect(m_navigator, &Navigator::changed, this, [this] {
        // A signal that comes while the page is still shown is passed over. The id goes back to 0,
        // meaning no page, before the flow returns, so a nested signal ends here.
        if (m_pushedPageId == 0 || (m_navigator && m_navigator->isShown(m_pushedPageId))) return;
        m_pushedPageId = 0;
        QObject::disconnect(m_stackWatch);
        if (m_flow) m_flow->showCurrentFlow();
    });
}

void InviteFlowPageModel::run(const QString &action) {
    if (!m_flow) return;
    // The names have to match those written by pageFor; an unknown or empty one does nothing.
    if (action == QLatin1StringView("submit")) m_flow->submitFromView();
    else if (action == QLatin1StringView("dismiss")) m_flow->dismissFromView();
    else if (action == QLatin1StringView("retry")) m_flow->retryFromView();
    else if (action == QLatin1StringView("cancel")) m_flow->cancelFromView();
    else if (action == QLatin1StringView("hidePending")) m_flow->hidePendingApproval();
    else if (action == QLatin1StringView("login")) pushUnderOverlay(QStringLiteral("LoginScreen"));
    else if (action == QLatin1StringView("register")) pushUnderOverlay(QStringLiteral("RegistrationFlowScreen"));
    else if (action == QLatin1StringView("verify")) pushUnderOverlay(QStringLiteral("EmailVerificationScreen"));
}

void InviteFlowPageModel::copyError() {
    // Takes the text from the stored page, so the substitute for an empty error message is copied
    // as shown.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(m_page.errorText);
    if (m_snackBar) m_snackBar->show(QStringLiteral("Ошибка скопирована"), 4000);
}

} // namespace vintorra
