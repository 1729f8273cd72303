#pragma once

#include "core/events/event_bus.h"
#include "core/exceptions/result.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "core/utils/frame_gate.h"
#include "domain/entities/conversation.h"
#include "domain/entities/message.h"
#include "domain/entities/message_frames.h"
#include "domain/entities/outgoing_attachment.h"
#include "presentation/providers/messages/message_list_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vintorra {

class ConnectionManager;
class DeleteMessageUseCase;
class EditMessageUseCase;
class GetMessageReactionsBatchUseCase;
class GetMessageReactionsUseCase;
class GetReactionPresetsUseCase;
class LoadMessagesUseCase;
class MarkMentionReadUseCase;
class MarkMessageReadUseCase;
class MessageActionsHandler;
class MessageConversationLink;
class MessageDeliveryHelper;
class MessageFrameDecoder;
class MessageLoadingHandler;
class MessageMentionsHandler;
class MessageReactionsHandler;
class MessageRealtimeHandler;
class SearchMentionsUseCase;
class SendMessageUseCase;
class SyncMessagesUseCase;
class SyncStateManager;
class ToggleReactionUseCase;
class UpsertReactionPresetUseCase;

// A member of the bound conversation, for the author names and pictures of its messages.
struct MessageAuthor {
    QString userId;
    QString username;
    QString avatarUrl;
};

// What a selection of a conversation hands the main list besides the conversation.
struct MessageListSelection {
    std::optional<qint64> aroundMsgIndex;
    qint64 attentionCount = 0;
    qint64 attentionCursorMsgIndex = 0;
    QSet<QString> unreadThreadIds;
    // The conversation's last read index as it stood when it was selected (the unread baseline).
    qint64 lastReadIndex = -1;
};

// An edit: with `attachmentsChanged`, the message's whole new attachment lists (files, then memes).
struct MessageEdit {
    bool attachmentsChanged = false;
    QList<FileAttachment> fileAttachments;
    QList<MemeAttachment> memeAttachments;
    std::optional<QList<MentionDetail>> mentionDetails;
};

// How a send ended. A failed send usually leaves a failed copy in the list for a retry; when it
// does not (a pending direct chat that could not be created, nobody signed in, the list bound
// elsewhere meanwhile), the composer takes the message back so nothing typed is lost.
enum class SendOutcome { sent, failedKept, failedNotKept };

// The state of one open message list (a conversation, a thread, a voice channel's chat): its
// messages newest first (the model views bind to), paging, the read mark, attention, unread threads,
// the highlight of new arrivals and the last errors. The work is split over collaborators (loading,
// realtime events, actions, delivery states, reactions, mentions) that change the list through the
// provider's store operations and notify through it.
//
// Three kinds of instance: the registry's (linked to the conversation state, runs the catch-up and
// loads presets), one per open thread and one per voice-channel screen (no link, no catch-up of
// their own). A disposed list is never changed by work that was in flight.
class MessagesProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(vintorra::MessageListModel *messages READ model CONSTANT)
    Q_PROPERTY(QString currentConversationId READ currentConversationIdText NOTIFY bindingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadStateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY loadStateChanged)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY loadStateChanged)
    Q_PROPERTY(QString actionError READ actionErrorText NOTIFY actionErrorChanged)
    Q_PROPERTY(int combinedAttentionCount READ combinedAttentionCountInt NOTIFY attentionChanged)
    Q_PROPERTY(qint64 unreadBaselineIndex READ unreadBaselineIndex NOTIFY bindingChanged)

public:
    struct Dependencies {
        EventBus &bus;
        Clock &clock;
        MessageFrameDecoder &frames;
        LoadMessagesUseCase &loadMessages;
        SendMessageUseCase &sendMessage;
        EditMessageUseCase &editMessage;
        DeleteMessageUseCase &deleteMessage;
        SearchMentionsUseCase &searchMentions;
        MarkMentionReadUseCase &markMentionRead;
        ToggleReactionUseCase &toggleReaction;
        GetMessageReactionsUseCase &getReactions;
        GetMessageReactionsBatchUseCase &getReactionsBatch;
        GetReactionPresetsUseCase &getPresets;
        UpsertReactionPresetUseCase &upsertPreset;
        MarkMessageReadUseCase &markMessageRead;
        // The conversation's members (subsystem 4's use case); none on failure.
        std::function<QCoro::Task<std::optional<QList<MessageAuthor>>>(QString conversationId)> loadMembers;
        // The signed-in user's id (empty when none); read again by refreshCurrentUser().
        std::function<QString()> currentUserId;
        ConnectionManager *connectionManager = nullptr;
        SyncMessagesUseCase *syncMessages = nullptr;
        SyncStateManager *syncState = nullptr;
    };

    explicit MessagesProvider(Dependencies deps, QObject *parent = nullptr);
    ~MessagesProvider() override;

    // --- binding ------------------------------------------------------------------------------
    using Selection = MessageListSelection;
    void setSelectedConversation(std::optional<Conversation> conversation, Selection selection = {});
    void setCurrentConversation(const QString &id);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void activate();
    Q_INVOKABLE void deactivate() { m_isActive = false; }
    void setConversationLink(MessageConversationLink *link) { m_link = link; }
    MessageConversationLink *conversationLink() const { return m_link; }
    // Cancels timers and subscriptions; in-flight work finds the list disposed and leaves it alone.
    void dispose();
    bool isDisposed() const { return m_disposed; }
    void refreshCurrentUser();
    // Sign-out: the list forgets the conversation and everything in it; work in flight finds the
    // list unbound and drops its result.
    QCoro::Task<> resetForSignOut() override;

    // --- history (MessageLoadingHandler) ------------------------------------------------------
    QCoro::Task<> loadMessages(QString conversationId, std::optional<qint64> beforeMsgIndex = std::nullopt);
    QCoro::Task<> loadMessagesAround(QString conversationId, qint64 msgIndex);
    QCoro::Task<> markAsRead(QString conversationId, qint64 msgIndex);
    Q_INVOKABLE void loadOlder();

    // --- writes (MessageActionsHandler) -------------------------------------------------------
    QCoro::Task<bool> sendMessage(QString conversationId, QString text, QList<OutgoingAttachment> attachments = {},
                                  QList<MentionDetail> mentionDetails = {}, std::optional<QString> parentMessageId = std::nullopt);
    QCoro::Task<SendOutcome> send(QString conversationId, QString text, QList<OutgoingAttachment> attachments = {},
                                  QList<MentionDetail> mentionDetails = {}, std::optional<QString> parentMessageId = std::nullopt);
    using Edit = MessageEdit;
    QCoro::Task<bool> editMessage(QString messageId, QString text, Edit edit = {});
    QCoro::Task<> deleteMessage(QString messageId);
    QCoro::Task<> retryMessage(QString messageId);
    void trackUploadingAttachments(const Message &message);

    // --- reactions (MessageReactionsHandler) --------------------------------------------------
    QCoro::Task<> toggleReaction(QString messageId, QString reactionKey);
    QCoro::Task<QList<ReactionSummary>> loadFullReactions(QString messageId);
    std::optional<QList<ReactionPreset>> getReactionPresets(const QString &spaceId) const;
    QCoro::Task<QList<ReactionPreset>> loadReactionPresets(QString spaceId);
    QCoro::Task<Result<ReactionPreset>> upsertReactionPreset(QString spaceId, ReactionPreset preset);

    // --- mentions (MessageMentionsHandler) ----------------------------------------------------
    QCoro::Task<> searchMentions(QString query, QString spaceId);
    void clearMentionSuggestions();
    QCoro::Task<> markMentionRead(QString messageId);
    const QList<MentionTarget> &mentionSuggestions() const;
    bool isSearchingMentions() const;

    // --- attention ----------------------------------------------------------------------------
    Q_INVOKABLE void markAttentionSeen(const QString &messageId);
    Q_INVOKABLE void markAttentionHidden(const QString &messageId);
    Q_INVOKABLE void dismissAttention();
    Q_INVOKABLE void dismissAttentionOnClick();
    void handleIncomingReactionAttention(qint64 msgIndex);
    void handleReactionAttentionRemoved();
    void updateUnreadThreadIds(const QSet<QString> &ids);
    // Highlighted for a while from `arrivedAtMs` (the clock's monotonic time; now when not given).
    void markAsNew(const QString &messageId, std::optional<qint64> arrivedAtMs = std::nullopt);
    bool isNewMessage(const QString &messageId) const { return m_newMessageIds.contains(messageId); }
    Message internalEnrichMessageAuthorFromMemberCache(const Message &message) const;

    // --- read-only state ----------------------------------------------------------------------
    MessageListModel *model() { return &m_model; }
    const MessageListModel &list() const { return m_model; }
    QList<Message> messages() const;  // a copy, newest first
    const Message *getMessageById(const QString &id) const { return m_model.find(id); }
    // Whether the message waits among this turn's arrivals, not yet listed.
    bool isArriving(const QString &id) const { return m_arrivalIds.contains(id); }
    const std::optional<QString> &currentConversationId() const { return m_currentConversationId; }
    QString currentConversationIdText() const { return m_currentConversationId.value_or(QString()); }
    const std::optional<Conversation> &selectedConversation() const { return m_selected; }
    const QString &currentUserId() const { return m_currentUserId; }
    const QHash<QString, QString> &memberNames() const { return m_memberNames; }
    const QHash<QString, QString> &memberAvatarUrls() const { return m_memberAvatarUrls; }
    qint64 lastReadIndex() const { return m_lastReadIndex; }
    qint64 unreadBaselineIndex() const { return m_unreadBaselineIndex; }
    bool isActive() const { return m_isActive; }
    const QSet<QString> &readMentionIds() const { return m_readMentionIds; }
    qint64 attentionCount() const { return m_attentionCount; }
    qint64 attentionCursorMsgIndex() const { return m_attentionCursor; }
    const QSet<QString> &unreadThreadIds() const { return m_unreadThreadIds; }
    qint64 unreadThreadCount() const;
    qint64 unreadThreadCursorMsgIndex() const;
    qint64 combinedAttentionCount() const { return m_attentionCount + unreadThreadCount(); }
    int combinedAttentionCountInt() const { return static_cast<int>(combinedAttentionCount()); }
    qint64 combinedAttentionCursorMsgIndex() const;
    bool isLoading() const;
    bool hasMore() const;
    const std::optional<QString> &loadError() const;
    QString loadErrorText() const { return loadError().value_or(QString()); }
    const std::optional<QString> &actionError() const;
    QString actionErrorText() const { return actionError().value_or(QString()); }
    bool hasPendingUploadTimer(const QString &fileId) const { return m_uploadTimers.count(fileId) > 0; }
    int pendingUploadConfirmationCount() const;

    // --- for the collaborators ----------------------------------------------------------------
    // Whether work that started for `conversationId` may still apply its result.
    bool isBoundTo(const QString &conversationId) const { return !m_disposed && m_currentConversationId == conversationId; }
    EventBus &bus() { return m_deps.bus; }
    Clock &clock() { return m_deps.clock; }
    const Dependencies &deps() const { return m_deps; }
    MessageLoadingHandler &loading() { return *m_loading; }
    MessageRealtimeHandler &realtime() { return *m_realtime; }
    MessageActionsHandler &actions() { return *m_actions; }
    MessageDeliveryHelper &delivery() { return *m_delivery; }
    MessageReactionsHandler &reactions() { return *m_reactions; }
    // The store: every change of the list goes through these.
    void bindTo(const QString &conversationId) { setBinding(conversationId); }
    void resetMessages(const QList<Message> &newestFirst);
    void emptyMessages();
    void insertNewest(const Message &message);
    // In its place by index: a message older than live arrivals already on top goes below them.
    void insertInOrder(const Message &message);
    void appendOlder(const QList<Message> &newestFirst);
    bool replaceMessage(const Message &message);
    bool removeMessage(const QString &id);
    void sortMessages();
    // Another member's message newer than every listed one waits and joins the list with the other
    // arrivals of its frame as one insert: the first after a quiet frame at the end of its event-loop
    // turn, the rest of a burst when the frame is over (a burst of thousands a second would
    // otherwise insert, lay out and scroll the list many times between two frames). False when it
    // cannot wait (one's own, a reply, out of order): the caller places it at once. The record is
    // moved from only when it waits.
    bool gatherArrival(Message &&message);
    // At most one insert of gathered arrivals per this much time on the clock: 25 a second, so a
    // burst still redraws the list well over 20 times a second (every third frame, 48 ms, left no
    // room under 20 for a late frame). Each insert into a list standing at the newest builds and
    // lays out the rows it brings into view; once a frame, a burst of 10,000 a second spent the
    // whole event loop on rows that the next insert pushed away before the window drew them. A
    // lone message is not held back (the first after a quiet spell goes at the end of its turn).
    static constexpr Millis kArrivalFrame = Millis(40);
    // Lists the waiting arrivals now; every other change of the list does this first, so it never
    // acts on a list that lacks them.
    void flushArrivals();
    // The newest message whose id is not local, or none.
    const Message *newestStoredMessage() const;
    void setLastReadIndex(qint64 index) { m_lastReadIndex = index; }
    void setMembers(const QList<MessageAuthor> &members);
    void addReadMention(const QString &id, bool *wasNew = nullptr);
    void forgetReadMention(const QString &id) { m_readMentionIds.remove(id); }
    // The newest messages stay when the list grows past this many at its top; older ones page in again.
    static constexpr qsizetype kWindowLimit = 10000;
    void forgetReadMentionsUpTo(qint64 msgIndex);
    // Tells the listeners; groups whose values changed get their own signal as well.
    void notifyStateChanged();

Q_SIGNALS:
    void changed();             // any change, the list included
    void bindingChanged();      // the bound conversation or the unread baseline
    void loadStateChanged();    // isLoading, hasMore, loadError
    void actionErrorChanged();
    void attentionChanged();    // attention and unread threads
    void mentionSuggestionsChanged();
    // One's own send put its message into the list (as sent, or as a failed copy to retry).
    void ownMessagePlaced(const QString &messageId);

private:
    void setBinding(const std::optional<QString> &id);
    void resetList();
    void keepWindow();
    void runDwellCheck();
    void reportAttentionSeen();
    void markAttachmentFailed(const QString &fileId);
    void armNewMessageTimer();
    void forgetNewMessages();
    void onConnected(bool reconnected);
    void onSyncMessages(const QHash<QString, QDateTime> &resyncSince);

    struct Told {
        std::optional<QString> binding;
        qint64 baseline = -1;
        bool loading = false;
        bool more = true;
        std::optional<QString> loadError;
        std::optional<QString> actionError;
        qint64 attention = 0;
        qint64 cursor = 0;
        qint64 threads = 0;
    };

    Dependencies m_deps;
    MessageListModel m_model;
    std::unique_ptr<MessageLoadingHandler> m_loading;
    std::unique_ptr<MessageRealtimeHandler> m_realtime;
    std::unique_ptr<MessageActionsHandler> m_actions;
    std::unique_ptr<MessageDeliveryHelper> m_delivery;
    std::unique_ptr<MessageReactionsHandler> m_reactions;
    std::unique_ptr<MessageMentionsHandler> m_mentions;

    std::optional<QString> m_currentConversationId;
    std::optional<Conversation> m_selected;
    QString m_currentUserId;
    QHash<QString, QString> m_memberNames;
    QHash<QString, QString> m_memberAvatarUrls;
    qint64 m_lastReadIndex = -1;
    qint64 m_unreadBaselineIndex = -1;
    bool m_isActive = false;
    QSet<QString> m_readMentionIds;

    qint64 m_attentionCount = 0;
    qint64 m_attentionCursor = 0;
    std::optional<qint64> m_attentionShownAtMs;
    bool m_attentionSeenHandled = false;
    QSet<QString> m_visibleAttentionIds;
    bool m_attentionItemVisible = false;
    DeferredTimer m_attentionTimer;

    QSet<QString> m_unreadThreadIds;
    // The highlight of new messages: each id with the time its highlight ends, and those ends in
    // arrival order under one timer (a burst of thousands of messages must not arm a timer each).
    QHash<QString, qint64> m_newMessageIds;
    std::deque<std::pair<qint64, QString>> m_newMessageEnds;
    DeferredTimer m_newMessageTimer;
    std::unordered_map<QString, DeferredTimer> m_uploadTimers;

    MessageConversationLink *m_link = nullptr;
    bool m_disposed = false;
    Told m_told;
    std::vector<QMetaObject::Connection> m_frameConnections;
    // This frame's arrivals, oldest first, each with its time of arrival, and their ids.
    struct Arrival {
        Message message;
        qint64 atMs = 0;
    };
    std::vector<Arrival> m_arrivals;
    QSet<QString> m_arrivalIds;
    FrameGate m_arrivalGate{m_deps.clock, kArrivalFrame, this, [this] { flushArrivals(); }};
    void dropArrivals();
    Subscription m_syncSub;
    Subscription m_connectedSub;
    Subscription m_uploadConfirmedSub;
    Subscription m_uploadFailedSub;
    Subscription m_threadClearedSub;
};

} // namespace vintorra
