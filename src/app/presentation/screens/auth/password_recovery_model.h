#pragma once

#include "core/utils/clock.h"
#include "presentation/widgets/auth/pin_code_model.h"
#include "presentation/widgets/auth/resend_cooldown.h"

#include <QObject>

namespace vintorra {

class AuthPort;

// The password-recovery screen: request a code for an address, then set a new password with the
// code; the resend wait; errors mapped to what the user can act on.
class PasswordRecoveryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(QString recoveryEmail READ recoveryEmail NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool resending READ resending NOTIFY changed)
    Q_PROPERTY(bool submitted READ submitted NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY changed)
    Q_PROPERTY(bool canResend READ canResend NOTIFY changed)
    Q_PROPERTY(vintorra::PinCodeModel *pin READ pin CONSTANT)

public:
    PasswordRecoveryModel(AuthPort &auth, Clock &clock, QObject *parent = nullptr);

    QCoro::Task<> sendPin(QString email);
    QCoro::Task<> resetPassword(QString newPassword, QString confirmation);
    QCoro::Task<> resendPin();
    Q_INVOKABLE void goBackToEmail();
    // While typing after the first reset attempt.
    Q_INVOKABLE void recheck(const QString &newPassword, const QString &confirmation);

    Q_INVOKABLE void requestPin(const QString &email);
    Q_INVOKABLE void requestReset(const QString &newPassword, const QString &confirmation);
    Q_INVOKABLE void requestResend();

    const QString &step() const { return m_step; }
    const QString &recoveryEmail() const { return m_email; }
    const QString &error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool resending() const { return m_resending; }
    bool submitted() const { return m_submitted; }
    const QString &emailError() const { return m_emailError; }
    const QString &passwordError() const { return m_passwordError; }
    const QString &confirmError() const { return m_confirmError; }
    QString resendLabel() const { return m_cooldown.label(); }
    bool canResend() const { return !m_cooldown.active() && !m_resending && !m_loading; }
    PinCodeModel *pin() { return &m_pin; }

Q_SIGNALS:
    void changed();
    void codeResent();  // "Код отправлен повторно"
    // The first code box should take the keyboard: the code step has just opened, or a refused
    // reset emptied the boxes. Its own signal, because `changed` also ticks with the resend wait
    // and must not pull the focus out of the password fields every second.
    void codeEntryRequested();

private:
    bool checkPasswords(const QString &newPassword, const QString &confirmation);

    AuthPort &m_auth;
    ResendCooldown m_cooldown;
    PinCodeModel m_pin;
    QString m_step = QStringLiteral("enterEmail");
    QString m_email;
    QString m_error;
    bool m_loading = false;
    bool m_resending = false;
    bool m_submitted = false;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmError;
};

} // namespace vintorra
