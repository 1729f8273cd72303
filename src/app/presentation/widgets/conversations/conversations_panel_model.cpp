/*
 * Joins the panel to the providers it reads from and acts on, where a null provider switches off
 * what depends on it. Provider signals are passed on as the panel's own, and list, space or
 * selection changes also queue a permission check. Actions that wait for a reply run as spawned
 * coroutines, and failures of opening or unpinning a thread come back through the snackbar signal.
 * Coroutines that use the model after an await hold a QPointer to it, because the panel may be
 * destroyed meanwhile.
 */
#include "presentation/widgets/conversations/conversations_panel_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversation_info_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/widgets/conversations/registry_lookups.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/thread_provider.h"
#include "presentation/widgets/threads/thread_opening.h"
#include "presentation/widgets/threads/thread_rules.h"
#include "domain/entities/message.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include "presentation/utils/after_frame.h"


namespace vintorra {

// From QML: what the registry holds; a screen shown without the conversations area gets an empty panel.
ConversationsPanelModel::ConversationsPanelModel(QObject *parent)
    : ConversationsPanelModel(Dependencies{ServiceLocator::instance().find<ConversationsProvider>(),
                                           ServiceLocator::instance().find<SpaceTagsProvider>(), &signedInUserIdFromRegistry,
                                           ServiceLocator::instance().find<ThreadProvider>(),
                                           ServiceLocator::instance().find<MessagesProvider>(),
                                           ServiceLocator::instance().find<ConversationInfoProvider>(),
                                           ServiceLocator::instance().find<PresenceProvider>()},
                              parent) {}

ConversationsPanelModel::ConversationsPanelModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // Connected before the return below, so the rights still update when there is no conversations
    // provider.
    if (m_deps.tags)
        connect(m_deps.tags, &SpaceTagsProvider::permissionsChanged, this, &ConversationsPanelModel::permissionsChanged);
    ConversationsProvider *conversations = m_deps.conversations;
    if (!conversations) return;
    connect(conversations, &ConversationsProvider::statusChanged, this, &ConversationsPanelModel::bodyChanged);
    connect(conversations, &ConversationsProvider::listsChanged, this, &ConversationsPanelModel::bodyChanged);
    connect(conversations, &ConversationsProvider::listsChanged, this, &ConversationsPanelModel::scheduleEnsure);
    connect(conversations, &ConversationsProvider::listsChanged, this, &ConversationsPanelModel::askCompanionPresences);
    connect(conversations, &ConversationsProvider::currentSpaceChanged, this, &ConversationsPanelModel::scheduleEnsure);
    connect(conversations, &ConversationsProvider::selectedConversationChanged, this,
            &ConversationsPanelModel::scheduleEnsure);
    // The lists may have been filled before this model existed, with no further signal to come, so
    // both steps run once by hand.
    scheduleEnsure();
    askCompanionPresences();
}

// The holder loads only the people it does not know yet, and follows them after that; the list
// changes with every frame, so only a changed set of companions asks.
void ConversationsPanelModel::askCompanionPresences() {
    // Only the presence provider needs a check: this runs from the constructor after its null
    // test, or from a signal of the conversations provider itself.
    if (!m_deps.presence) return;
    QStringList companions;
    for (const DirectChat &chat : m_deps.conversations->directChats())
        if (!chat.companion.isDeleted && !chat.companion.id.isEmpty()) companions.append(chat.companion.id);
    // The comparison includes order, so [b, a] after [a, b] asks again. With no companions at the
    // start, the empty list equals the initial one and nothing is asked.
    if (companions == m_askedCompanions) return;
    m_askedCompanions = companions;
    m_deps.presence->requestPresences(companions);
}

// The three flags share one signal, so a change of one makes bindings on all of them read again.
// The early return keeps an unchanged value from emitting.
void ConversationsPanelModel::setConversationsExpanded(bool expanded) {
    if (expanded == m_conversationsExpanded) return;
    m_conversationsExpanded = expanded;
    Q_EMIT expandedChanged();
}

void ConversationsPanelModel::setVoiceChannelsExpanded(bool expanded) {
    if (expanded == m_voiceExpanded) return;
    m_voiceExpanded = expanded;
    Q_EMIT expandedChanged();
}

void ConversationsPanelModel::setDirectChatsExpanded(bool expanded) {
    if (expanded == m_directExpanded) return;
    m_directExpanded = expanded;
    Q_EMIT expandedChanged();
}

ConversationsPanelModel::Body ConversationsPanelModel::body() const {
    // A missing provider shows as an empty panel, not as an error.
    if (!m_deps.conversations) return Body::Empty;
    const ConversationsProvider &c = *m_deps.conversations;
    if (c.isLoading()) return Body::Loading;
    // Tested before the lists, so an error hides conversations that are still held.
    if (c.error()) return Body::Error;
    if (c.conversations().isEmpty() && c.directChats().isEmpty()) return Body::Empty;
    return Body::List;
}

QString ConversationsPanelModel::errorText() const {
    return m_deps.conversations ? m_deps.conversations->errorText() : QString();
}

bool ConversationsPanelModel::hasDirectChats() const {
    return m_deps.conversations && !m_deps.conversations->directChats().isEmpty();
}

// Without a tags provider the right is refused, as in the two methods below.
bool ConversationsPanelModel::canEdit() const { return m_deps.tags && m_deps.tags->permissions().canEditConversation(); }

bool ConversationsPanelModel::canCreateVoiceChannel() const {
    return m_deps.tags && m_deps.tags->permissions().canCreateVoiceChannel();
}

bool ConversationsPanelModel::canPinThread() const { return m_deps.tags && m_deps.tags->permissions().canPinThread(); }

void ConversationsPanelModel::retry() {
    if (!m_deps.conversations) return;
    const std::optional<QString> &space = m_deps.conversations->currentSpaceId();
    // With no current space there is nothing to load again, and the press does nothing.
    if (!space) return;
    spawn(m_deps.conversations->loadConversations(*space, true), "ConversationsPanelModel.retry");
}

void ConversationsPanelModel::scheduleEnsure() {
    // Several signals can come from one change. If the lists, the space and the selection all
    // signal before the callback runs, the first queues it and the other two return here, giving
    // one check.
    if (m_ensureQueued) return;
    m_ensureQueued = true;
    afterFrame(this, [this] {
        // Cleared before the check, so a change signalled during it can queue another.
        m_ensureQueued = false;
        ensurePermissions();
    });
}

void ConversationsPanelModel::ensurePermissions() {
    if (!m_deps.conversations || !m_deps.tags) return;
    const std::optional<QString> &space = m_deps.conversations->currentSpaceId();
    // The function itself is optional here, and calling an empty one would throw. Without it the
    // user counts as unknown and no request is made.
    const std::optional<QString> user = m_deps.currentUserId ? m_deps.currentUserId() : std::nullopt;
    if (!space || !user) return;
    spawn(m_deps.tags->ensurePermissionsLoaded(*space, *user), "ConversationsPanelModel.ensurePermissions");
}

void ConversationsPanelModel::openPinnedThread(const QString &threadId, const QString &conversationId) {
    if (!m_deps.conversations) return;
    spawn(handleOpenPinnedThread(threadId, conversationId), "ConversationsPanelModel.openPinnedThread");
}

// The ids are taken by value because the coroutine outlives the call from QML: reference
// parameters could dangle after the first await.
QCoro::Task<> ConversationsPanelModel::handleOpenPinnedThread(QString threadId, QString conversationId) {
    QPointer<ConversationsPanelModel> self(this);
    std::optional<Message> root;
    QString failure;
    try {
        const QJsonObject data = co_await m_deps.conversations->getThreadData(threadId);
        if (!self) co_return;
        const QJsonValue rootJson = data.value(QLatin1String("root_message"));
        // A reply without a root message object ends here with no notice, since the snack bar
        // below is reached through an exception.
        if (!rootJson.isObject()) co_return;
        root = Message::fromJson(rootJson.toObject());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // An exception jumps over the check inside the try block, so it is repeated before the model
    // is used.
    if (!self) co_return;
    if (!root) {
        qWarning().noquote() << "Failed to open pinned thread: " + failure;
        Q_EMIT snackbar(QStringLiteral("Не удалось открыть тред"));
        co_return;
    }
    // The conversation is selected and the unread mark cleared even when there is no thread
    // provider to open the thread.
    m_deps.conversations->selectConversation(conversationId, true);
    m_deps.conversations->clearPinnedThreadUnread(threadId);
    if (!m_deps.threads) co_return;
    // A root without thread data gives nullopt, which keeps an unknown count apart from a count of
    // 0.
    const std::optional<qint64> replies =
        root->thread ? std::optional<qint64>(root->thread->replyCount) : std::nullopt;
    m_deps.threads->openThread(threadId, conversationId, *root, replies);
}

void ConversationsPanelModel::unpinThread(const QString &threadId) {
    if (!m_deps.conversations) return;
    spawn(handleUnpinThread(threadId), "ConversationsPanelModel.unpinThread");
}

QCoro::Task<> ConversationsPanelModel::handleUnpinThread(QString threadId) {
    QPointer<ConversationsPanelModel> self(this);
    // Success says nothing here; only a false result with the model still alive shows a notice.
    const bool done = co_await m_deps.conversations->unpinThread(threadId);
    if (self && !done) Q_EMIT snackbar(QStringLiteral("Не удалось открепить тред"));
}

void ConversationsPanelModel::openThreadOfMessage(const QString &messageId) {
    if (!m_deps.messages || !m_deps.threads || !m_deps.conversations) return;
    // The pointer leads into data the messages provider controls. handleOpenThread takes its
    // Message by value, so the coroutine works on a copy and does not need the pointer to stay
    // valid.
    const Message *message = m_deps.messages->getMessageById(messageId);
    if (!message) return;
    spawn(handleOpenThread(*message), "ConversationsPanelModel.openThread");
}

QCoro::Task<> ConversationsPanelModel::handleOpenThread(Message message) {
    QPointer<ConversationsPanelModel> self(this);
    // Registered for the application's life; only this model may go while a thread is started.
    const std::optional<QString> failure = co_await vintorra::openThreadOfMessage(std::move(message), m_deps.conversations, m_deps.threads);
    // The returned text is itself the notice, and nullopt means there is nothing to tell.
    if (self && failure) Q_EMIT snackbar(*failure);
}

QString ConversationsPanelModel::infoConversationId() const {
    if (!m_deps.conversations) return {};
    const std::optional<Conversation> &selected = m_deps.conversations->selectedConversation();
    return selected && !selected->isDirect ? selected->id : QString();
}

void ConversationsPanelModel::toggleInfo() {
    // A non-empty id proves that the provider exists and a conversation is selected, so both are
    // used below without another check. A direct chat gives an empty id and stops here.
    if (!m_deps.info || infoConversationId().isEmpty()) return;
    const std::optional<Conversation> &selected = m_deps.conversations->selectedConversation();
    // An open panel that shows another conversation is not closed but switched to the selected
    // one.
    if (m_deps.info->isOpen() && m_deps.info->conversationId() == selected->id) m_deps.info->close();
    else m_deps.info->open(*selected);
}

void ConversationsPanelModel::renameThread(const QString &threadId, const QString &typed, const QString &current) {
    const std::optional<QString> title = threadrules::renamedTitle(typed, current);
    if (!title || !m_deps.conversations) return;
    // The lambda captures nothing on purpose: the closure dies at the end of this statement, while
    // its by-value parameters live in the coroutine's frame until the rename ends. It does not use
    // this model, so it needs no QPointer.
    spawn([](ConversationsProvider *conversations, QString id, QString text) -> QCoro::Task<> {
        co_await conversations->updateThreadTitle(id, text);
    }(m_deps.conversations, threadId, *title), "ConversationsPanelModel.renameThread");
}

} // namespace vintorra
