/*
 * Validates the registration form, sends it through the port and reports either a session or an
 * error text. The first submit switches on checking while typing, and from then on edited()
 * refreshes the field messages with the same validate() that guards the request. Whether
 * registration worked is read from the port's session state after the await.
 */
#include "presentation/screens/auth/register_model.h"

#include "core/utils/task.h"
#include "presentation/screens/auth/auth_port.h"
#include "presentation/utils/validators.h"

#include <QPointer>

namespace vintorra {

RegisterModel::RegisterModel(AuthPort &auth, QObject *parent) : QObject(parent), m_auth(auth) {}

// Compares against ASCII ranges, so letters of other alphabets are dropped along with spaces and
// punctuation: "Anna-7 x_é" becomes "Anna7x_". Order and case are kept, and the result may be
// empty.
QString RegisterModel::filterUsername(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_') kept.append(c);
    }
    return kept;
}

bool RegisterModel::validate(const QString &username, const QString &email, const QString &password,
                             const QString &confirmation) {
    // All four validators run before the results are combined, so one bad field does not hide or
    // leave stale the messages of the others.
    m_usernameError = Validators::username(username).value_or(QString());
    m_emailError = Validators::email(email).value_or(QString());
    m_passwordError = Validators::password(password).value_or(QString());
    // The getter captures `password` by reference, which holds because the validator is built and
    // applied within this one expression.
    m_confirmError = Validators::passwordConfirmWithController([&password] { return password; })(confirmation).value_or(QString());
    return m_usernameError.isEmpty() && m_emailError.isEmpty() && m_passwordError.isEmpty() && m_confirmError.isEmpty();
}

void RegisterModel::edited(const QString &username, const QString &email, const QString &password,
                           const QString &confirmation) {
    if (!m_validatesWhileTyping) return;
    validate(username, email, password, confirmation);
    Q_EMIT changed();
}

QCoro::Task<> RegisterModel::handleRegister(QString username, QString email, QString password, QString confirmation) {
    // The fields are disabled while loading; this also stops a second Enter.
    if (m_loading) co_return;
    // Set before validating, so that a rejected first submit already has its messages updated as
    // the user corrects the fields.
    m_validatesWhileTyping = true;
    if (!validate(username, email, password, confirmation)) {
        Q_EMIT changed();
        co_return;
    }
    QPointer<RegisterModel> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    // Name and address lose surrounding spaces, while the password goes exactly as typed, since
    // spaces may be part of it.
    co_await m_auth.registerUser(username.trimmed(), email.trimmed(), password);
    if (!self) co_return;
    m_loading = false;
    // A kept session whose connection is still being retried counts as registered too, so the form
    // does not invite a second registration.
    if (m_auth.hasSession()) {
        Q_EMIT changed();
        Q_EMIT registered();
        co_return;
    }
    const QString error = m_auth.errorMessage();
    // An empty text leaves m_error as cleared before the request, and the form is simply enabled
    // again.
    if (!error.isEmpty()) m_error = error;
    Q_EMIT changed();
}

void RegisterModel::submit(const QString &username, const QString &email, const QString &password,
                           const QString &confirmation) {
    spawn(handleRegister(username, email, password, confirmation), "registration");
}

} // namespace vintorra
