#pragma once

#include "domain/entities/account_delete_result.h"

#include <QObject>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vintorra {

// The account deletion, as a chain of dialogs: confirmation, password, then by the reply the
// success dialog (and sign-out), the owned-spaces dialog, the "already planned" notice (and
// sign-out), or — for any other unsuccessful reply — the service's error text (or a generic one)
// in the password dialog, which stays open.
class DeleteAccountFlowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString successText READ successText NOTIFY changed)
    Q_PROPERTY(QVariantList blockingSpaces READ blockingSpaces NOTIFY changed)

public:
    struct Actions {
        // Sends "account.delete"; none on a failure, with the holder's error text then.
        std::function<QCoro::Task<std::optional<AccountDeleteResult>>(QString)> deleteAccount;
        std::function<QString()> lastError;
        // Clears the features' state and signs out.
        std::function<QCoro::Task<>()> signOut;
        // Whether a blocking space's row opens the space's settings: the space is among the user's
        // loaded spaces and the settings page exists. Other rows only name the space.
        std::function<bool(QString)> opensSpaceSettings;
    };

    explicit DeleteAccountFlowModel(Actions actions, QObject *parent = nullptr);

    // "confirm" → "password" → "success" | "ownedSpaces" | "done".
    const QString &stage() const { return m_stage; }
    bool submitting() const { return m_submitting; }
    const QString &passwordError() const { return m_passwordError; }
    const QString &successText() const { return m_successText; }
    QVariantList blockingSpaces() const;

    Q_INVOKABLE void confirm(bool proceed);
    Q_INVOKABLE void cancelPassword();
    Q_INVOKABLE void submitPassword(const QString &password);
    // The success dialog's "OK": signs out.
    Q_INVOKABLE void acknowledgeSuccess();
    Q_INVOKABLE void closeOwnedSpaces();

    QCoro::Task<> submit(QString password);

    // "Восстановить аккаунт можно до 07.03.2025 09:05 на экране входа." or the 30-day text.
    static QString successTextFor(const AccountDeleteResult &result);

Q_SIGNALS:
    void changed();
    void notice(const QString &text);
    // A wrong password: the view empties its field.
    void passwordRejected();

private:
    void setStage(const QString &stage);
    void signOut();

    Actions m_actions;
    QString m_stage = QStringLiteral("confirm");
    bool m_submitting = false;
    QString m_passwordError;
    QString m_successText;
    QList<BlockingSpace> m_blocking;
};

} // namespace vintorra
