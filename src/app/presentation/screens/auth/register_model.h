#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthPort;

// The registration form: nickname, e-mail, password and its confirmation. It checks only when
// asked until the first submission, and from then on as the user types.
class RegisterModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(bool validatesWhileTyping READ validatesWhileTyping NOTIFY changed)

public:
    explicit RegisterModel(AuthPort &auth, QObject *parent = nullptr);

    QCoro::Task<> handleRegister(QString username, QString email, QString password, QString confirmation);

    Q_INVOKABLE void submit(const QString &username, const QString &email, const QString &password,
                            const QString &confirmation);
    // A field changed: after the first submission every rule is checked again.
    Q_INVOKABLE void edited(const QString &username, const QString &email, const QString &password,
                            const QString &confirmation);
    // The nickname field admits only a-z, A-Z, 0-9 and "_"; anything else typed or pasted is dropped.
    static QString filterUsername(const QString &text);
    Q_INVOKABLE QString filteredUsername(const QString &text) const { return filterUsername(text); }

    bool loading() const { return m_loading; }
    const QString &error() const { return m_error; }
    const QString &usernameError() const { return m_usernameError; }
    const QString &emailError() const { return m_emailError; }
    const QString &passwordError() const { return m_passwordError; }
    const QString &confirmError() const { return m_confirmError; }
    bool validatesWhileTyping() const { return m_validatesWhileTyping; }

Q_SIGNALS:
    void changed();
    // Signed in as the new user.
    void registered();

private:
    // Answers whether every field is valid.
    bool validate(const QString &username, const QString &email, const QString &password, const QString &confirmation);

    AuthPort &m_auth;
    bool m_loading = false;
    bool m_validatesWhileTyping = false;
    QString m_error;
    QString m_usernameError;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmError;
};

} // namespace vintorra
