/*
 * Grants the picker's selection access to one conversation. start() stores the conversation id and
 * prepares the inherited pickers, and confirm() spawns grantSelected(), which works through users
 * and then tags. A refused grant does not stop the loop; it becomes a labelled entry in the
 * failure list. An exception ends the run instead and leaves the page open.
 */
#include "presentation/widgets/conversations/manage_access_controller.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "domain/use_cases/conversations/manage_conversation_access_use_case.h"

#include <QPointer>
#include <QSet>

namespace vintorra {

ManageAccessController::ManageAccessController(QObject *parent)
    : ManageAccessController(Dependencies{fromRegistry(), &getIt<ManageConversationAccessUseCase>()}, parent) {}

ManageAccessController::ManageAccessController(Dependencies dependencies, QObject *parent)
    : AccessPickerController(dependencies.pickers, std::nullopt, parent), m_access(*dependencies.access) {}

void ManageAccessController::start(const QString &conversationId, const QString &spaceId, const QString &name,
                                   bool voice, const QStringList &memberIds) {
    m_conversationId = conversationId;
    // setExcluded() only stores the set and does not refilter rows already listed, so it comes
    // before setUp().
    memberPicker()->setExcluded(QSet<QString>(memberIds.cbegin(), memberIds.cend()));
    setUp(name, spaceId, voice);
}

void ManageAccessController::confirm() { spawn(grantSelected(), "ManageAccessController.grant"); }

QCoro::Task<> ManageAccessController::grantSelected() {
    // An empty selection sends nothing and leaves the page open.
    if (busy() || !hasSelection()) co_return;
    QPointer<ManageAccessController> self(this);
    setBusy(true);
    setError({});
    // The picks as they were pressed: edits during the sends change nothing of this run.
    const QStringList userIds = selection().userIds();
    const QStringList tagIds = selection().tagIds();
    const QString conversationId = m_conversationId;
    const QString add = QStringLiteral("ADD");
    const QString userSubject = QStringLiteral("user");
    const QString tagSubject = QStringLiteral("tag");
    QStringList failures;
    try {
        for (const QString &userId : userIds) {
            const auto result = co_await m_access.execute(add, conversationId, userId, userSubject);
            if (!self) co_return;
            // Two refusals end up in the banner as "label: message; label: message". The label is
            // looked up after the answer, so the controller must be known to exist first.
            if (result.isFailure()) failures << selection().userLabel(userId) + QStringLiteral(": ") + result.errorMessage();
        }
        for (const QString &tagId : tagIds) {
            const auto result = co_await m_access.execute(add, conversationId, tagId, tagSubject);
            if (!self) co_return;
            if (result.isFailure()) failures << selection().tagLabel(tagId) + QStringLiteral(": ") + result.errorMessage();
        }
        if (failures.isEmpty()) {
            // Busy is not reset on this path, so confirm() cannot start a second run before the
            // page closes.
            Q_EMIT finished(true);
            co_return;
        }
        setError(QStringLiteral("Не удалось добавить: ") + failures.join(QStringLiteral("; ")));
        co_await clock().delay(kFailurePause);
        if (!self) co_return;
        // Still reports true, since some of the grants may have gone through.
        Q_EMIT finished(true);
    } catch (const std::exception &error) {
        if (!self) co_return;
        setError(QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
        // Unlike the other endings, this one clears busy and emits no finished(), so the user can
        // try again. Grants made before the exception are not undone here.
        setBusy(false);
    }
}

} // namespace vintorra
