/*
 * Turns the picked people and tags into one creation request and tells the page how it ended.
 * create() starts handleCreate() as a task, which checks the picks and the user, sets the busy
 * flag and awaits the provider. Success ends in finished(true), failure in the error banner.
 * creating() joins this page's busy flag with the provider's, so the change signals of both are
 * passed on as creatingChanged.
 */
#include "presentation/widgets/conversations/add_members_controller.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/widgets/conversations/registry_lookups.h"

#include <QPointer>

namespace vintorra {

AddMembersController::AddMembersController(QObject *parent)
    : AddMembersController(Dependencies{fromRegistry(), &getIt<ConversationsProvider>(), &signedInUserIdFromRegistry}, parent) {}

// The base is initialised first, so currentUserId is called before it is moved into the member. It
// must hold a callable, as calling an empty std::function throws.
AddMembersController::AddMembersController(Dependencies dependencies, QObject *parent)
    : AccessPickerController(dependencies.pickers, dependencies.currentUserId(), parent),
      m_conversations(*dependencies.conversations),
      m_currentUserId(std::move(dependencies.currentUserId)) {
    connect(&m_conversations, &ConversationsProvider::creationChanged, this, &AddMembersController::creatingChanged);
    connect(this, &AccessPickerController::busyChanged, this, &AddMembersController::creatingChanged);
}

void AddMembersController::start(const QString &name, const QString &spaceId, bool voice) { setUp(name, spaceId, voice); }

bool AddMembersController::creating() const { return busy() || m_conversations.isCreating(); }

void AddMembersController::create() { spawn(handleCreate(), "AddMembersController.create"); }

QCoro::Task<> AddMembersController::handleCreate() {
    if (busy() || !hasSelection()) co_return;
    // Asked again here, since the selection keeps the id it was given at construction.
    const std::optional<QString> userId = m_currentUserId();
    if (!userId) {
        setError(QStringLiteral("Пользователь не авторизован"));
        co_return;
    }
    // The page can go while the request runs, so no member may be touched after the await until
    // this pointer is checked.
    QPointer<AddMembersController> self(this);
    setBusy(true);
    setError({});
    // Arguments built before the await: GCC 12 may destroy temporaries made inside a co_await twice.
    const QString name = conversationName();
    const QString space = spaceId();
    const std::optional<QStringList> memberIds = selection().userIds();
    // No picked tags are passed as nullopt, not as an empty list.
    const std::optional<QStringList> tagIds =
        selection().tagIds().isEmpty() ? std::nullopt : std::optional<QStringList>(selection().tagIds());
    const ConversationType type = voice() ? ConversationType::voice : ConversationType::chat;
    const auto result = co_await m_conversations.createConversation(false, name, space, *userId, memberIds, tagIds, type);
    if (!self) co_return;
    if (result.isSuccess()) {
        // The busy flag stays set on success, so another create() stops at the first check while
        // the page closes.
        Q_EMIT finished(true);
        co_return;
    }
    setError(result.errorMessage());
    setBusy(false);
}

} // namespace vintorra
