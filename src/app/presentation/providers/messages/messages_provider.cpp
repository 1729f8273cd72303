/*
 * Holds the message list of one conversation and connects the parts that work on it: loading,
 * realtime events, actions, delivery, reactions and mentions. Service frames and bus events enter
 * through the constructor's connections, go to a handler, and come back as changes to the model
 * followed by notifyStateChanged. Messages newer than the list's top are gathered and listed in
 * one batch. Changes to the list through this class list or drop those arrivals first, so that the
 * order holds. It also keeps the timers for new-message highlights, upload watches and the
 * attention display. After dispose, late callbacks find the flag set and do nothing.
 */
#include "presentation/providers/messages/messages_provider.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "domain/use_cases/sync/sync_state_manager.h"
#include "presentation/providers/messages/message_actions_handler.h"
#include "presentation/providers/messages/message_conversation_link.h"
#include "presentation/providers/messages/message_delivery_helper.h"
#include "presentation/providers/messages/message_loading_handler.h"
#include "presentation/providers/messages/message_mentions_handler.h"
#include "presentation/providers/messages/message_reactions_handler.h"
#include "presentation/providers/messages/message_realtime_handler.h"

namespace vintorra {

namespace {
// How long a message stays in the set of new messages, counted from its arrival.
constexpr Millis kNewMessageHighlight = 3s;
// An attachment still uploading after this time is shown as failed; a later confirmation can still
// make it ready.
constexpr Millis kUploadWatch = 120s;
// An attention item counts as seen only after the attention state has stood this long, so a quick
// pass does not clear it.
constexpr qint64 kAttentionDwellMs = 1500;
} // namespace

MessagesProvider::MessagesProvider(Dependencies deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_model(this) {
    // The handlers are created before the pager and the connections below, whose callbacks use
    // them.
    m_loading = std::make_unique<MessageLoadingHandler>(*this);
    m_realtime = std::make_unique<MessageRealtimeHandler>(*this);
    m_actions = std::make_unique<MessageActionsHandler>(*this);
    m_delivery = std::make_unique<MessageDeliveryHelper>(*this);
    m_reactions = std::make_unique<MessageReactionsHandler>(*this);
    m_mentions = std::make_unique<MessageMentionsHandler>(*this);
    if (m_deps.currentUserId) m_currentUserId = m_deps.currentUserId();

    // The pager can still ask while or after the provider is disposed, or with nothing bound; the
    // first check then answers that there is no more to load.
    m_model.setPager({[this] { return !m_disposed && m_currentConversationId && m_loading->hasMore(); },
                      [this] { loadOlder(); }});

    MessageFrameDecoder &f = m_deps.frames;
    MessageRealtimeHandler *rt = m_realtime.get();
    MessageReactionsHandler *rx = m_reactions.get();
    // Every other event acts on the list as it stands with this turn's arrivals in it.
    const auto flushed = [this](auto handle) {
        return [this, handle](const auto &frame) {
            flushArrivals();
            handle(frame);
        };
    };
    // New messages are connected without the flush, as flushing for each one would undo the
    // gathering; handleMessageNew flushes where it needs to. Preset updates do not touch the list
    // and need none either.
    m_frameConnections = {
        connect(&f, &MessageFrameDecoder::messageArrived, this, [rt](const Message &m) { rt->handleMessageNew(m); }),
        connect(&f, &MessageFrameDecoder::deliveryChanged, this,
                flushed([rt](const MessageDeliveryFrame &x) { rt->handleDelivery(x); })),
        connect(&f, &MessageFrameDecoder::conversationRead, this,
                flushed([rt](const ConversationReadFrame &x) { rt->handleConversationRead(x); })),
        connect(&f, &MessageFrameDecoder::messageEdited, this,
                flushed([rt](const MessageEditedFrame &x) { rt->handleMessageEdited(x); })),
        connect(&f, &MessageFrameDecoder::messageDeleted, this,
                flushed([rt](const MessageRefFrame &x) { rt->handleMessageDeleted(x); })),
        connect(&f, &MessageFrameDecoder::mentionRead, this, flushed([rt](const MessageRefFrame &x) { rt->handleMentionRead(x); })),
        connect(&f, &MessageFrameDecoder::threadUpdated, this,
                flushed([rt](const MessageThreadFrame &x) { rt->handleThreadUpdated(x); })),
        connect(&f, &MessageFrameDecoder::threadCreated, this,
                flushed([rt](const ThreadCreatedFrame &x) { rt->handleThreadCreated(x); })),
        connect(&f, &MessageFrameDecoder::attachmentUpdated, this,
                flushed([rt](const AttachmentUpdatedFrame &x) { rt->handleAttachmentUpdated(x); })),
        connect(&f, &MessageFrameDecoder::reactionsUpdated, this,
                flushed([rx](const ReactionsUpdatedFrame &x) { rx->handleReactionUpdated(x); })),
        connect(&f, &MessageFrameDecoder::presetsUpdated, this, [rx](const QString &space) { rx->handlePresetsUpdated(space); }),
    };

    EventBus &bus = m_deps.bus;
    m_syncSub = bus.on<SyncMessagesEvent>(this, [this](const SyncMessagesEvent &e) { onSyncMessages(e.resyncSince); });
    m_connectedSub = bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &e) { onConnected(e.isReconnected); });
    m_uploadConfirmedSub = bus.on<FileUploadConfirmedEvent>(this, [this](const FileUploadConfirmedEvent &e) {
        // A message gathered in this turn may hold the file, so it is listed before the handler
        // searches for it.
        flushArrivals();
        m_uploadTimers.erase(e.fileId);
        m_realtime->handleLocalUploadConfirmed(e.fileId);
    });
    m_uploadFailedSub = bus.on<FileUploadFailedEvent>(this, [this](const FileUploadFailedEvent &e) {
        m_uploadTimers.erase(e.fileId);
        markAttachmentFailed(e.fileId);
    });
    m_threadClearedSub = bus.on<ThreadUnreadClearedEvent>(this, [this](const ThreadUnreadClearedEvent &e) {
        // The remaining ids belong to one conversation; an event for another one must not replace
        // the set shown here.
        if (m_currentConversationId != e.conv) return;
        m_unreadThreadIds = e.remaining;
        notifyStateChanged();
    });
}

MessagesProvider::~MessagesProvider() { dispose(); }

void MessagesProvider::dispose() {
    if (m_disposed) return;
    // Set before the clean-up, so anything that calls back during it returns early. A second call,
    // such as the destructor's after an explicit dispose, does nothing.
    m_disposed = true;
    dropArrivals();
    m_attentionTimer.reset();
    forgetNewMessages();
    m_uploadTimers.clear();
    // Disconnected by hand because the object may live on after dispose, and Qt ends the
    // connections by itself only when it is destroyed.
    for (const auto &c : m_frameConnections) disconnect(c);
    m_frameConnections.clear();
    m_syncSub.cancel();
    m_connectedSub.cancel();
    m_uploadConfirmedSub.cancel();
    m_uploadFailedSub.cancel();
    m_threadClearedSub.cancel();
}

QCoro::Task<> MessagesProvider::resetForSignOut() {
    clear();
    m_loading->forgetReadMarks();
    m_loading->forgetReadMarks();
    forgetNewMessages();
    m_uploadTimers.clear();
    dismissAttention();
    m_unreadThreadIds.clear();
    m_selected.reset();
    co_return;
}

// The id is stored, not asked for each time, so this must run after a change of user. Own reads
// and own messages are told apart by it.
void MessagesProvider::refreshCurrentUser() {
    if (m_deps.currentUserId) m_currentUserId = m_deps.currentUserId();
}

// --- binding ---------------------------------------------------------------------------------------

void MessagesProvider::setBinding(const std::optional<QString> &id) {
    // Binding the same conversation again keeps the read coverage, as the list it describes is
    // still there.
    if (m_currentConversationId == id) return;
    m_currentConversationId = id;
    m_realtime->resetReadCoverage();
}

void MessagesProvider::resetList() {
    emptyMessages();
    m_realtime->clearPendingConfirmations();
    m_realtime->resetReadCoverage();
    forgetNewMessages();
    m_loading->resetForNewConversation();
    m_lastReadIndex = -1;
}

void MessagesProvider::setSelectedConversation(std::optional<Conversation> conversation, Selection selection) {
    if (m_disposed) return;
    m_attentionTimer.reset();
    m_attentionCount = selection.attentionCount;
    m_attentionCursor = selection.attentionCursorMsgIndex;
    // A cursor below 1 means no message asks for attention, so no display time is kept.
    // runDwellCheck then has nothing to wait for.
    m_attentionShownAtMs = selection.attentionCursorMsgIndex >= 1 ? std::optional<qint64>(m_deps.clock.monotonicMs()) : std::nullopt;
    m_unreadThreadIds = selection.unreadThreadIds;
    // Each selection starts the attention state anew, even for the conversation already open, so
    // it can be reported as seen again.
    m_attentionSeenHandled = false;
    m_visibleAttentionIds.clear();
    m_attentionItemVisible = false;
    m_selected = conversation;
    if (!conversation) {
        setBinding(std::nullopt);
        m_unreadBaselineIndex = -1;
        resetList();
        notifyStateChanged();
        return;
    }
    // Selecting the open conversation again keeps its list, baseline and scroll data; only the
    // attention values taken above change.
    if (m_currentConversationId != conversation->id) {
        setBinding(conversation->id);
        // Taken only when the binding changes, so the unread baseline does not move while the
        // conversation stays open.
        m_unreadBaselineIndex = selection.lastReadIndex;
        resetList();
        // Message indexes asked for here start at 1; an absent, zero or negative value loads the
        // newest messages instead.
        if (selection.aroundMsgIndex && *selection.aroundMsgIndex > 0)
            spawn(loadMessagesAround(conversation->id, *selection.aroundMsgIndex), "loadMessagesAround");
        else
            spawn(loadMessages(conversation->id), "loadMessages");
        return;
    }
    if (selection.attentionCount > 0 || selection.attentionCursorMsgIndex > 0) notifyStateChanged();
}

void MessagesProvider::setCurrentConversation(const QString &id) {
    if (m_disposed || m_currentConversationId == id) return;
    setBinding(id);
    emptyMessages();
    m_realtime->clearPendingConfirmations();
    m_loading->resetForNewConversation();
    m_lastReadIndex = -1;
    spawn(loadMessages(id), "loadMessages");
}

void MessagesProvider::clear() {
    emptyMessages();
    m_realtime->clearPendingConfirmations();
    // Unbound before any signal is sent, so listeners do not see the old conversation together
    // with an empty list.
    setBinding(std::nullopt);
    m_memberNames.clear();
    m_memberAvatarUrls.clear();
    m_lastReadIndex = -1;
    m_unreadBaselineIndex = -1;
    m_isActive = false;
    m_readMentionIds.clear();
    m_loading->clear();
    m_actions->clearActionError();
    m_mentions->clear();
    m_reactions->clear();
    // The mentions handler's clear sends no signal of its own, unlike clearSuggestions, so it is
    // sent from here.
    Q_EMIT mentionSuggestionsChanged();
    notifyStateChanged();
}

void MessagesProvider::activate() {
    if (m_isActive || m_disposed) return;
    m_isActive = true;
    // Messages that came in while the list was inactive were not marked read. The newest stored
    // one covers them, since a read mark reaches down to older messages.
    if (m_currentConversationId && m_model.count() > 0)
        if (const Message *newest = newestStoredMessage()) spawn(markAsRead(*m_currentConversationId, newest->msgIndex), "markAsRead");
    m_loading->retryPendingReadMark();
    m_mentions->retryFailed();
    if (m_link) m_link->clearCountersIfActive();
    notifyStateChanged();
}

void MessagesProvider::onConnected(bool reconnected) {
    if (m_disposed || !m_currentConversationId) return;
    const QString id = *m_currentConversationId;
    // A first connection has no outage behind it; only a reconnection sends failed messages again
    // and asks for reactions that did not come.
    if (reconnected) {
        spawn(m_actions->retryFailedMessages(), "retryFailedMessages");
        spawn(m_reactions->retryMissingReactions(id), "retryMissingReactions");
    }
    m_loading->retryPendingReadMark();
    m_mentions->retryFailed();
    // A list that failed to load is tried again on any connection, the first one included.
    if (m_loading->loadError()) spawn(loadMessages(id), "loadMessages");
}

void MessagesProvider::onSyncMessages(const QHash<QString, QDateTime> &resyncSince) {
    if (m_disposed || !m_currentConversationId) return;
    const QString id = *m_currentConversationId;
    // The catch-up has moved the watermark past the outage already: the lists re-sync from where
    // it stood before (the event carries it), else from the manager's.
    std::optional<QDateTime> since;
    if (m_selected && !m_selected->spaceId.isEmpty()) {
        // The time carried by the event wins, because the manager's value may already lie after
        // the outage and would skip the messages it hid.
        if (resyncSince.contains(m_selected->spaceId)) since = resyncSince.value(m_selected->spaceId);
        else if (m_deps.syncState) since = m_deps.syncState->getLastSyncedAt(m_selected->spaceId);
    }
    // From where the list is known to be whole: a live message that came in after the outage sits
    // above the messages the outage hid, which the catch-up must still bring.
    const std::optional<qint64> start = m_loading->catchUpStart();
    // Catching up needs both a start time and a row from which the list is known to be whole.
    // Without either one, the conversation is loaded afresh.
    if (since && start) {
        spawn(m_loading->syncCurrentConversation(*start, id, since->toUTC().toString(Qt::ISODateWithMs)), "syncMessages");
        return;
    }
    spawn(loadMessages(id), "loadMessages");
}

// --- forwards ----------------------------------------------------------------------------------------

QCoro::Task<> MessagesProvider::loadMessages(QString conversationId, std::optional<qint64> beforeMsgIndex) {
    return m_loading->loadMessages(std::move(conversationId), beforeMsgIndex);
}
QCoro::Task<> MessagesProvider::loadMessagesAround(QString conversationId, qint64 msgIndex) {
    return m_loading->loadMessagesAround(std::move(conversationId), msgIndex);
}
QCoro::Task<> MessagesProvider::markAsRead(QString conversationId, qint64 msgIndex) {
    return m_loading->markAsRead(std::move(conversationId), msgIndex);
}
void MessagesProvider::loadOlder() {
    if (!m_currentConversationId || m_model.count() == 0) {
        // Tells the model that its page request ended without rows; there is no oldest row to page
        // from.
        m_model.pageFailed();
        return;
    }
    // The last row is the oldest, as the list runs newest first, so its index is the bound for the
    // next page.
    spawn(loadMessages(*m_currentConversationId, m_model.at(m_model.count() - 1).msgIndex), "loadOlder");
}
QCoro::Task<bool> MessagesProvider::sendMessage(QString conversationId, QString text, QList<OutgoingAttachment> attachments,
                                                QList<MentionDetail> mentionDetails, std::optional<QString> parentMessageId) {
    return m_actions->sendMessage(std::move(conversationId), std::move(text), std::move(attachments), std::move(mentionDetails),
                                  std::move(parentMessageId));
}

QCoro::Task<SendOutcome> MessagesProvider::send(QString conversationId, QString text, QList<OutgoingAttachment> attachments,
                                                QList<MentionDetail> mentionDetails, std::optional<QString> parentMessageId) {
    return m_actions->send(std::move(conversationId), std::move(text), std::move(attachments), std::move(mentionDetails),
                           std::move(parentMessageId));
}
QCoro::Task<bool> MessagesProvider::editMessage(QString messageId, QString text, Edit edit) {
    return m_actions->editMessage(std::move(messageId), std::move(text), edit.attachmentsChanged, edit.fileAttachments,
                                  edit.memeAttachments, edit.mentionDetails);
}
QCoro::Task<> MessagesProvider::deleteMessage(QString messageId) { return m_actions->deleteMessage(std::move(messageId)); }
QCoro::Task<> MessagesProvider::retryMessage(QString messageId) { return m_actions->retryMessage(std::move(messageId)); }
QCoro::Task<> MessagesProvider::toggleReaction(QString messageId, QString reactionKey) {
    // The strings are moved into the handler's coroutine, which takes them by value. They live in
    // its frame and stay valid across the wait, even after this function returns.
    return m_reactions->toggleReaction(std::move(messageId), std::move(reactionKey));
}
QCoro::Task<QList<ReactionSummary>> MessagesProvider::loadFullReactions(QString messageId) {
    return m_reactions->loadFullReactions(std::move(messageId));
}
std::optional<QList<ReactionPreset>> MessagesProvider::getReactionPresets(const QString &spaceId) const {
    return m_reactions->getPresets(spaceId);
}
QCoro::Task<QList<ReactionPreset>> MessagesProvider::loadReactionPresets(QString spaceId) {
    return m_reactions->loadPresets(std::move(spaceId));
}
QCoro::Task<Result<ReactionPreset>> MessagesProvider::upsertReactionPreset(QString spaceId, ReactionPreset preset) {
    return m_reactions->upsertPreset(std::move(spaceId), std::move(preset));
}
QCoro::Task<> MessagesProvider::searchMentions(QString query, QString spaceId) {
    return m_mentions->searchMentions(std::move(query), std::move(spaceId));
}
void MessagesProvider::clearMentionSuggestions() { m_mentions->clearSuggestions(); }
QCoro::Task<> MessagesProvider::markMentionRead(QString messageId) { return m_mentions->markMentionRead(std::move(messageId)); }
const QList<MentionTarget> &MessagesProvider::mentionSuggestions() const { return m_mentions->suggestions(); }
bool MessagesProvider::isSearchingMentions() const { return m_mentions->isSearching(); }
bool MessagesProvider::isLoading() const { return m_loading->isLoading(); }
bool MessagesProvider::hasMore() const { return m_loading->hasMore(); }
const std::optional<QString> &MessagesProvider::loadError() const { return m_loading->loadError(); }
const std::optional<QString> &MessagesProvider::actionError() const { return m_actions->actionError(); }
int MessagesProvider::pendingUploadConfirmationCount() const { return m_realtime->pendingConfirmationCount(); }

QList<Message> MessagesProvider::messages() const {
    QList<Message> out;
    // A snapshot in list order, newest first. Arrivals still being gathered are not in it.
    out.reserve(m_model.count());
    for (qsizetype i = 0; i < m_model.count(); ++i) out.append(m_model.at(i));
    return out;
}

// --- the store ------------------------------------------------------------------------------------

void MessagesProvider::resetMessages(const QList<Message> &newestFirst) {
    flushArrivals();
    m_model.resetTo(newestFirst);
}

// The list is emptied for another binding (or none): what arrived for the last one goes too.
void MessagesProvider::emptyMessages() {
    // Dropped, not flushed: the binding may have changed already, and a flush would list the old
    // conversation's messages and mark them read under the new id.
    dropArrivals();
    m_model.resetTo({});
}

void MessagesProvider::dropArrivals() {
    // The arrivals, their ids and the scheduled flush go together. An id left behind would make
    // isArriving turn away a message that is not listed anywhere.
    m_arrivals.clear();
    m_arrivalIds.clear();
    m_arrivalGate.cancel();
}

void MessagesProvider::insertNewest(const Message &message) {
    // Earlier arrivals are older than this message and must be in the list before it goes on top.
    flushArrivals();
    m_actions->absorbUnknownOutcomeCopy(message);
    m_model.insertNewest(message);
    keepWindow();
}

void MessagesProvider::insertInOrder(const Message &message) {
    flushArrivals();
    m_actions->absorbUnknownOutcomeCopy(message);
    m_model.insertInOrder(message);
    keepWindow();
}

void MessagesProvider::appendOlder(const QList<Message> &newestFirst) {
    flushArrivals();
    // The window is not trimmed here: trimming takes the oldest rows, which are the very ones just
    // paged in.
    m_model.appendOlder(newestFirst);
}

bool MessagesProvider::replaceMessage(const Message &message) {
    // The message to replace may still be among the arrivals. The flush can insert and trim rows,
    // so callers must not rely on row numbers or record pointers taken before this call.
    flushArrivals();
    return m_model.replace(message);
}

bool MessagesProvider::removeMessage(const QString &id) {
    flushArrivals();
    return m_model.remove(id);
}

void MessagesProvider::sortMessages() {
    flushArrivals();
    m_model.sortByIndex();
}

bool MessagesProvider::gatherArrival(Message &&message) {
    // Local messages, thread replies and the user's own messages are not held back; the caller
    // handles them at once.
    if (m_disposed || message.isLocal() || message.parentMessageId ||
        (!m_currentUserId.isEmpty() && message.authorId == m_currentUserId))
        return false;
    // Gathered messages must rise in index and lie above the list. With the list's top at 40 and
    // the last arrival at 42, message 43 is gathered, while 41 is refused and goes through
    // insertInOrder. flushArrivals relies on this, as it puts the batch on top without sorting.
    const qint64 newest = !m_arrivals.empty() ? m_arrivals.back().message.msgIndex : m_model.count() > 0 ? m_model.at(0).msgIndex : -1;
    if (message.msgIndex <= newest) return false;
    const qint64 now = m_deps.clock.monotonicMs();
    // The id is stored before the message is moved into the queue; after the move it could no
    // longer be read from it.
    m_arrivalIds.insert(message.id);
    m_arrivals.push_back({std::move(message), now});
    m_arrivalGate.request();
    return true;
}

void MessagesProvider::flushArrivals() {
    if (m_arrivals.empty() || m_disposed) {
        // Nothing to list, so a scheduled flush is called off too.
        m_arrivalGate.cancel();
        return;
    }
    m_arrivalGate.flushed();
    std::vector<Arrival> arrivals;
    // Swapped out first, so a nested call, for example from a slot that changes the list during
    // this flush, finds no arrivals and does not insert them twice.
    arrivals.swap(m_arrivals);
    m_arrivalIds.clear();
    // Rows past the window would be trimmed as soon as they were inserted: only the newest window of
    // a long burst is listed, the list's older rows go first, and what is left out pages in again.
    const qsizetype listed = std::min<qsizetype>(qsizetype(arrivals.size()), kWindowLimit);
    if (m_model.count() + listed > kWindowLimit) {
        // Makes room before inserting. If the limit were 100, 30 arrivals on top of 90 rows would
        // cut the old rows to 70; 150 arrivals would list the newest 100 and drop the old rows
        // altogether.
        m_model.trimOldest(kWindowLimit - listed);
        m_loading->setHasMore(true);
    }
    // Read before the messages are moved out below. It covers the whole burst, including arrivals
    // too old to be listed.
    const qint64 newestIndex = arrivals.back().message.msgIndex;
    std::vector<std::pair<QString, qint64>> highlights;  // oldest first: the highlights end in arrival order
    highlights.reserve(listed);
    // Ids and times are copied now because the next loop moves the messages away. `cend() -
    // listed` skips the oldest arrivals that do not fit the window.
    for (auto it = arrivals.cend() - listed; it != arrivals.cend(); ++it) highlights.emplace_back(it->message.id, it->atMs);
    QList<Message> newestFirst;
    newestFirst.reserve(listed);
    // Arrivals are queued oldest first while the model wants newest first, so they are walked
    // backwards.
    for (auto it = arrivals.rbegin(); it != arrivals.rbegin() + listed; ++it) newestFirst.append(std::move(it->message));
    m_model.insertNewest(std::move(newestFirst));
    // Runs after the insert, as it looks at the row now on top, and before the notification, so
    // both changes are told at once.
    m_realtime->applyPendingConfirmations();
    for (const auto &[id, atMs] : highlights) markAsNew(id, atMs);
    notifyStateChanged();
    // One read mark at the highest index serves the whole burst instead of one request per
    // message.
    if (m_isActive && m_currentConversationId) spawn(markAsRead(*m_currentConversationId, newestIndex), "markAsRead");
}

void MessagesProvider::keepWindow() {
    if (m_model.count() > kWindowLimit) {
        m_model.trimOldest(kWindowLimit);
        // The trimmed rows still exist on the service, so paging has to be possible again even if
        // the end had been reached before.
        m_loading->setHasMore(true);
    }
}

const Message *MessagesProvider::newestStoredMessage() const {
    // Local messages on top are passed over, as they have no place in the service's order yet.
    // Null means the list holds nothing but local messages, or nothing at all.
    for (qsizetype i = 0; i < m_model.count(); ++i)
        if (!m_model.at(i).isLocal()) return &m_model.at(i);
    return nullptr;
}

void MessagesProvider::setMembers(const QList<MessageAuthor> &members) {
    // The new member list replaces the old one, so people who left no longer supply names or
    // pictures. If a user id appears twice, the later entry wins.
    m_memberNames.clear();
    m_memberAvatarUrls.clear();
    for (const MessageAuthor &a : members) {
        m_memberNames.insert(a.userId, a.username);
        if (!a.avatarUrl.isEmpty()) m_memberAvatarUrls.insert(a.userId, a.avatarUrl);
    }
}

Message MessagesProvider::internalEnrichMessageAuthorFromMemberCache(const Message &message) const {
    const QString name = m_memberNames.value(message.authorId);
    const QString avatar = m_memberAvatarUrls.value(message.authorId);
    // A known member name replaces the one in the message, while a member's picture only fills a
    // gap. Messages by unknown authors come back unchanged.
    const bool takeName = !name.isEmpty();
    const bool takeAvatar = !avatar.isEmpty() && (!message.authorAvatarUrl || message.authorAvatarUrl->isEmpty());
    if (!takeName && !takeAvatar) return message;
    Message::Changes c;
    if (takeName) c.authorName = name;
    if (takeAvatar) c.authorAvatarUrl = avatar;
    return message.copyWith(c);
}

void MessagesProvider::addReadMention(const QString &id, bool *wasNew) {
    // Checked before the insert, since afterwards the id would always be found. Callers that pass
    // no pointer just add the id.
    const bool fresh = !m_readMentionIds.contains(id);
    m_readMentionIds.insert(id);
    if (wasNew) *wasNew = fresh;
}

void MessagesProvider::forgetReadMentionsUpTo(qint64 msgIndex) {
    for (auto it = m_readMentionIds.begin(); it != m_readMentionIds.end();) {
        const Message *m = m_model.find(*it);
        // Ids whose message is not loaded are kept, because their index cannot be known. erase
        // returns the next position, so the iterator advances in the other branch only.
        if (m && m->msgIndex <= msgIndex) it = m_readMentionIds.erase(it);
        else ++it;
    }
}

void MessagesProvider::markAsNew(const QString &messageId, std::optional<qint64> arrivedAtMs) {
    if (m_disposed) return;
    // A message that arrived at 10,000 ms is new until 13,000 ms. Gathered messages pass their
    // arrival time, so waiting for the flush does not prolong the highlight.
    const qint64 end = arrivedAtMs.value_or(m_deps.clock.monotonicMs()) + kNewMessageHighlight.count();
    m_newMessageIds.insert(messageId, end);
    // The queue is worked off from its front, so ends should be added in rising order; an early
    // end behind a later one waits for it.
    m_newMessageEnds.emplace_back(end, messageId);
    // One timer serves the whole queue. If it is running, it rearms itself for the entries that
    // remain.
    if (!m_newMessageTimer) armNewMessageTimer();
}

void MessagesProvider::armNewMessageTimer() {
    // An end that has already passed gives a wait of 0, not a negative one.
    const qint64 wait = std::max<qint64>(m_newMessageEnds.front().first - m_deps.clock.monotonicMs(), 0);
    m_newMessageTimer = m_deps.clock.startTimer(Millis(wait), false, this, [this] {
        m_newMessageTimer.reset();
        const qint64 now = m_deps.clock.monotonicMs();
        while (!m_newMessageEnds.empty() && m_newMessageEnds.front().first <= now) {
            const auto &[end, id] = m_newMessageEnds.front();
            // A message marked again since keeps its later end.
            if (const auto it = m_newMessageIds.constFind(id); it != m_newMessageIds.cend() && *it == end) m_newMessageIds.erase(it);
            // Removed only after the lookup, since `end` and `id` refer into this front entry.
            m_newMessageEnds.pop_front();
        }
        if (!m_newMessageEnds.empty()) armNewMessageTimer();
    });
}

void MessagesProvider::forgetNewMessages() {
    m_newMessageTimer.reset();
    m_newMessageEnds.clear();
    m_newMessageIds.clear();
}

void MessagesProvider::trackUploadingAttachments(const Message &message) {
    if (m_disposed) return;
    for (const FileAttachment &a : message.attachments) {
        if (a.status != FileAttachmentStatus::uploading) continue;
        const QString fileId = a.fileId;
        // A file tracked again, for example on a retry, gets a full new watch; the old timer must
        // not cut it short.
        m_uploadTimers.erase(fileId);
        m_uploadTimers.emplace(fileId, m_deps.clock.startTimer(kUploadWatch, false, this, [this, fileId] { markAttachmentFailed(fileId); }));
    }
}

void MessagesProvider::markAttachmentFailed(const QString &fileId) {
    m_uploadTimers.erase(fileId);
    bool changed = false;
    for (qsizetype i = 0; i < m_model.count(); ++i) {
        const Message &m = m_model.at(i);
        // Only attachments still uploading are failed. A timeout or failure event that comes after
        // the file became ready changes nothing.
        if (std::none_of(m.attachments.cbegin(), m.attachments.cend(),
                         [&](const FileAttachment &a) { return a.fileId == fileId && a.status == FileAttachmentStatus::uploading; }))
            continue;
        QList<FileAttachment> files = m.attachments;
        for (FileAttachment &a : files)
            if (a.fileId == fileId && a.status == FileAttachmentStatus::uploading) a = a.copyWith(FileAttachmentStatus::failed);
        Message::Changes c;
        c.attachments = files;
        m_model.replaceAt(i, m.copyWith(c));
        changed = true;
    }
    if (changed) notifyStateChanged();
}

// --- attention ------------------------------------------------------------------------------------

void MessagesProvider::markAttentionSeen(const QString &messageId) {
    m_visibleAttentionIds.insert(messageId);
    // Stays set when the message is hidden again; it is cleared by a new selection or when the
    // attention is dismissed.
    m_attentionItemVisible = true;
    runDwellCheck();
}

void MessagesProvider::markAttentionHidden(const QString &messageId) { m_visibleAttentionIds.remove(messageId); }

void MessagesProvider::runDwellCheck() {
    if (m_disposed || m_attentionSeenHandled || !m_currentConversationId || !m_attentionItemVisible) return;
    if (m_attentionShownAtMs) {
        // Shown at 5,000 ms and seen at 5,400 ms gives 400 ms elapsed, so the check runs again
        // after 1,100 ms. Without a display time, the item counts as seen at once.
        const qint64 elapsed = m_deps.clock.monotonicMs() - *m_attentionShownAtMs;
        if (elapsed < kAttentionDwellMs) {
            // Several items can become visible during the wait; the running timer is kept and
            // serves them together.
            if (!m_attentionTimer) {
                const qint64 wait = std::clamp<qint64>(kAttentionDwellMs - elapsed, 1, kAttentionDwellMs);
                m_attentionTimer = m_deps.clock.startTimer(Millis(wait), false, this, [this] {
                    // Cleared before the check, so that one which comes slightly too early can
                    // start another timer.
                    m_attentionTimer.reset();
                    runDwellCheck();
                });
            }
            return;
        }
    }
    m_attentionTimer.reset();
    // Set before the report, so a call that comes back through the link or a signal does not
    // report twice.
    m_attentionSeenHandled = true;
    reportAttentionSeen();
    dismissAttention();
}

void MessagesProvider::reportAttentionSeen() {
    if (m_link && m_currentConversationId) m_link->handleAttentionSeen(*m_currentConversationId);
}

void MessagesProvider::dismissAttention() {
    m_attentionTimer.reset();
    m_attentionCount = 0;
    m_attentionCursor = 0;
    m_attentionShownAtMs.reset();
    m_visibleAttentionIds.clear();
    m_attentionItemVisible = false;
    notifyStateChanged();
}

void MessagesProvider::dismissAttentionOnClick() {
    if (m_attentionSeenHandled || !m_currentConversationId) return;
    // A click counts as seen without the dwell time, but it shares the flag with runDwellCheck, so
    // one of the two reports, not both.
    m_attentionSeenHandled = true;
    reportAttentionSeen();
    dismissAttention();
}

void MessagesProvider::handleIncomingReactionAttention(qint64 msgIndex) {
    if (m_disposed) return;
    m_attentionCount += 1;
    // The cursor points at the lowest message with attention, and 0 means none. From 40, a
    // reaction at 35 moves it to 35, and one at 50 leaves it there.
    if (m_attentionCursor == 0 || msgIndex < m_attentionCursor) m_attentionCursor = msgIndex;
    m_attentionShownAtMs = m_deps.clock.monotonicMs();
    // A new reaction starts a new round: the dwell time runs from now, and being seen is reported
    // again.
    m_attentionSeenHandled = false;
    m_attentionTimer.reset();
    notifyStateChanged();
    for (qsizetype i = 0; i < m_model.count(); ++i) {
        const Message &m = m_model.at(i);
        if (m.msgIndex != m_attentionCursor) continue;
        // If the cursor's message is on screen already, it need not be announced as visible again,
        // so the dwell check is started from here.
        if (m_visibleAttentionIds.contains(m.id)) {
            m_attentionItemVisible = true;
            runDwellCheck();
        }
        break;
    }
}

void MessagesProvider::handleReactionAttentionRemoved() {
    if (m_attentionCount <= 0) return;
    m_attentionCount = std::max<qint64>(0, m_attentionCount - 1);
    // While reactions remain, the cursor stays where it is, because which message lost its
    // reaction is not told here.
    if (m_attentionCount == 0) {
        m_attentionCursor = 0;
        m_attentionShownAtMs.reset();
        m_attentionTimer.reset();
    }
    notifyStateChanged();
}

void MessagesProvider::updateUnreadThreadIds(const QSet<QString> &ids) {
    m_unreadThreadIds = ids;
    notifyStateChanged();
}

qint64 MessagesProvider::unreadThreadCount() const {
    if (m_unreadThreadIds.isEmpty()) return 0;
    qint64 n = 0;
    for (qsizetype i = 0; i < m_model.count(); ++i) {
        const Message &m = m_model.at(i);
        // Only threads whose root message is loaded are counted, so the number can be lower than
        // the size of the set.
        if (m.thread && m_unreadThreadIds.contains(m.thread->threadId)) ++n;
    }
    return n;
}

qint64 MessagesProvider::unreadThreadCursorMsgIndex() const {
    if (m_unreadThreadIds.isEmpty()) return 0;
    std::optional<qint64> lowest;
    for (qsizetype i = 0; i < m_model.count(); ++i) {
        const Message &m = m_model.at(i);
        // The first match starts the minimum, as value_or falls back to its own index. Roots at 60
        // and 45 give 45; without a loaded root the result is 0.
        if (m.thread && m_unreadThreadIds.contains(m.thread->threadId)) lowest = std::min(lowest.value_or(m.msgIndex), m.msgIndex);
    }
    return lowest.value_or(0);
}

qint64 MessagesProvider::combinedAttentionCursorMsgIndex() const {
    const qint64 a = m_attentionCursor;
    const qint64 t = unreadThreadCursorMsgIndex();
    // Values below 1 mean there is no cursor and must not win the minimum: reaction 0 and thread
    // 35 give 35, while 40 and 35 give 35.
    if (a < 1 && t < 1) return 0;
    if (a < 1) return t;
    if (t > 0) return std::min(a, t);
    return a;
}

// --- notification -----------------------------------------------------------------------------------

void MessagesProvider::notifyStateChanged() {
    if (m_disposed) return;
    // A snapshot of the values that have their own signals. Comparing it with the last one told
    // lets callers notify after any change without saying what it was.
    Told now;
    now.binding = m_currentConversationId;
    now.baseline = m_unreadBaselineIndex;
    now.loading = m_loading->isLoading();
    now.more = m_loading->hasMore();
    now.loadError = m_loading->loadError();
    now.actionError = m_actions->actionError();
    now.attention = m_attentionCount;
    now.cursor = m_attentionCursor;
    now.threads = m_unreadThreadIds.size();
    // The new snapshot is stored before any signal goes out. A slot that notifies again then
    // compares with the current state and does not repeat these signals.
    const Told before = std::exchange(m_told, now);
    if (before.binding != now.binding || before.baseline != now.baseline) Q_EMIT bindingChanged();
    if (before.loading != now.loading || before.more != now.more || before.loadError != now.loadError) Q_EMIT loadStateChanged();
    if (before.actionError != now.actionError) Q_EMIT actionErrorChanged();
    if (before.attention != now.attention || before.cursor != now.cursor || before.threads != now.threads) Q_EMIT attentionChanged();
    // Sent on each call, even if no value above differs, since changes to messages are not part of
    // the snapshot.
    Q_EMIT changed();
}

} // namespace vintorra
