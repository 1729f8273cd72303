/*
 * Runs the account deletion dialogs as a small state machine held in one stage string. Each user
 * action first checks that its own stage is current, so a late or repeated call changes nothing.
 * The password step awaits the delete request and turns the reply into the next stage or an error
 * text. Fields are set before the stage moves, because views learn of both through the same
 * `changed` signal.
 */
#include "presentation/screens/profile/delete_account_flow_model.h"

#include "core/utils/task.h"

#include <QPointer>
#include <QVariantMap>

namespace vintorra {

DeleteAccountFlowModel::DeleteAccountFlowModel(Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions)) {}

void DeleteAccountFlowModel::setStage(const QString &stage) {
    m_stage = stage;
    Q_EMIT changed();
}

QVariantList DeleteAccountFlowModel::blockingSpaces() const {
    QVariantList rows;
    // A row is clickable only when the callback is set and accepts the space's id. The callback is
    // asked at each read, so the answer can differ between reads of the same blocking list.
    for (const BlockingSpace &space : m_blocking)
        rows.append(QVariantMap{{"spaceId", space.spaceId},
                                {"name", space.name},
                                {"members", QStringLiteral("Участников: %1").arg(space.memberCount)},
                                {"clickable", m_actions.opensSpaceSettings && m_actions.opensSpaceSettings(space.spaceId)}});
    return rows;
}

QString DeleteAccountFlowModel::successTextFor(const AccountDeleteResult &result) {
    // The restore deadline wins over the scheduled deletion time; the 30-day text is used only
    // when the reply carries neither.
    const auto date = result.restoreUntil ? result.restoreUntil : result.scheduledFor;
    if (!date) return QStringLiteral("Восстановить аккаунт можно на экране входа в течение 30 дней.");
    return QStringLiteral("Восстановить аккаунт можно до %1 на экране входа.")
        .arg(date->toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

void DeleteAccountFlowModel::confirm(bool proceed) {
    if (m_stage != QLatin1String("confirm")) return;
    setStage(proceed ? QStringLiteral("password") : QStringLiteral("done"));
}

void DeleteAccountFlowModel::cancelPassword() {
    // Once the request is on its way, cancelling is refused, so the reply still finds the flow in
    // the password stage.
    if (m_submitting || m_stage != QLatin1String("password")) return;
    setStage(QStringLiteral("done"));
}

void DeleteAccountFlowModel::submitPassword(const QString &password) { spawn(submit(password), "delete account"); }

QCoro::Task<> DeleteAccountFlowModel::submit(QString password) {
    if (m_submitting || m_stage != QLatin1String("password")) co_return;
    if (password.isEmpty()) {
        m_passwordError = QStringLiteral("Введите пароль");
        Q_EMIT changed();
        co_return;
    }
    // The model may be destroyed while the request is pending, so members are touched after the
    // await only if this pointer still holds.
    QPointer<DeleteAccountFlowModel> self(this);
    // Set before the await: it is what makes a second submit or a cancel return early meanwhile.
    m_submitting = true;
    m_passwordError.clear();
    Q_EMIT changed();
    const auto result = co_await m_actions.deleteAccount(password);
    if (!self) co_return;
    m_submitting = false;
    // No value means there is no reply to interpret, so the action's own error text is preferred
    // over the generic connection message.
    if (!result) {
        const QString error = m_actions.lastError ? m_actions.lastError() : QString();
        m_passwordError = error.isEmpty() ? QStringLiteral("Не удалось связаться с сервером") : error;
        Q_EMIT changed();
        co_return;
    }
    // The stage stays at the password, so the user can try again at once.
    if (result->isInvalidPassword()) {
        m_passwordError = QStringLiteral("Неверный пароль");
        Q_EMIT changed();
        Q_EMIT passwordRejected();
        co_return;
    }
    if (result->success) {
        // Stored before the stage changes, so the success dialog finds its text ready when
        // `changed` arrives.
        m_successText = successTextFor(*result);
        setStage(QStringLiteral("success"));
    } else if (result->isOwnedSpacesBlock()) {
        m_blocking = result->blockingSpaces;
        setStage(QStringLiteral("ownedSpaces"));
    } else if (result->isAlreadyPending()) {
        setStage(QStringLiteral("done"));
        Q_EMIT notice(QStringLiteral("Удаление уже запланировано"));
        signOut();
    } else {
        // An unknown refusal must not look like nothing happened.
        m_passwordError = result->errorMessage.value_or(QStringLiteral("Не удалось удалить аккаунт"));
        Q_EMIT changed();
    }
}

void DeleteAccountFlowModel::acknowledgeSuccess() {
    if (m_stage != QLatin1String("success")) return;
    setStage(QStringLiteral("done"));
    signOut();
}

void DeleteAccountFlowModel::closeOwnedSpaces() {
    if (m_stage == QLatin1String("ownedSpaces")) setStage(QStringLiteral("done"));
}

void DeleteAccountFlowModel::signOut() {
    if (m_actions.signOut) spawn(m_actions.signOut(), "account deletion sign-out");
}

} // namespace vintorra
