/*
 * Shows the countdown to the session's next automatic retry and moves on once the session is
 * resolved. Session changes drive it: a failure restarts the countdown, and a signed-in or
 * signed-out state stops it and replaces the page. The timer only refreshes the displayed seconds;
 * reaching zero does not start a retry here.
 */
#include "presentation/screens/connection_failure_model.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/session_state_source.h"
#include "presentation/utils/after_frame.h"

namespace vintorra {

ConnectionFailureModel::ConnectionFailureModel(QObject *parent) : QObject(parent) {}

ConnectionFailureModel::~ConnectionFailureModel() { stopCountdown(); }

// The services are fetched here rather than in the constructor, so until QML has completed the
// object the getters see a null session and answer false.
void ConnectionFailureModel::componentComplete() {
    m_clock = &getIt<Clock>();
    m_navigator = &getIt<Navigator>();
    m_session = &getIt<SessionStateSource>();
    connect(m_session, &SessionStateSource::changed, this, &ConnectionFailureModel::onSessionChanged);
    startCountdown();
    Q_EMIT changed();
}

bool ConnectionFailureModel::noInternet() const {
    return m_session && m_session->connectionFailureReason() == ConnectionFailureReason::noInternet;
}

bool ConnectionFailureModel::checking() const { return m_session && m_session->state() == SessionState::Checking; }

void ConnectionFailureModel::retry() {
    if (m_session) m_session->retryConnection();
}

void ConnectionFailureModel::onSessionChanged() {
    const SessionState state = m_session->state();
    // While the session is Checking neither branch runs, so a running countdown goes on and only
    // `changed` is sent.
    if (state == SessionState::Authenticated || state == SessionState::Unauthenticated) {
        stopCountdown();
        // The page is replaced a frame later, and by then it may no longer be the one shown, hence
        // the test inside the callback.
        afterFrame(this, [this] {
            // The gate takes a signed-out user on to the welcome screen.
            if (m_navigator && m_navigator->isShown(m_pageId))
                m_navigator->replaceShown(m_pageId, QStringLiteral("AppInitializer"));
        });
    } else if (state == SessionState::ConnectionFailure) {
        startCountdown();
    }
    Q_EMIT changed();
}

// Can be called repeatedly: one timer is created on first need and reused. Without a scheduled
// retry the number falls to zero and the timer stays stopped.
void ConnectionFailureModel::startCountdown() {
    stopCountdown();
    if (!m_session || !m_session->nextRetryAt()) {
        if (m_secondsRemaining != 0) {
            m_secondsRemaining = 0;
            Q_EMIT changed();
        }
        return;
    }
    if (!m_countdown) {
        m_countdown = m_clock->periodicTimer(1s);
        connect(m_countdown.get(), &ClockTimer::timeout, this, &ConnectionFailureModel::tick);
    }
    m_countdown->start();
    // Fills in the number at once; the timer's first timeout comes a second later.
    tick();
}

// Only stops: tick() calls this from inside the timer's own signal.
void ConnectionFailureModel::stopCountdown() {
    if (m_countdown) m_countdown->stop();
}

void ConnectionFailureModel::tick() {
    const auto next = m_session ? m_session->nextRetryAt() : std::nullopt;
    // Whole seconds, the fraction dropped.
    const qint64 seconds = next ? m_clock->now().msecsTo(*next) / 1000 : 0;
    // 4900 ms left shows 4, and 900 ms shows 0 and stops the timer. A retry time already past
    // gives a negative value, which also becomes 0.
    m_secondsRemaining = seconds < 1 ? 0 : static_cast<int>(seconds);
    if (m_secondsRemaining < 1) stopCountdown();
    Q_EMIT changed();
}

} // namespace vintorra
