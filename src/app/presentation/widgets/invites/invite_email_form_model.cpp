/*
 * Sends an e-mail invitation from a form. send checks the typed address, marks the form as sending
 * and starts a coroutine that calls the members provider; the result either becomes the error text
 * or clears the field and shows a snack bar.
 */
#include "presentation/widgets/invites/invite_email_form_model.h"

#include "core/utils/task.h"
#include "domain/use_cases/invites/invite_use_cases.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/registered.h"

namespace vintorra {

InviteEmailFormModel::InviteEmailFormModel(QObject *parent)
    : InviteEmailFormModel(registeredOrNull<SpaceMembersProvider>(), registeredOrNull<SnackBarService>(), parent) {}

InviteEmailFormModel::InviteEmailFormModel(SpaceMembersProvider *members, SnackBarService *snackBar, QObject *parent)
    : QObject(parent), m_members(members), m_snackBar(snackBar) {
    if (m_members) connect(m_members, &SpaceMembersProvider::invitingChanged, this, &InviteEmailFormModel::changed);
}

// Also true while the provider is inviting for another caller, which is why invitingChanged is
// passed on as changed.
bool InviteEmailFormModel::busy() const { return m_sending || (m_members && m_members->isInviting()); }

void InviteEmailFormModel::setEmail(const QString &email) {
    m_email = email;
    Q_EMIT changed();
}

QString InviteEmailFormModel::checkEmail(const QString &text) {
    if (text.isEmpty()) return QStringLiteral("Email обязателен");
    if (!InviteMemberUseCase::isEmailAddress(text)) return QStringLiteral("Введите корректный адрес email");
    return QString();
}

void InviteEmailFormModel::send() {
    if (m_sending || !m_members) return;
    // An accepted address gives an empty text, which also removes the message of an earlier
    // attempt.
    m_fieldError = checkEmail(m_email);
    if (!m_fieldError.isEmpty()) {
        Q_EMIT changed();
        return;
    }
    m_sending = true;
    m_error.clear();
    Q_EMIT changed();
    // The lambda captures nothing: parameters are copied into the coroutine frame, while captures
    // would die with the temporary lambda as the coroutine still waits. The address is trimmed
    // here, after the check of the text as typed.
    spawn([](QPointer<InviteEmailFormModel> self, QPointer<SpaceMembersProvider> members, QString space,
             QString email) -> QCoro::Task<> {
        if (!members) co_return;
        const std::optional<QString> status = co_await members->inviteMember(space, email);
        // Form and provider can both be destroyed during the wait, so neither is used before this
        // check.
        if (!self || !members) co_return;
        self->m_sending = false;
        if (!status) {
            const QString message = members->errorText();
            self->m_error = message.isEmpty() ? QStringLiteral("Не удалось отправить приглашение") : message;
        } else {
            self->m_email.clear();
            if (self->m_snackBar)
                self->m_snackBar->show(*status == QLatin1StringView("instant_join") ? QStringLiteral("Пользователь добавлен в пространство")
                                                                                  : QStringLiteral("Приглашение отправлено"),
                                       4000);
        }
        Q_EMIT self->changed();
    }(this, m_members, m_spaceId, m_email.trimmed()), "e-mail invitation");
}

} // namespace vintorra
