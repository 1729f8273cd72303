#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/user.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the sign-in, registration, verification and recovery screens need of the authentication
// side: its state after each action, the actions themselves, and the field rules. The accounts
// feature provides it over its state holder, use cases and validators.
class AuthPort {
public:
    virtual ~AuthPort() = default;

    // Whether the last sign-in, registration or restore got its session: connected, or kept while
    // its connection is retried. Either way the form hands over to the start-up gate, which shows
    // the connection-failure page until the connection stands and then the main screen.
    bool hasSession() const {
        const QString now = state();
        return now == QLatin1String("authenticated") || now == QLatin1String("connectionFailure");
    }

    // State after the last action ("authenticated", "unauthenticated", …) and its error text.
    virtual QString state() const = 0;
    virtual QString errorMessage() const = 0;
    virtual std::optional<QString> pendingDeletionEmail() const = 0;
    virtual bool justRegistered() const = 0;
    virtual bool hasPendingInvitations() const = 0;
    virtual std::optional<User> user() const = 0;

    virtual QCoro::Task<> login(QString email, QString password) = 0;
    virtual QCoro::Task<> registerUser(QString username, QString email, QString password) = 0;
    virtual QCoro::Task<bool> restoreAccount(QString email, QString password) = 0;
    virtual void clearPendingDeletion() = 0;
    virtual QCoro::Task<bool> verifyEmail(QString code) = 0;
    virtual QCoro::Task<bool> resendVerification() = 0;
    virtual QCoro::Task<bool> updateEmail(QString email) = 0;
    virtual void skipEmailVerification() = 0;
    virtual QCoro::Task<VoidResult> forgotPassword(QString email) = 0;
    virtual QCoro::Task<VoidResult> resetPassword(QString email, QString code, QString newPassword) = 0;

    // Calls `onChange` (in `context`'s lifetime) whenever the state above changes, for the screens
    // that follow it while they are shown.
    virtual QMetaObject::Connection subscribe(QObject *context, std::function<void()> onChange) = 0;

    // Field rules: the message under the field, or none.
    virtual std::optional<QString> validateEmail(const QString &text) const = 0;
    virtual std::optional<QString> validatePassword(const QString &text) const = 0;
};

} // namespace vintorra
