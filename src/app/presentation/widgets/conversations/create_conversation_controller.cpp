/*
 * Runs the creation form from input to request. The setters store the form's state and emit
 * formChanged, which is relayed as creatingChanged. submit() branches on m_public: createPublic()
 * sends the request itself and ends in finished(), while goToMembersStep() sends nothing and hands
 * the trimmed name on through membersStepRequested. Both paths call validate() first and
 * targetSpace() second, so a bad name is reported before a missing space.
 */
#include "presentation/widgets/conversations/create_conversation_controller.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/widgets/conversations/registry_lookups.h"

#include <QPointer>

namespace vintorra {

namespace {

// Passes the two lookup functions themselves, not their results, so the space and the user are
// read when the form is submitted, not when the controller is built.
CreateConversationController::Dependencies fromRegistry() {
    CreateConversationController::Dependencies deps;
    deps.conversations = &getIt<ConversationsProvider>();
    deps.currentSpaceId = &currentSpaceIdFromRegistry;
    deps.currentUserId = &signedInUserIdFromRegistry;
    return deps;
}

} // namespace

CreateConversationController::CreateConversationController(QObject *parent)
    : CreateConversationController(fromRegistry(), parent) {}

// dependencies.conversations is dereferenced here, so it must not be null and must outlive the
// controller. The two callbacks may be empty; an empty one counts as no space or no user.
CreateConversationController::CreateConversationController(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_conversations(*dependencies.conversations),
      m_currentSpaceId(std::move(dependencies.currentSpaceId)),
      m_currentUserId(std::move(dependencies.currentUserId)) {
    connect(&m_conversations, &ConversationsProvider::creationChanged, this, &CreateConversationController::creatingChanged);
    // creating() also depends on m_busy, whose changes are announced only by formChanged. Without
    // this relay, bindings on creating would miss the form's own busy state.
    connect(this, &CreateConversationController::formChanged, this, &CreateConversationController::creatingChanged);
}

QString CreateConversationController::validateChatName(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("Название беседы обязательно");
    if (name.size() > kMaxNameLength) return QStringLiteral("Название беседы должно быть не более 100 символов");
    return {};
}

// The minimum counts the trimmed name and the maximum the raw one: " a " fails with one unit left,
// and 99 letters with two spaces around them fail as 101.
QString CreateConversationController::validateVoiceName(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Название канала обязательно");
    if (trimmed.size() < kMinVoiceNameLength) return QStringLiteral("Название канала должно содержать не менее 2 символов");
    if (name.size() > kMaxNameLength) return QStringLiteral("Название канала должно быть не более 100 символов");
    return {};
}

void CreateConversationController::setVoice(bool voice) {
    if (voice == m_voice) return;
    m_voice = voice;
    Q_EMIT formChanged();
}

void CreateConversationController::setSpaceId(const QString &spaceId) {
    if (spaceId == m_spaceId) return;
    m_spaceId = spaceId;
    Q_EMIT formChanged();
}

void CreateConversationController::setPublic(bool isPublic) {
    if (isPublic == m_public) return;
    m_public = isPublic;
    Q_EMIT formChanged();
}

bool CreateConversationController::creating() const { return m_busy || m_conversations.isCreating(); }

void CreateConversationController::setError(const QString &error) {
    m_error = error;
    Q_EMIT formChanged();
}

// Emits formChanged on success too, because an empty m_nameError is what clears the message of an
// earlier attempt.
bool CreateConversationController::validate(const QString &name) {
    m_nameError = m_voice ? validateVoiceName(name) : validateChatName(name);
    Q_EMIT formChanged();
    return m_nameError.isEmpty();
}

// A voice channel uses only the space given through setSpaceId(), with an empty id meaning none. A
// chat ignores that id and asks the callback each time.
std::optional<QString> CreateConversationController::targetSpace() const {
    if (m_voice) return m_spaceId.isEmpty() ? std::nullopt : std::optional<QString>(m_spaceId);
    return m_currentSpaceId ? m_currentSpaceId() : std::nullopt;
}

void CreateConversationController::submit(const QString &name) {
    if (m_public) spawn(createPublic(name), "CreateConversationController.create");
    else goToMembersStep(name);
}

// For a private conversation Enter does nothing, so the members step opens only through submit().
void CreateConversationController::submitFromEnter(const QString &name) {
    if (m_public) spawn(createPublic(name), "CreateConversationController.create");
}

QCoro::Task<> CreateConversationController::createPublic(QString name) {
    // Refuses a second run while this form is sending or the shared provider is creating something
    // for another caller.
    if (m_busy || creating()) co_return;
    if (!validate(name)) co_return;
    const std::optional<QString> space = targetSpace();
    if (!space) {
        setError(QStringLiteral("Пространство не выбрано"));
        co_return;
    }
    const std::optional<QString> userId = m_currentUserId ? m_currentUserId() : std::nullopt;
    if (!userId) {
        setError(QStringLiteral("Пользователь не авторизован"));
        co_return;
    }
    // The controller can be destroyed while the request is awaited. The pointer then becomes null,
    // and the coroutine must return before it touches a member or emits a signal.
    QPointer<CreateConversationController> self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT formChanged();
    const QString trimmed = name.trimmed();
    const ConversationType type = m_voice ? ConversationType::voice : ConversationType::chat;
    const std::optional<QStringList> none;
    const auto result = co_await m_conversations.createConversation(true, trimmed, *space, *userId, none, none, type);
    if (!self) co_return;
    // m_busy stays true on success, so a further press before the page has closed is stopped by
    // the check at the top. Only a failure reopens the form.
    if (result.isSuccess()) {
        Q_EMIT finished();
        co_return;
    }
    m_busy = false;
    setError(result.errorMessage());
}

void CreateConversationController::goToMembersStep(const QString &name) {
    if (!validate(name)) return;
    const std::optional<QString> space = targetSpace();
    if (!space) {
        setError(QStringLiteral("Пространство не выбрано"));
        return;
    }
    Q_EMIT membersStepRequested(name.trimmed(), *space, m_voice);
}

} // namespace vintorra
