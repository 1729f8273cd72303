/*
 * Stands in for the session behind the account screens. The test fills the public outcome fields,
 * an action copies them into the private state, error and pending email, and the screens read
 * those back through the getters. The actions emit nothing themselves; subscribers hear of a
 * change through setSession().
 */
#pragma once

#include "presentation/screens/auth/auth_port.h"

#include <QObject>
#include <QStringList>

namespace vintorra::testing {

// The account screens' AuthPort with scripted outcomes; records every call as one line.
class FakeAuthPort final : public QObject, public AuthPort {
    Q_OBJECT
public:
    QString state() const override { return m_state; }
    QString errorMessage() const override { return m_error; }
    std::optional<QString> pendingDeletionEmail() const override { return m_pending; }
    bool justRegistered() const override { return isJustRegistered; }
    bool hasPendingInvitations() const override { return pendingInvitations; }
    std::optional<User> user() const override { return signedInUser; }

    // Overwrites state, error and pending email together, so an outcome without an error clears
    // the one left by an earlier attempt. `signedInUser` is not touched: user() stays empty after
    // a successful login unless the test sets it.
    QCoro::Task<> login(QString email, QString password) override {
        calls.append("login " + email + " " + password);
        m_state = loginOutcome.state;
        m_error = loginOutcome.error;
        m_pending = loginOutcome.pending;
        co_return;
    }
    // Does not read the outcome's `pending`, so an address left by an earlier login remains.
    QCoro::Task<> registerUser(QString username, QString email, QString password) override {
        calls.append("register " + username + " " + email + " " + password);
        m_state = registerOutcome.state;
        m_error = registerOutcome.error;
        co_return;
    }
    // The pending address survives both success and refusal; clearPendingDeletion() or the next
    // login replaces it.
    QCoro::Task<bool> restoreAccount(QString email, QString password) override {
        calls.append("restore " + email + " " + password);
        m_state = restoreWorks ? restoredState : QString("unauthenticated");
        m_error = restoreWorks ? QString() : restoreError;
        co_return restoreWorks;
    }
    void clearPendingDeletion() override {
        calls.append("clearPendingDeletion");
        m_pending.reset();
    }
    QCoro::Task<bool> verifyEmail(QString code) override {
        calls.append("verify " + code);
        m_error = verifyWorks ? QString() : verifyError;
        co_return verifyWorks;
    }
    // This and updateEmail() succeed without leaving a line in `calls`.
    QCoro::Task<bool> resendVerification() override { co_return true; }
    QCoro::Task<bool> updateEmail(QString) override { co_return true; }
    void skipEmailVerification() override {
        calls.append("skip");
        isJustRegistered = false;
        pendingInvitations = false;
    }
    // The error text travels in the result and errorMessage() stays as it was. An empty
    // `forgotError` means success, so a failure needs some text.
    QCoro::Task<VoidResult> forgotPassword(QString email) override {
        calls.append("forgot " + email);
        co_return forgotError.isEmpty() ? VoidResult::success() : VoidResult::failure(UnknownApiException(forgotError));
    }
    QCoro::Task<VoidResult> resetPassword(QString email, QString code, QString password) override {
        calls.append("reset " + email + " " + code + " " + password);
        co_return resetError.isEmpty() ? VoidResult::success() : VoidResult::failure(UnknownApiException(resetError));
    }
    // Qt drops the connection when `context` is destroyed; the returned handle lets a caller end
    // it sooner.
    QMetaObject::Connection subscribe(QObject *context, std::function<void()> onChange) override {
        return connect(this, &FakeAuthPort::changed, context, std::move(onChange));
    }
    std::optional<QString> validateEmail(const QString &text) const override {
        if (text.isEmpty()) return QStringLiteral("Email обязателен");
        if (!text.contains('@') || !text.contains('.') || text != text.trimmed())
            return QStringLiteral("Введите корректный адрес email");
        return std::nullopt;
    }
    // Seven characters are refused and eight pass; spaces count, as nothing is trimmed.
    std::optional<QString> validatePassword(const QString &text) const override {
        if (text.isEmpty()) return QStringLiteral("Пароль обязателен");
        if (text.size() < 8) return QStringLiteral("Пароль должен содержать не менее 8 символов");
        return std::nullopt;
    }

    // Sets the session as the holder would after an action, and tells the subscribers.
    void setSession(const QString &state, std::optional<User> user) {
        m_state = state;
        signedInUser = std::move(user);
        // Emitted last, so a subscriber that reads state() and user() sees the new pair.
        Q_EMIT changed();
    }

    struct Outcome {
        QString state;
        QString error;
        std::optional<QString> pending;
    };
    Outcome loginOutcome{"authenticated", {}, {}};
    Outcome registerOutcome{"authenticated", {}, {}};
    bool restoreWorks = true;
    QString restoredState = "authenticated";  // the state a working restore leaves
    bool verifyWorks = true;
    bool isJustRegistered = false;
    bool pendingInvitations = false;
    std::optional<User> signedInUser;
    QString verifyError;
    QString restoreError;
    QString forgotError;
    QString resetError;
    QStringList calls;

Q_SIGNALS:
    void changed();

private:
    QString m_state = "unauthenticated";
    QString m_error;
    std::optional<QString> m_pending;
};

} // namespace vintorra::testing
