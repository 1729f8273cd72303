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
    showRoot();
    connect(m_deps.threads, &ThreadProvider::threadChanged, this, &ThreadPanelModel::showRoot);
    connect(m_deps.threads, &ThreadProvider::threadChanged, this, &ThreadPanelModel::changed);
    connect(m_deps.conversations, &ConversationsProvider::threadsChanged, this, &ThreadPanelModel::changed);
    connect(m_deps.conversations, &ConversationsProvider::listsChanged, this, &ThreadPanelModel::changed);
    connect(m_deps.tags, &SpaceTagsProvider::permissionsChanged, this, &ThreadPanelModel::changed);
}

bool ThreadPanelModel::isOpen() const { return m_deps.threads->isOpen(); }

QString ThreadPanelModel::title() const {
    if (!isOpen()) return {};
    const auto &root = m_deps.threads->rootMessage();
    std::optional<QString> rootTitle;
    if (root && !root->text.trimmed().isEmpty()) rootTitle = ConversationsProvider::threadTitleFor(root->text);
    return threadrules::resolveTitle(m_deps.conversations->allPinnedThreads(), m_deps.threads->threadIdText(), rootTitle);
}

QString ThreadPanelModel::subtitle() const {
    const QString parentId = m_deps.threads->parentConversationIdText();
    for (const Conversation &c : m_deps.conversations->conversations())
        if (c.id == parentId) return QStringLiteral("в #") + c.name;
    for (const DirectChat &chat : m_deps.conversations->directChats())
        if (chat.id == parentId) return QStringLiteral("в чате с ") + chat.companion.displayName();
    return {};
}

void ThreadPanelModel::showRoot() {
    const std::optional<Message> &root = m_deps.threads->rootMessage();
    if (root && m_rootRow.count() == 1 && m_rootRow.at(0).id == root->id) return;
    m_rootRow.resetTo(root ? QList<Message>{*root} : QList<Message>());
}

QAbstractItemModel *ThreadPanelModel::replies() const {
    auto *list = qobject_cast<MessagesProvider *>(m_deps.threads->threadMessagesObject());
    return list ? list->model() : nullptr;
}

QObject *ThreadPanelModel::messages() const { return m_deps.threads->threadMessagesObject(); }

bool ThreadPanelModel::isPinned() const { return m_deps.conversations->isPinnedThread(m_deps.threads->threadIdText()); }

bool ThreadPanelModel::canPin() const { return m_deps.tags->permissions().canPinThread(); }

void ThreadPanelModel::togglePin() { spawn(handleTogglePin(), "ThreadPanelModel.togglePin"); }

QCoro::Task<> ThreadPanelModel::handleTogglePin() {
    if (m_pinning || !isOpen()) co_return;
    QPointer<ThreadPanelModel> self(this);
    const QString threadId = m_deps.threads->threadIdText();
    const QString parentId = m_deps.threads->parentConversationIdText();
    m_pinning = true;
    Q_EMIT changed();
    if (isPinned()) {
        co_await m_deps.conversations->unpinThread(threadId);
    } else if (!parentId.isEmpty()) {
        const bool pinned = co_await m_deps.conversations->pinThread(threadId, parentId);
        if (self && !pinned) Q_EMIT snackbar(ConversationsProvider::kPinLimitText);
    }
    if (!self) co_return;
    m_pinning = false;
    Q_EMIT changed();
}

void ThreadPanelModel::rename(const QString &typed) {
    const std::optional<QString> newTitle = threadrules::renamedTitle(typed, title());
    if (!newTitle || !isOpen()) return;
    spawn([](ConversationsProvider *conversations, QString id, QString text) -> QCoro::Task<> {
        co_await conversations->updateThreadTitle(id, text);
    }(m_deps.conversations, m_deps.threads->threadIdText(), *newTitle), "ThreadPanelModel.rename");
}

void ThreadPanelModel::close() { m_deps.threads->closeThread(); }

} // namespace vintorra
