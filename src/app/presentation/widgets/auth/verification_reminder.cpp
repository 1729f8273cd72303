/*
 * Derives `needed` from the session on each read and stores no answer of its own; the session's
 * `changed` is passed on so that bindings read again.
 */
#include "presentation/widgets/auth/verification_reminder.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/session_state_source.h"

namespace vintorra {

VerificationReminder::VerificationReminder(QObject *parent)
    : VerificationReminder(ServiceLocator::instance().isRegistered<SessionStateSource>() ? &getIt<SessionStateSource>() : nullptr,
                           parent) {}

VerificationReminder::VerificationReminder(SessionStateSource *session, QObject *parent) : QObject(parent), m_session(session) {
    if (m_session) connect(m_session, &SessionStateSource::changed, this, &VerificationReminder::changed);
}

bool VerificationReminder::needed() const {
    // A missing or already destroyed session, which `QPointer` turns to null, means no reminder.
    return m_session && m_session->state() == SessionState::Authenticated && !m_session->emailVerified();
}

} // namespace vintorra
