/*
 * Backs the settings page with a copy of one conversation, taken by startWith(), and a member list
 * loaded separately. The invokable methods spawn coroutines that await a use case, check that the
 * controller still exists, and then either store an error or report success. A successful rename
 * or deletion is also applied to the shared conversations provider before finished() is emitted.
 * Permissions are not stored: each getter asks the tags provider again, and its change signal is
 * passed on.
 */
#include "presentation/widgets/conversations/edit_conversation_controller.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "domain/use_cases/conversations/delete_conversation_use_case.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"
#include "domain/use_cases/conversations/manage_conversation_access_use_case.h"
#include "domain/use_cases/conversations/update_conversation_use_case.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/space_tags_provider.h"

#include <QPointer>
#include <QVariantMap>

namespace vintorra {

// The use cases and providers are matched to the fields of Dependencies by position, so this list
// must follow the order in which the struct declares them.
EditConversationController::EditConversationController(QObject *parent)
    : EditConversationController(Dependencies{&getIt<ConversationsProvider>(), &getIt<SpaceTagsProvider>(),
                                              &getIt<UpdateConversationUseCase>(), &getIt<DeleteConversationUseCase>(),
                                              &getIt<ManageConversationAccessUseCase>(),
                                              &getIt<GetConversationMembersUseCase>()},
                                 parent) {}

// Keeps plain pointers and deletes none of them, so the objects must outlive the controller.
EditConversationController::EditConversationController(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies) {
    connect(m_deps.tags, &SpaceTagsProvider::permissionsChanged, this, &EditConversationController::permissionsChanged);
}

// Month and day are padded to two digits, so month 3 becomes "03". An invalid date gives an empty
// string. The day is taken in the time zone the value already carries, without conversion.
QString EditConversationController::formatDate(const QDateTime &at) {
    if (!at.isValid()) return {};
    const QDate day = at.date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Looks through the conversations first and the voice channels second. When neither has the id, it
// returns false and leaves the current state untouched.
bool EditConversationController::start(const QString &conversationId) {
    const auto find = [&](const QList<Conversation> &list) -> const Conversation * {
        for (const Conversation &c : list)
            if (c.id == conversationId) return &c;
        return nullptr;
    };
    const Conversation *found = find(m_deps.conversations->conversations());
    if (!found) found = find(m_deps.conversations->voiceChannels());
    if (!found) return false;
    startWith(*found);
    return true;
}

void EditConversationController::startWith(const Conversation &conversation) {
    m_conversation = conversation;
    Q_EMIT conversationChanged();
    // canManageAccess() depends on the conversation being private as well as on the permissions,
    // so a new conversation can change it even when no permission did.
    Q_EMIT permissionsChanged();
    spawn(loadMembers(), "EditConversationController.loadMembers");
}

QString EditConversationController::title() const {
    return voice() ? QStringLiteral("Настройки голосового канала") : QStringLiteral("Настройки беседы");
}

QString EditConversationController::visibilityText() const {
    return isPublic() ? QStringLiteral("Публичная") : QStringLiteral("Приватная");
}

QString EditConversationController::deleteText() const {
    return voice() ? QStringLiteral("Удалить голосовой канал") : QStringLiteral("Удалить беседу");
}

bool EditConversationController::canRename() const { return m_deps.tags->permissions().canRenameChat(); }

// A public conversation never offers access management, whatever the permissions say.
bool EditConversationController::canManageAccess() const {
    return !isPublic() && m_deps.tags->permissions().canManageChatAccess();
}

bool EditConversationController::canDelete() const { return m_deps.tags->permissions().canDeleteChat(); }

QVariantList EditConversationController::members() const {
    QVariantList out;
    for (const ConversationMember &m : m_members)
        out.append(QVariantMap{{"userId", m.userId}, {"displayName", m.displayName()}, {"avatarUrl", m.avatarUrl}});
    return out;
}

QStringList EditConversationController::memberIds() const {
    QStringList out;
    for (const ConversationMember &m : m_members) out.append(m.userId);
    return out;
}

// Only the new text is trimmed, so " General " counts as unchanged for a conversation named
// "General". A save does not update m_conversation, so the comparison stays with the name the page
// was started with.
bool EditConversationController::hasNameChanged(const QString &text) const { return text.trimmed() != m_conversation.name; }

QString EditConversationController::deleteQuestion() const {
    return QStringLiteral("Вы уверены, что хотите удалить \"%1\"? Это действие нельзя отменить.").arg(m_conversation.name);
}

void EditConversationController::setError(const QString &error) {
    m_error = error;
    Q_EMIT stateChanged();
}

void EditConversationController::save(const QString &text) { spawn(handleSave(text), "EditConversationController.save"); }

void EditConversationController::deleteConfirmed() { spawn(handleDelete(), "EditConversationController.delete"); }

void EditConversationController::removeUserGrant(const QString &userId) {
    spawn(handleRemoveUserGrant(userId), "EditConversationController.removeGrant");
}

void EditConversationController::reloadMembers() { spawn(loadMembers(), "EditConversationController.loadMembers"); }

// Each call takes the next number from m_membersLoad. If load 2 starts while load 1 is waiting,
// the answer to load 1 finds the counter at 2 and is dropped, whichever arrives first.
QCoro::Task<> EditConversationController::loadMembers() {
    QPointer<EditConversationController> self(this);
    // Removals may each reload; only the newest load's answer is kept.
    const quint64 load = ++m_membersLoad;
    m_loadingMembers = true;
    // Cleared directly instead of through setError(), so that stateChanged goes out once, after
    // both signals' values are in place.
    m_error.clear();
    Q_EMIT membersChanged();
    Q_EMIT stateChanged();
    const QString id = m_conversation.id;
    const auto result = co_await m_deps.members->execute(id);
    // A superseded load returns without clearing m_loadingMembers, because the newer load is still
    // running and will clear it.
    if (!self || load != m_membersLoad) co_return;
    // A failed load leaves the previous members in place and only sets the error.
    if (result.isSuccess()) m_members = result.value();
    else m_error = QStringLiteral("Не удалось загрузить участников");
    m_loadingMembers = false;
    Q_EMIT membersChanged();
    Q_EMIT stateChanged();
}

QCoro::Task<> EditConversationController::handleSave(QString text) {
    // An unchanged name sends no request and emits no finished(), so the page stays open.
    if (m_saving || !hasNameChanged(text)) co_return;
    QPointer<EditConversationController> self(this);
    m_saving = true;
    // Besides clearing the old error, this emits stateChanged, which is what announces that saving
    // has become true. The flag must therefore be set first.
    setError({});
    // The id and name are copied before the wait, so the local update below applies to the
    // conversation the request was sent for, even if startWith() has since replaced
    // m_conversation.
    const QString id = m_conversation.id;
    const QString name = text.trimmed();
    const auto result = co_await m_deps.update->execute(id, name);
    if (!self) co_return;
    m_saving = false;
    if (result.isSuccess()) {
        m_deps.conversations->updateConversationLocally(id, name);
        // m_saving is already false here, so listeners see the settled state before finished()
        // tells the page to close.
        Q_EMIT stateChanged();
        Q_EMIT finished();
        co_return;
    }
    setError(result.errorMessage());
}

QCoro::Task<> EditConversationController::handleDelete() {
    // A second confirmation during a running deletion is ignored, so one deletion sends one
    // request.
    if (m_deleting) co_return;
    QPointer<EditConversationController> self(this);
    m_deleting = true;
    setError({});
    const QString id = m_conversation.id;
    const auto result = co_await m_deps.remove->execute(id);
    if (!self) co_return;
    m_deleting = false;
    if (result.isSuccess()) {
        // Takes the conversation out of the shared provider only after the use case reported
        // success; on failure it stays there and the error is shown.
        m_deps.conversations->removeConversationLocally(id);
        Q_EMIT stateChanged();
        Q_EMIT finished();
        co_return;
    }
    setError(result.errorMessage());
}

// Has no busy check, so several removals may overlap. Each success starts its own reload, and the
// load counter in loadMembers() settles which answer counts.
QCoro::Task<> EditConversationController::handleRemoveUserGrant(QString userId) {
    QPointer<EditConversationController> self(this);
    const QString remove = QStringLiteral("REMOVE");
    const QString subject = QStringLiteral("user");
    const QString id = m_conversation.id;
    const auto result = co_await m_deps.access->execute(remove, id, userId, subject);
    if (!self) co_return;
    if (result.isFailure()) {
        setError(result.errorMessage());
        co_return;
    }
    // The list is fetched again instead of being edited here. Nothing follows this wait, so the
    // controller needs no further check after it.
    co_await loadMembers();
}

} // namespace vintorra
