/*
 * Takes the sign-in form from validation through the request to a session, an error text or the
 * restore offer. The login task carries no result, so the outcome is read from the port after the
 * await. m_loading guards the whole path: when the offer is made it stays set, along with the kept
 * password, until answerRestore() settles both.
 */
#include "presentation/screens/auth/login_model.h"

#include "core/utils/task.h"
#include "presentation/screens/auth/auth_port.h"

#include <QPointer>

namespace vintorra {

QCoro::Task<> LoginModel::handleLogin(QString email, QString password) {
    if (m_loading) co_return;
    // Both fields are validated before either result is tested, so two bad fields show their
    // messages together.
    m_emailError = m_auth.validateEmail(email).value_or(QString());
    m_passwordError = m_auth.validatePassword(password).value_or(QString());
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty()) {
        Q_EMIT changed();
        co_return;
    }
    QPointer<LoginModel> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    co_await m_auth.login(email.trimmed(), password);
    if (!self) co_return;
    // The session is tested first. Only without one does a pending-deletion address lead to the
    // offer, and only without that is the error text shown.
    if (m_auth.hasSession()) {
        m_loading = false;
        Q_EMIT changed();
        Q_EMIT signedIn();
        co_return;
    }
    if (m_auth.pendingDeletionEmail()) {
        // Still loading: the form stays disabled while the offer is open.
        m_password = password;
        Q_EMIT restoreOffered();
        co_return;
    }
    m_error = m_auth.errorMessage();
    m_loading = false;
    Q_EMIT changed();
}

// Returns early when there is nothing to clear, so ordinary typing does not emit `changed` on each
// keystroke. The password's own message stays until that field is edited.
void LoginModel::emailEdited() {
    if (m_emailError.isEmpty() && m_error.isEmpty()) return;
    m_emailError.clear();
    m_error.clear();
    Q_EMIT changed();
}

void LoginModel::passwordEdited() {
    if (m_passwordError.isEmpty() && m_error.isEmpty()) return;
    m_passwordError.clear();
    m_error.clear();
    Q_EMIT changed();
}

QCoro::Task<> LoginModel::answerRestore(bool restore) {
    QPointer<LoginModel> self(this);
    if (!restore) {
        m_auth.clearPendingDeletion();
        m_error = QStringLiteral("Аккаунт ожидает удаления");
    } else {
        // The address comes from the port, not the form, and pairs with the password kept by
        // handleLogin().
        const QString email = m_auth.pendingDeletionEmail().value_or(QString());
        const bool restored = co_await m_auth.restoreAccount(email, m_password);
        if (!self) co_return;
        // A true result is not enough: without a session, the form shows an error instead of
        // reporting a sign-in.
        if (restored && m_auth.hasSession()) {
            m_loading = false;
            m_password.clear();
            Q_EMIT changed();
            Q_EMIT signedIn();
            co_return;
        }
        const QString error = m_auth.errorMessage();
        m_error = error.isEmpty() ? QStringLiteral("Не удалось восстановить аккаунт") : error;
    }
    // Refusal and failed restore meet here. The password is forgotten and the form enabled, so
    // another try has to start from handleLogin().
    m_password.clear();
    m_loading = false;
    Q_EMIT changed();
}

void LoginModel::submit(const QString &email, const QString &password) { spawn(handleLogin(email, password), "sign-in"); }
void LoginModel::restoreAnswered(bool restore) { spawn(answerRestore(restore), "account restore"); }

} // namespace vintorra
