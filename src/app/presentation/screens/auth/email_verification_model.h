#pragma once

#include "presentation/widgets/auth/pin_code_model.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthPort;

// The e-mail verification screen: the code check (typed, pasted or by the button), resending,
// changing the address, skipping, and a completion that runs at most once.
class EmailVerificationModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(bool resending READ resending NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(vintorra::PinCodeModel *pin READ pin CONSTANT)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool hasPendingInvitations READ hasPendingInvitations NOTIFY changed)
    // The signed-in user's e-mail is verified already: the screen only shows progress and closes.
    Q_PROPERTY(bool userVerified READ userVerified NOTIFY changed)

public:
    explicit EmailVerificationModel(AuthPort &auth, QObject *parent = nullptr);

    QCoro::Task<> verify();
    QCoro::Task<> resend();
    QCoro::Task<> changeEmail(QString newEmail);
    Q_INVOKABLE void skip();
    // The view found the user verified (after the first frame).
    Q_INVOKABLE void completeIfVerified();

    Q_INVOKABLE void requestVerify();
    Q_INVOKABLE void requestResend();
    Q_INVOKABLE void requestChangeEmail(const QString &newEmail);

    bool verifying() const { return m_verifying; }
    bool resending() const { return m_resending; }
    const QString &error() const { return m_error; }
    PinCodeModel *pin() { return &m_pin; }
    QString email() const;
    bool hasPendingInvitations() const;
    bool userVerified() const;

Q_SIGNALS:
    void changed();
    void completed();                    // at most once
    void notice(const QString &text);    // green snack bar texts

private:
    void complete();

    AuthPort &m_auth;
    PinCodeModel m_pin;
    bool m_verifying = false;
    bool m_resending = false;
    bool m_completed = false;
    QString m_error;
};

} // namespace vintorra
