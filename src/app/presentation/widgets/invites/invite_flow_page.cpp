/*
 * Maps the state of an invite-link flow to the texts, icon and buttons of one page, keeping
 * nothing between calls. pageFor first settles the states that can be shown without a loaded
 * preview, then falls back to a page without data when there is none, and at last handles the
 * states that lead to joining. The other functions choose Russian wording by count, status or
 * reason code, or compute the column width. Buttons carry action names, which the page model turns
 * into calls.
 */
#include "presentation/widgets/invites/invite_flow_page.h"

#include "presentation/providers/invites/space_invite_join_provider.h"

namespace vintorra::inviteflow {

QString membersText(qint64 count) {
    // Zero and negative counts share this text, so the remainders below work on a positive number.
    if (count <= 0) return QStringLiteral("Участников пока нет");
    const qint64 mod100 = count % 100;
    const qint64 mod10 = count % 10;
    const QString number = QString::number(count);
    // Russian plural forms depend on the last digits, and 11 to 14 are an exception that has to be
    // tested first: 112 has mod100 12 and takes the form for many, though its mod10 of 2 would
    // match the form for 2 to 4. By contrast 21 takes the form of 1, 22 that of 2, and 25 reaches
    // the last line.
    if (mod100 >= 11 && mod100 <= 14) return number + QStringLiteral(" участников");
    if (mod10 == 1) return number + QStringLiteral(" участник");
    if (mod10 >= 2 && mod10 <= 4) return number + QStringLiteral(" участника");
    return number + QStringLiteral(" участников");
}

QString invalidTitle(const QString &status) {
    if (status == QLatin1StringView("expired")) return QStringLiteral("Ссылка истекла");
    if (status == QLatin1StringView("revoked")) return QStringLiteral("Ссылка отозвана");
    if (status == QLatin1StringView("exhausted")) return QStringLiteral("Лимит использований исчерпан");
    if (status == QLatin1StringView("not_found")) return QStringLiteral("Ссылка недействительна");
    // Also the title for disabled, which has a subtitle of its own in invalidSubtitle, and for a
    // status not listed here.
    return QStringLiteral("Приглашение недоступно");
}

QString invalidSubtitle(const QString &status) {
    if (status == QLatin1StringView("expired")) return QStringLiteral("Попросите администратора отправить новую ссылку.");
    if (status == QLatin1StringView("revoked")) return QStringLiteral("Эту ссылку больше нельзя использовать.");
    if (status == QLatin1StringView("disabled")) return QStringLiteral("Администратор временно выключил вступление по ссылкам.");
    if (status == QLatin1StringView("exhausted")) return QStringLiteral("По этой ссылке уже вступило максимальное число людей.");
    if (status == QLatin1StringView("not_found")) return QStringLiteral("Проверьте ссылку или попросите отправить её ещё раз.");
    return QStringLiteral("Попробуйте получить новую ссылку приглашения.");
}

QString rejectionText(const QString &reason, const QString &code) {
    // A reason made of blanks counts as none, so the code decides then.
    if (!reason.trimmed().isEmpty()) return reason.trimmed();
    if (code == QLatin1StringView("link_revoked") || code == QLatin1StringView("link_exhausted") ||
        code == QLatin1StringView("space_invite_links_disabled"))
        return QStringLiteral("Ссылка больше не действительна.");
    if (code == QLatin1StringView("expired")) return QStringLiteral("Заявка устарела. Попросите новую ссылку и подайте заявку снова.");
    return QStringLiteral("Администратор не подтвердил заявку.");
}

// The limit starts at 520, not at 460: a window of 519 gives 519, while 520 and 900 both give 460.
int columnWidth(int windowWidth) { return windowWidth >= 520 ? std::min(460, windowWidth) : windowWidth; }

InviteFlowPage pageFor(const SpaceInviteJoinProvider &flow) {
    using S = SpaceInviteJoinState;
    InviteFlowPage page;
    // Stays in place for the pages that set no icon: the two busy ones and the one without data.
    page.icon = QStringLiteral("link");
    switch (flow.state()) {
    case S::loadingPreview:
        page.title = QStringLiteral("Открываем приглашение");
        page.subtitle = QStringLiteral("Проверяем ссылку и загружаем данные пространства.");
        page.busy = true;
        return page;
    case S::redeeming:
        page.title = QStringLiteral("Обрабатываем приглашение");
        page.subtitle = QStringLiteral("Это займёт несколько секунд.");
        page.busy = true;
        return page;
    case S::invalidLink:
        page.icon = QStringLiteral("link_off");
        page.title = invalidTitle(flow.invalidStatusText());
        page.subtitle = invalidSubtitle(flow.invalidStatusText());
        page.primaryLabel = QStringLiteral("Понятно");
        page.primaryAction = QStringLiteral("dismiss");
        return page;
    case S::rejected:
        page.icon = QStringLiteral("block");
        page.title = QStringLiteral("Заявка отклонена");
        page.subtitle = rejectionText(flow.rejectionReasonText(), flow.rejectionReasonCodeText());
        page.primaryLabel = QStringLiteral("Понятно");
        page.primaryAction = QStringLiteral("dismiss");
        return page;
    case S::error:
        page.icon = QStringLiteral("error_outline");
        page.title = QStringLiteral("Не удалось открыть приглашение");
        page.subtitle = QStringLiteral("Проверьте подключение к сети и повторите.");
        page.showsErrorBox = true;
        // The error box is shown in this state, so an empty message is replaced to keep the box
        // from being blank.
        page.errorText = flow.errorMessageText().isEmpty() ? QStringLiteral("Попробуйте ещё раз.") : flow.errorMessageText();
        page.primaryLabel = QStringLiteral("Повторить");
        page.primaryAction = QStringLiteral("retry");
        page.secondaryLabel = QStringLiteral("Закрыть");
        page.secondaryAction = QStringLiteral("dismiss");
        return page;
    case S::pendingApproval:
        page.icon = QStringLiteral("hourglass_empty");
        page.title = QStringLiteral("Заявка отправлена");
        // The space name is built into the sentence, so a preview without a space needs a wording
        // that does without it.
        page.subtitle = flow.hasPreviewSpace()
                            ? QStringLiteral("Администратор пространства ") + flow.spaceName() + QStringLiteral(" рассмотрит вашу заявку.")
                            : QStringLiteral("Администратор рассмотрит вашу заявку.");
        page.showsCard = flow.hasPreviewSpace();
        // Filled without setting showsErrorBox, unlike in the error state, and without a
        // substitute for an empty message.
        page.errorText = flow.errorMessageText();
        // A user with other spaces is offered the way back first and cancelling second. Without
        // any, cancelling comes first and the second button offers to create a space. Both ways
        // out use hidePending, so one action has two labels.
        if (flow.hasExistingSpaces()) {
            page.primaryLabel = QStringLiteral("Вернуться в Quorvalin");
            page.primaryAction = QStringLiteral("hidePending");
            page.secondaryLabel = QStringLiteral("Отменить заявку");
            page.secondaryAction = QStringLiteral("cancel");
        } else {
            page.primaryLabel = QStringLiteral("Отменить заявку");
            page.primaryAction = QStringLiteral("cancel");
            page.secondaryLabel = QStringLiteral("Создать своё пространство");
            page.secondaryAction = QStringLiteral("hidePending");
        }
        return page;
    // The remaining states describe an invitation and need its preview, which is checked after the
    // switch.
    default:
        break;
    }
    if (!flow.hasPreview()) {
        page.title = QStringLiteral("Приглашение");
        page.subtitle = QStringLiteral("Нет данных для отображения.");
        page.primaryLabel = QStringLiteral("Закрыть");
        page.primaryAction = QStringLiteral("dismiss");
        return page;
    }
    page.showsCard = flow.hasPreviewSpace();
    page.tertiaryLabel.clear();
    switch (flow.state()) {
    // Returns instead of breaking, because the shared ending would overwrite the register button
    // with the close button; here closing takes the third place.
    case S::authRequired:
        page.icon = QStringLiteral("logo");
        page.title = QStringLiteral("Войдите, чтобы продолжить");
        page.subtitle = QStringLiteral("После входа вы сможете принять приглашение в пространство.");
        page.primaryLabel = QStringLiteral("Войти");
        page.primaryAction = QStringLiteral("login");
        page.secondaryLabel = QStringLiteral("Создать аккаунт");
        page.secondaryAction = QStringLiteral("register");
        page.tertiaryLabel = QStringLiteral("Закрыть");
        page.tertiaryAction = QStringLiteral("dismiss");
        return page;
    case S::emailVerificationRequired:
        page.icon = QStringLiteral("mark_email_read");
        page.title = QStringLiteral("Подтвердите email");
        page.subtitle = QStringLiteral("Для вступления в пространство нужно подтвердить email аккаунта.");
        page.primaryLabel = QStringLiteral("Подтвердить email");
        page.primaryAction = QStringLiteral("verify");
        break;
    // Any other state offers to join. Approval changes the wording, while the action stays submit
    // in both cases.
    default:
        page.icon = QStringLiteral("group_add");
        page.title = flow.requireApproval() ? QStringLiteral("Отправить заявку?") : QStringLiteral("Вступить в пространство?");
        page.subtitle = flow.requireApproval() ? QStringLiteral("Администратор проверит заявку перед добавлением.")
                                               : QStringLiteral("Вы сразу получите доступ по этой ссылке.");
        page.primaryLabel = flow.requireApproval() ? QStringLiteral("Отправить заявку") : QStringLiteral("Вступить");
        page.primaryAction = QStringLiteral("submit");
        break;
    }
    // Reached by the verification and join pages, which set just their first button.
    page.secondaryLabel = QStringLiteral("Закрыть");
    page.secondaryAction = QStringLiteral("dismiss");
    return page;
}

} // namespace vintorra::inviteflow
