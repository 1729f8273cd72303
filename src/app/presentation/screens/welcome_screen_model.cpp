/*
 * Moves the user on from the welcome page once the session state is known. Each session change,
 * and one callback queued at completion, runs stateCheck, which acts only while this page is
 * current. It replaces the page through a second afterFrame callback, which reads the state again.
 */
#include "presentation/screens/welcome_screen_model.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/session_state_source.h"
#include "presentation/utils/after_frame.h"

namespace vintorra {

WelcomeScreenModel::WelcomeScreenModel(QObject *parent) : QObject(parent) {}

void WelcomeScreenModel::componentComplete() {
    m_navigator = &getIt<Navigator>();
    m_session = &getIt<SessionStateSource>();
    connect(m_session, &SessionStateSource::changed, this, [this] {
        Q_EMIT changed();
        stateCheck();
    });
    afterFrame(this, [this] {
        stateCheck();
        if (const auto banner = m_session->consumeSessionEndedBanner()) Q_EMIT sessionEndedBanner(*banner);
    });
    // Bindings read before this point got false from showOffer, as m_session was still null; this
    // makes them read it again.
    Q_EMIT changed();
}

bool WelcomeScreenModel::showOffer() const {
    return m_session && m_session->state() == SessionState::Unauthenticated;
}

void WelcomeScreenModel::stateCheck() {
    if (!m_navigator || !m_navigator->isCurrent(m_pageId)) return;
    const SessionState state = m_session->state();
    if (state != SessionState::Authenticated && state != SessionState::ConnectionFailure) return;
    afterFrame(this, [this] {
        // Several changes can queue several callbacks, so page and state are checked anew: a
        // session that turned Unauthenticated meanwhile stays here.
        if (!m_navigator->isCurrent(m_pageId)) return;
        const SessionState now = m_session->state();
        if (now == SessionState::Authenticated) {
            m_navigator->replaceCurrent(m_pageId, QStringLiteral("AppInitializer"));
        } else if (now == SessionState::ConnectionFailure) {
            m_navigator->replaceCurrent(m_pageId, QStringLiteral("ConnectionFailureScreen"));
        }
    });
}

} // namespace vintorra
