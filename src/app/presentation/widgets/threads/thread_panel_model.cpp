/*
 * Presents the open thread by reading the thread, conversations and tags holders afresh on each
 * getter call; it keeps only the root row, the busy flag and the last failure text. The holders'
 * signals are merged into one `changed`, on which bindings read the getters again. Pin and rename
 * requests run as coroutines that may outlive the model. Their failure text arrives apart from
 * their result, through threadActionFailed, and waits in m_lastFailure until the request answers
 * false.
 */
#include "presentation/widgets/threads/thread_panel_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/thread_provider.h"
#include "presentation/widgets/threads/thread_rules.h"

#include <QPointer>

namespace vintorra {

ThreadPanelModel::ThreadPanelModel(QObject *parent)
    : ThreadPanelModel(Dependencies{&getIt<ThreadProvider>(), &getIt<ConversationsProvider>(), &getIt<SpaceTagsProvider>()},
                       parent) {}

ThreadPanelModel::ThreadPanelModel(Dependencies dependencies, QObject *parent) : QObject(parent), m_deps(dependencies) {
    m_root.setStandalone(true);
    m_root.setMessages(&m_rootRow);
    // Called once by hand, so a thread that is already open when the model is made has its root
    // row without waiting for a signal.
    showRoot();
    // Connected before `changed`: Qt calls slots in the order of connection, so the root row is up
    // to date when listeners react.
    connect(m_deps.threads, &ThreadProvider::threadChanged, this, &ThreadPanelModel::showRoot);
    connect(m_deps.threads, &ThreadProvider::threadChanged, this, &ThreadPanelModel::changed);
    connect(m_deps.conversations, &ConversationsProvider::threadsChanged, this, &ThreadPanelModel::changed);
    connect(m_deps.conversations, &ConversationsProvider::listsChanged, this, &ThreadPanelModel::changed);
    connect(m_deps.tags, &SpaceTagsProvider::permissionsChanged, this, &ThreadPanelModel::changed);
    connect(m_deps.conversations, &ConversationsProvider::threadActionFailed, this,
            [this](const QString &text) { m_lastFailure = text; });
}

bool ThreadPanelModel::isOpen() const { return m_deps.threads->isOpen(); }

QString ThreadPanelModel::title() const {
    if (!isOpen()) return {};
    const auto &root = m_deps.threads->rootMessage();
    std::optional<QString> rootTitle;
    // The root's own text comes first; the fixed call title serves only a notice whose text is
    // blank. With neither, rootTitle stays unset and resolveTitle falls back to its default.
    if (root && !root->text.trimmed().isEmpty()) rootTitle = ConversationsProvider::threadTitleFor(root->text);
    // A guest call's notice speaks for the service, not for a person: its thread is the call's chat.
    else if (root && root->isSystem && root->systemType == QLatin1String("guest_call_thread")) rootTitle = QStringLiteral("Чат звонка");
    return threadrules::resolveTitle(m_deps.conversations->allPinnedThreads(), m_deps.threads->threadIdText(), rootTitle);
}

QString ThreadPanelModel::subtitle() const {
    // The parent id is sought among the conversations, then among the direct chats; found in
    // neither, it leaves the subtitle empty.
    const QString parentId = m_deps.threads->parentConversationIdText();
    for (const Conversation &c : m_deps.conversations->conversations())
        if (c.id == parentId) return QStringLiteral("в #") + c.name;
    for (const DirectChat &chat : m_deps.conversations->directChats())
        if (chat.id == parentId) return QStringLiteral("в чате с ") + chat.companion.displayName();
    return {};
}

void ThreadPanelModel::showRoot() {
    const std::optional<Message> &root = m_deps.threads->rootMessage();
    // A threadChanged for the root already on show leaves the row alone, so the timeline is not
    // reset for nothing.
    if (root && m_rootRow.count() == 1 && m_rootRow.at(0).id == root->id) return;
    m_rootRow.resetTo(root ? QList<Message>{*root} : QList<Message>());
}

QAbstractItemModel *ThreadPanelModel::replies() const {
    // qobject_cast answers null both for no object and for one of another type, so the check below
    // covers both.
    auto *list = qobject_cast<MessagesProvider *>(m_deps.threads->threadMessagesObject());
    return list ? list->model() : nullptr;
}

QObject *ThreadPanelModel::messages() const { return m_deps.threads->threadMessagesObject(); }

bool ThreadPanelModel::isPinned() const { return m_deps.conversations->isPinnedThread(m_deps.threads->threadIdText()); }

bool ThreadPanelModel::canPin() const { return m_deps.tags->permissions().canPinThread(); }

void ThreadPanelModel::togglePin() { spawn(handleTogglePin(), "ThreadPanelModel.togglePin"); }

QCoro::Task<> ThreadPanelModel::handleTogglePin() {
    // The busy flag is set before the first co_await, so a second tap during a running request
    // ends here.
    if (m_pinning || !isOpen()) co_return;
    QPointer<ThreadPanelModel> self(this);
    // Both ids are copied before the await, so the request stays with this thread even if another
    // is opened meanwhile.
    const QString threadId = m_deps.threads->threadIdText();
    const QString parentId = m_deps.threads->parentConversationIdText();
    m_pinning = true;
    Q_EMIT changed();
    ConversationsProvider *conversations = m_deps.conversations;
    m_lastFailure.clear();
    // Unpinning needs the thread id alone. Pinning needs the parent too; without one no request is
    // sent and the flag is simply lowered again below.
    if (isPinned()) {
        const bool unpinned = co_await conversations->unpinThread(threadId);
        if (self && !unpinned) tellFailure();
    } else if (!parentId.isEmpty()) {
        const bool pinned = co_await conversations->pinThread(threadId, parentId);
        if (self && !pinned) tellFailure();
    }
    // The model may have been destroyed during the await, so members are touched only once `self`
    // is known to be alive.
    if (!self) co_return;
    m_pinning = false;
    Q_EMIT changed();
}

void ThreadPanelModel::rename(const QString &typed) {
    // The typed text is compared with the title on show, fallback included: confirming an
    // untouched "Тред" sends nothing.
    const std::optional<QString> newTitle = threadrules::renamedTitle(typed, title());
    if (!newTitle || !isOpen()) return;
    spawn(handleRename(m_deps.threads->threadIdText(), *newTitle), "ThreadPanelModel.rename");
}

// Takes its strings by value, so they live in the coroutine's frame and outlast the caller's
// variables across the await.
QCoro::Task<> ThreadPanelModel::handleRename(QString threadId, QString title) {
    QPointer<ThreadPanelModel> self(this);
    m_lastFailure.clear();
    const bool renamed = co_await m_deps.conversations->updateThreadTitle(threadId, title);
    if (self && !renamed) tellFailure();
}

// A change that ended with the session tells nothing: the holder gave no reason for it.
void ThreadPanelModel::tellFailure() {
    if (!m_lastFailure.isEmpty()) Q_EMIT snackbar(m_lastFailure);
}

void ThreadPanelModel::close() { m_deps.threads->closeThread(); }

} // namespace vintorra
