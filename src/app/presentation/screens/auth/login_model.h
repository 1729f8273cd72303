#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthPort;

// The sign-in form: validation only when asked, the sign-in, and for an account waiting for
// deletion the restore offer.
class LoginModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    explicit LoginModel(AuthPort &auth, QObject *parent = nullptr) : QObject(parent), m_auth(auth) {}

    // Signs in; may stop at the restore offer (`restoreOffered`), answered by `answerRestore`.
    QCoro::Task<> handleLogin(QString email, QString password);
    QCoro::Task<> answerRestore(bool restore);

    Q_INVOKABLE void submit(const QString &email, const QString &password);
    Q_INVOKABLE void restoreAnswered(bool restore);
    // The user is correcting a field: its message and the form's failure text no longer apply.
    Q_INVOKABLE void emailEdited();
    Q_INVOKABLE void passwordEdited();

    bool loading() const { return m_loading; }
    const QString &error() const { return m_error; }
    const QString &emailError() const { return m_emailError; }
    const QString &passwordError() const { return m_passwordError; }

Q_SIGNALS:
    void changed();
    void restoreOffered();
    // Signed in: the start-up gate replaces every page.
    void signedIn();

private:
    AuthPort &m_auth;
    QString m_password;
    bool m_loading = false;
    QString m_error;
    QString m_emailError;
    QString m_passwordError;
};

} // namespace vintorra
