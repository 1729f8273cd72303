/*
 * Keeps the panel's own state, which is whether it is open, its message list and the id of the
 * thread it claims, next to a thread holder that the rest of the application shares. Opening the
 * panel builds the list once and, when the running call has an anchor, opens that call's thread in
 * the holder. A thread counts as shown only while the claimed id matches the holder's, so changes
 * made elsewhere are followed through threadChanged. Changing the conversation throws all of this
 * state away.
 */
#include "presentation/widgets/calls/voice_channel_chat_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/message_list_factory.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/thread_provider.h"
#include "presentation/widgets/threads/thread_opening.h"

namespace vintorra {

namespace {

// The call's chat as its root row stands until the channel's own notice is at hand: a guest call's
// notice under the anchor's id, whose thread is the call's chat.
Message callThreadRoot(const QString &anchorId, const QString &threadId, const QString &conversationId,
                       const QDateTime &startedAt) {
    Message root;
    root.id = anchorId;
    root.conversationId = conversationId;
    root.sentAt = startedAt;
    root.status = MessageStatus::pending;
    // The reply count keeps its default here, and openCallThread() hands it to the holder along
    // with this root.
    ThreadInfo thread;
    thread.threadId = threadId;
    thread.title = QStringLiteral("Чат звонка");
    root.thread = thread;
    root.isSystem = true;
    root.systemType = QStringLiteral("guest_call_thread");
    return root;
}

} // namespace

VoiceChannelChatModel::VoiceChannelChatModel(QObject *parent)
    : VoiceChannelChatModel(Dependencies{ServiceLocator::instance().find<MessageListFactory>(),
                                         ServiceLocator::instance().find<ConversationsProvider>(),
                                         ServiceLocator::instance().find<RtcProvider>(),
                                         ServiceLocator::instance().find<ThreadProvider>()},
                            parent) {}

VoiceChannelChatModel::VoiceChannelChatModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_lists(dependencies.lists), m_conversations(dependencies.conversations), m_calls(dependencies.calls),
      m_threads(dependencies.threads) {
    // hasCallThread is worked out from the call's state, so it has to be read again whenever the
    // call changes.
    if (m_calls) connect(m_calls, &RtcProvider::callChanged, this, &VoiceChannelChatModel::changed);
    // A thread closed or replaced elsewhere (its own back arrow, the main screen) is no longer the panel's.
    if (m_threads)
        connect(m_threads, &ThreadProvider::threadChanged, this, [this] {
            if (m_threadId && m_threads->threadId() != m_threadId) m_threadId.reset();
            Q_EMIT changed();
        });
}

VoiceChannelChatModel::~VoiceChannelChatModel() {
    // dispose() must run while the list still exists; the unique_ptr destroys it only after this
    // body.
    if (m_list) m_list->dispose();
}

void VoiceChannelChatModel::setConversationId(const QString &id) {
    if (m_conversationId == id) return;
    m_conversationId = id;
    // A list of another channel is not this page's chat.
    if (m_list) {
        m_list->dispose();
        m_list.reset();
    }
    // The panel starts closed on the new channel, and the next toggle() builds a list for the new
    // id.
    m_open = false;
    m_threadId.reset();
    Q_EMIT changed();
}

QObject *VoiceChannelChatModel::messagesObject() const { return m_list.get(); }

bool VoiceChannelChatModel::threadShown() const {
    return m_open && m_threadId && m_threads && m_threads->threadId() == m_threadId;
}

// Gives a value only when the user's current channel and the provider's room both belong to this
// conversation; an empty anchor counts as none. A value therefore means that currentRoom() is set,
// which openCallThread() relies on.
std::optional<QString> VoiceChannelChatModel::callThreadAnchor() const {
    if (!m_calls || m_conversationId.isEmpty() || m_calls->currentVoiceChannelConversationId() != m_conversationId)
        return std::nullopt;
    const std::optional<RtcRoom> &room = m_calls->currentRoom();
    if (!room || room->conversationId != m_conversationId || !room->callThreadAnchorId || room->callThreadAnchorId->isEmpty())
        return std::nullopt;
    return room->callThreadAnchorId;
}

void VoiceChannelChatModel::ensureList() {
    // A list already made is kept, so closing and reopening the panel does not load the channel
    // again.
    if (m_list || !m_lists) return;
    m_list = m_lists->createVoiceChannelList();
    std::optional<Conversation> channel;
    if (m_conversations)
        for (const Conversation &listed : m_conversations->voiceChannels())
            if (listed.id == m_conversationId) channel = listed;
    if (channel) {
        MessagesProvider::Selection selection;
        // With the channel's record at hand, the list also learns where reading left off; an
        // unlisted channel is selected by its bare id.
        selection.lastReadIndex = channel->lastReadIndex;
        m_list->setSelectedConversation(channel, selection);
    } else {
        m_list->setCurrentConversation(m_conversationId);
    }
    // Comes after the selection, so the list is activated with its channel already set.
    m_list->activate();
}

void VoiceChannelChatModel::toggle() {
    if (m_conversationId.isEmpty()) return;
    if (m_open) return close();
    ensureList();
    // Without a factory there is no list to show, and the panel stays closed.
    if (!m_list) return;
    m_open = true;
    if (const std::optional<QString> anchor = callThreadAnchor()) openCallThread(*anchor);
    Q_EMIT changed();
}

void VoiceChannelChatModel::openCallThread(const QString &anchorId) {
    if (!m_threads || !m_calls) return;
    // The channel's notice, once loaded, is the root as the channel shows it and knows its thread;
    // until then the anchor stands for both.
    const Message *notice = m_list ? m_list->getMessageById(anchorId) : nullptr;
    QString threadId = anchorId;
    // A notice whose thread has no id yet falls back to the anchor's id.
    if (notice && notice->thread && !notice->thread->threadId.isEmpty()) threadId = notice->thread->threadId;
    const Message root = notice ? *notice : callThreadRoot(anchorId, threadId, m_conversationId, m_calls->currentRoom()->startedAt);
    if (m_conversations) m_conversations->clearPinnedThreadUnread(threadId);
    m_threads->openThread(threadId, m_conversationId, root,
                          root.thread ? std::optional<qint64>(root.thread->replyCount) : std::nullopt);
    // Set after openThread(): with the id set earlier, a threadChanged sent while the holder still
    // had another thread would make the constructor's handler drop it again.
    m_threadId = threadId;
}

void VoiceChannelChatModel::close() {
    // threadShown() needs m_open and m_threadId, so the thread is dealt with before either is
    // cleared. The message list stays for the next opening.
    if (!m_open) return;
    // The thread was opened for this panel; it goes with it.
    if (threadShown()) m_threads->closeThread();
    m_open = false;
    m_threadId.reset();
    Q_EMIT changed();
}

void VoiceChannelChatModel::openThreadOfMessage(const QString &messageId) {
    const Message *message = m_list ? m_list->getMessageById(messageId) : nullptr;
    if (!message || !m_open) return;
    // The message is passed by value, since the list may change or drop its own copy while the
    // task waits.
    spawn(handleOpenThread(*message), "VoiceChannelChatModel.openThread");
}

QCoro::Task<> VoiceChannelChatModel::handleOpenThread(Message message) {
    QPointer<VoiceChannelChatModel> self(this);
    QPointer<ThreadProvider> threads = m_threads;
    // The namespace is needed: inside the class the plain name finds the member function, which
    // takes an id.
    const std::optional<QString> failure = co_await vintorra::openThreadOfMessage(std::move(message), m_conversations, m_threads);
    if (!self) co_return;
    if (failure) {
        Q_EMIT failed(*failure);
        co_return;
    }
    // The panel may have been closed during the wait; it then makes no claim on the thread.
    if (!threads || !m_open) co_return;
    // The id is read from the holder, as the message may have had no thread before this call.
    m_threadId = threads->threadId();
    Q_EMIT changed();
}

void VoiceChannelChatModel::closeThread() {
    // Leaves alone a thread that the holder has open but this panel does not show. The panel
    // itself stays open, on the channel's messages.
    if (!threadShown()) return;
    m_threads->closeThread();
    m_threadId.reset();
    Q_EMIT changed();
}

} // namespace vintorra
