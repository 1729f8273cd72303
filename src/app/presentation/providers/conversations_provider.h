#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/exceptions/result.h"
#include "core/utils/clock.h"
#include "core/utils/frame_gate.h"
#include "domain/entities/conversation.h"
#include "domain/entities/conversation_frames.h"
#include "domain/entities/direct_chat.h"
#include "domain/entities/thread_info.h"
#include "domain/entities/thread_root_message.h"
#include "presentation/providers/conversations/conversation_list_model.h"
#include "presentation/providers/conversations/conversations_selection_controller.h"
#include "presentation/providers/conversations/direct_chat_list_model.h"
#include "presentation/providers/conversations/record_list.h"
#include "presentation/providers/conversations/thread_sidebar_controller.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConnectionManager;
class ConversationCounterCoordinator;
class ConversationCreation;
class ConversationFrameDecoder;
class ConversationListLoader;
class ConversationMessageList;
class ConversationRealtimeHandler;
class ConversationThreads;
class CreateConversationUseCase;
class CreateThreadUseCase;
class GetPinnedThreadsUseCase;
class GetThreadDataUseCase;
class LoadConversationsUseCase;
class LoadDirectChatsUseCase;
class MessageFrameDecoder;
class PinThreadUseCase;
class StorageRepository;
class ThreadProvider;
class UnpinThreadUseCase;
class UpdateThreadTitleUseCase;

// The conversations of the current space: chats and channels, voice channels, direct chats (with the
// pending ones that exist only here until their first message), the selected conversation and its
// persistence per space ("last_conversation_<spaceId>"), the pinned and unread threads of each
// conversation, and the load and creation state. The hub of the feature: it keeps the lists with
// their models and tells what changed; its collaborators do the work on them, each one job: the
// loader (loads, reloads and the catch-up), the creation (new conversations, direct chats and
// threads), the threads (pins, titles, unread replies), the realtime handler (the service's frames)
// and the counter coordinator (the counters against what the user has seen).
//
// A busy holder: frames change it many times a second, so each group tells its own change — the
// lists (also row by row through the three list models), the threads, the selection, the load status,
// the creation status, the current space — and only when it changed.
//
// Loads carry a generation: a load overtaken by a newer one (another space) or by a sign-out drops
// what it brings after every wait, so one space's lists are never shown under another.
class ConversationsProvider : public QObject, public SessionScoped {
    Q_OBJECT
    // The list models reach QAbstractItemModel through a class template, a base the views' type
    // information cannot follow: given as item models, the views can hand them to proxies too.
    Q_PROPERTY(QAbstractItemModel *conversationsModel READ conversationsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *voiceChannelsModel READ voiceChannelsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *directChatsModel READ directChatsModel CONSTANT)
    Q_PROPERTY(QString currentSpaceId READ currentSpaceIdText NOTIFY currentSpaceChanged)
    Q_PROPERTY(bool hasSelectedConversation READ hasSelectedConversation NOTIFY selectedConversationChanged)
    Q_PROPERTY(QString selectedConversationId READ selectedConversationId NOTIFY selectedConversationChanged)
    Q_PROPERTY(QString selectedConversationName READ selectedConversationName NOTIFY selectedConversationChanged)
    Q_PROPERTY(QString selectedConversationType READ selectedConversationType NOTIFY selectedConversationChanged)
    Q_PROPERTY(bool selectedIsDirect READ selectedIsDirect NOTIFY selectedConversationChanged)
    Q_PROPERTY(bool selectedIsPublic READ selectedIsPublic NOTIFY selectedConversationChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY creationChanged)
    Q_PROPERTY(QString createError READ createErrorText NOTIFY creationChanged)

public:
    static constexpr Millis kConnectionWait = 10s;
    static constexpr Millis kLoadWaitStep = 50ms;
    static constexpr Millis kLoadWaitLimit = 2s;
    static constexpr Millis kDirectChatRetryDelay = 2s;
    static constexpr int kThreadTitleLimit = 30;
    static inline const QString kLastConversationKeyPrefix = QStringLiteral("last_conversation_");
    static inline const QString kNoConnectionText = QStringLiteral("Нет соединения с сервером");
    static inline const QString kPinLimitText = QStringLiteral("Максимум 3 закреплённых треда. Открепите один из существующих.");

    struct UseCases {
        LoadConversationsUseCase &loadConversations;
        LoadDirectChatsUseCase &loadDirectChats;
        CreateConversationUseCase &createConversation;
        CreateThreadUseCase &createThread;
        GetPinnedThreadsUseCase &getPinnedThreads;
        PinThreadUseCase &pinThread;
        UnpinThreadUseCase &unpinThread;
        UpdateThreadTitleUseCase &updateThreadTitle;
        GetThreadDataUseCase &getThreadData;
    };
    // The signed-in user's id, none when nobody is signed in.
    using CurrentUserId = std::function<std::optional<QString>()>;

    ConversationsProvider(UseCases useCases, ConversationFrameDecoder &frames, EventBus &bus, StorageRepository &storage,
                          ConversationMessageList &messages, CurrentUserId currentUserId, ConnectionManager &connection,
                          Clock &clock, QObject *parent = nullptr);
    ~ConversationsProvider() override;

    // --- wiring (registration) --------------------------------------------------------------------
    void setCounterCoordinator(ConversationCounterCoordinator *coordinator);
    ConversationCounterCoordinator *counterCoordinator() const;
    void setThreadProvider(ThreadProvider *threads);
    ConversationRealtimeHandler &realtimeHandler() { return *m_realtime; }
    // The message frames the lists follow (new messages, the user's reads, reactions on the user's
    // messages, thread reply counts) are the messages area's to decode; the lists hear its signals.
    void listenToMessageFrames(MessageFrameDecoder &frames);

    // --- reading --------------------------------------------------------------------------------------
    const QList<Conversation> &conversations() const { return m_conversations.items(); }
    const QList<Conversation> &voiceChannels() const { return m_voiceChannels.items(); }
    const QList<DirectChat> &directChats() const { return m_directChats.items(); }
    const std::optional<Conversation> &selectedConversation() const { return m_selected; }
    const std::optional<QString> &currentSpaceId() const { return m_currentSpaceId; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    bool isCreating() const { return m_isCreating; }
    const std::optional<QString> &createError() const { return m_createError; }
    const std::optional<QString> &pendingConversationId() const { return m_pendingConversationId; }
    // Toast navigation names the conversation to select after the next load, before it switches space.
    void setPendingConversationId(std::optional<QString> id) { m_pendingConversationId = std::move(id); }

    ConversationListModel *conversationsModel() { return &m_conversationModel; }
    ConversationListModel *voiceChannelsModel() { return &m_voiceModel; }
    DirectChatListModel *directChatsModel() { return &m_directModel; }
    QString currentSpaceIdText() const { return m_currentSpaceId.value_or(QString()); }
    bool hasSelectedConversation() const { return m_selected.has_value(); }
    QString selectedConversationId() const { return m_selected ? m_selected->id : QString(); }
    QString selectedConversationName() const { return m_selected ? m_selected->name : QString(); }
    QString selectedConversationType() const { return m_selected ? conversationTypeName(m_selected->type) : QString(); }
    bool selectedIsDirect() const { return m_selected && m_selected->isDirect; }
    bool selectedIsPublic() const { return m_selected && m_selected->isPublic; }
    bool isEmpty() const { return m_conversations.isEmpty() && m_voiceChannels.isEmpty() && m_directChats.isEmpty(); }
    QString errorText() const { return m_error.value_or(QString()); }
    QString createErrorText() const { return m_createError.value_or(QString()); }

    // --- lists and selection ------------------------------------------------------------------------
    // Loads the three lists of a space. Returns at once when a load of that space runs (a forced one
    // then runs once more after it) or, unforced, when the space's chats or direct chats are held.
    QCoro::Task<> loadConversations(QString spaceId, bool force = false);
    Q_INVOKABLE void reload();
    // Selects a chat, channel or direct chat of the lists: clears its counters, remembers it for the
    // space and (when asked, or when it has attention) hands it to the message list. An id in no list
    // changes nothing.
    Q_INVOKABLE void selectConversation(const QString &conversationId, bool shouldLoadMessages = true);
    // A search hit: the listed conversation, or an ad-hoc thread conversation of that space.
    Conversation selectConversationForSearchResult(const QString &conversationId, const QString &spaceId);
    // Answers the creation's own outcome: forms read it rather than the holder's shared texts, which
    // a load or another creation may have set meanwhile.
    QCoro::Task<Result<Conversation>> createConversation(bool isPublic, QString name, QString spaceId, QString currentUserId,
                                     std::optional<QStringList> memberIds = std::nullopt,
                                     std::optional<QStringList> tagIds = std::nullopt,
                                     ConversationType type = ConversationType::chat);
    // A rename or deletion this user made, applied at once as the service's frame would.
    void updateConversationLocally(const QString &conversationId, const QString &name);
    void removeConversationLocally(const QString &conversationId);

    // --- direct chats -------------------------------------------------------------------------------
    // Opens the member's direct chat in that space (a pending one when none exists); a space other
    // than the current one is loaded first.
    QCoro::Task<> openDirectChatFromMember(QString avatarUrl, QString userId, QString displayName, QString spaceId);
    // The real chat with the peer in that space, created when only a pending one exists; none when
    // nobody is signed in or the creation failed (the reason is in `createError`).
    QCoro::Task<std::optional<Conversation>> createDirectConversation(QString peerName, QString peerUserId, QString spaceId);
    bool hasDirectChat(const QString &conversationId) const { return m_directChats.contains(conversationId); }
    void markCompanionDeleted(const QString &conversationId);

    // --- threads ------------------------------------------------------------------------------------
    // Starts a thread on a message; answers its id, none on failure (the reason in `createError`).
    QCoro::Task<std::optional<QString>> createThread(ThreadRootMessage rootMessage);
    // The service's data of a thread; a failure is thrown as its ApiException.
    QCoro::Task<QJsonObject> getThreadData(QString threadId);
    // Each answers whether it worked; a failure is told through `threadActionFailed` (a pin refused
    // for the service's limit with the limit text, any other failure with its own text).
    QCoro::Task<bool> pinThread(QString threadId, QString conversationId);
    QCoro::Task<bool> unpinThread(QString threadId);
    QCoro::Task<bool> updateThreadTitle(QString threadId, QString title);
    void handleThreadPinned(const ThreadPinnedFrame &frame);
    void handleThreadUnpinned(const ThreadUnpinnedFrame &frame);
    void handleThreadTitleUpdated(const ThreadTitleFrame &frame);
    Q_INVOKABLE bool isPinnedThread(const QString &threadId) const;
    const PinnedThreadMap &allPinnedThreads() const { return m_pinned; }
    QList<ThreadInfo> getPinnedThreads(const QString &conversationId) const { return m_pinned.value(conversationId); }
    Q_INVOKABLE int getThreadUnreadCount(const QString &conversationId) const {
        return static_cast<int>(m_unread.value(conversationId).size());
    }
    const UnreadThreadMap &unreadThreads() const { return m_unread; }
    Q_INVOKABLE void clearPinnedThreadUnread(const QString &threadId);
    void updateThreadUnreadTracking(const QString &conversationId, const QString &threadId, qint64 unreadCount);
    void updatePinnedThreadUnreadCount(const QString &threadId, qint64 unreadCount, qint64 replyCount,
                                       const std::optional<QString> &lastAuthorId);
    bool isKnownThreadConversation(const QString &conversationId) const;
    void registerKnownThreadConversation(const QString &conversationId);

    // The thread title a root message text gives: trimmed, "Thread" when empty, else at most 30 UTF-16
    // units (one less rather than half a surrogate pair) followed by "...".
    static QString threadTitleFor(const QString &text);
    static bool isPinLimitError(const QString &message);

    // --- lifecycle ----------------------------------------------------------------------------------
    // Forgets everything of the signed-in user (the pending conversation to select stays).
    void clear();
    QCoro::Task<> resetForSignOut() override;
    void dispose();

Q_SIGNALS:
    // The chats, voice channels or direct chats changed (the list models have the rows).
    void listsChanged();
    // The pinned or unread threads changed.
    void threadsChanged();
    void selectedConversationChanged();
    // isLoading or error.
    void statusChanged();
    // isCreating or createError.
    void creationChanged();
    void currentSpaceChanged();
    // A pin, unpin or rename of a thread failed: the text to show.
    void threadActionFailed(const QString &message);

private:
    friend class ConversationCounterCoordinator;
    friend class ConversationCreation;
    friend class ConversationListLoader;
    friend class ConversationRealtimeHandler;
    friend class ConversationThreads;

    // --- list primitives: the list, its model row and the dirty mark change together ---------------
    ConversationRow rowFor(const Conversation &conversation) const;
    DirectChatRow rowFor(const DirectChat &chat) const;
    void refreshRow(const QString &id);
    void resyncModels();
    void replaceConversationAt(qsizetype row, Conversation conversation);
    void replaceVoiceChannelAt(qsizetype row, Conversation conversation);
    void replaceDirectChatAt(qsizetype row, DirectChat chat);
    // The list changes now; its model row and the listeners hear of it at most once a frame (a burst
    // of messages changes a conversation's counters thousands of times a second). Any other
    // notification tells them first.
    void replaceConversationSoon(qsizetype row, Conversation conversation);
    void replaceDirectChatSoon(qsizetype row, DirectChat chat);
    void appendConversation(Conversation conversation);
    void appendVoiceChannel(Conversation conversation);
    void setChannelLists(QList<Conversation> conversations, QList<Conversation> voiceChannels);
    void setDirectChats(QList<DirectChat> chats);
    void setThreadMaps(std::optional<PinnedThreadMap> pinned, std::optional<UnreadThreadMap> unread);
    // Every list, the thread maps and the selection.
    void emptyLists();
    void setSelected(std::optional<Conversation> conversation);
    // The selection follows the current entry of its id (after a counter or name change).
    void syncSelectedConversation(const QString &id);
    std::optional<Conversation> findById(const QString &id) const;
    void tellMessages(const std::optional<Conversation> &conversation);
    bool isSelectedAndActive(const QString &conversationId) const;
    // Tells each group that changed since the last call.
    void notifyListeners();

    void writeLastConversation(const QString &spaceId, const QString &conversationId);
    void subscribe(ConversationFrameDecoder &frames);

    UseCases m_useCases;
    EventBus &m_bus;
    StorageRepository &m_storage;
    ConversationMessageList &m_messages;
    CurrentUserId m_currentUserId;
    ConnectionManager &m_connection;
    Clock &m_clock;

    RecordList<Conversation> m_conversations;
    RecordList<Conversation> m_voiceChannels;
    RecordList<DirectChat> m_directChats;
    PinnedThreadMap m_pinned;
    UnreadThreadMap m_unread;
    std::optional<Conversation> m_selected;
    std::optional<QString> m_currentSpaceId;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    bool m_isCreating = false;
    std::optional<QString> m_createError;
    std::optional<QString> m_pendingConversationId;

    QPointer<ConversationCounterCoordinator> m_counters;
    std::unique_ptr<ConversationRealtimeHandler> m_realtime;
    std::unique_ptr<ConversationListLoader> m_loader;
    std::unique_ptr<ConversationThreads> m_threads;
    std::unique_ptr<ConversationCreation> m_creation;

    // The list models read these rows; declared after the lists they mirror.
    ConversationListModel m_conversationModel;
    ConversationListModel m_voiceModel;
    DirectChatListModel m_directModel;

    // Rows changed without their model row put yet, by id; told at most once a frame.
    QSet<QString> m_pendingRows;
    FrameGate m_rowGate{m_clock, kListFrame, this, [this] {
                            if (!m_disposed) notifyListeners();
                        }};

    // What listeners were last told.
    bool m_listsDirty = false;
    bool m_threadsDirty = false;
    std::optional<Conversation> m_toldSelected;
    bool m_toldLoading = false;
    QString m_toldError;
    bool m_toldCreating = false;
    QString m_toldCreateError;
    QString m_toldSpace;

    // Bumped by clear: work started for the previous user drops its outcome.
    quint64 m_session = 0;
    bool m_disposed = false;

    QMetaObject::Connection m_frameConnections[11];
    Subscription m_voiceSyncedSub;
    Subscription m_voicePresenceSub;
    Subscription m_roomActiveSub;
    Subscription m_roomEndedSub;
};

} // namespace vintorra
