/*
 * Holds the conversation, voice channel and direct chat lists, the thread maps and the selection,
 * and mirrors the lists into three row models. Decoder frames and bus events reach the realtime
 * handler or the thread collaborator, while loading and creation are passed to collaborators of
 * their own. The list primitives change a list and its model and mark what is dirty. Signals are
 * emitted in notifyListeners alone, which compares the state with what was last told, so a group
 * of changes has to end with that call to be announced.
 */
#include "presentation/providers/conversations_provider.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/conversation_frame_decoder.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "domain/events/voice_channel_events.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/conversations/get_thread_data_use_case.h"
#include "presentation/providers/conversation_realtime_handler.h"
#include "presentation/providers/conversations/conversation_counter_coordinator.h"
#include "presentation/providers/conversations/conversation_creation.h"
#include "presentation/providers/conversations/conversation_list_loader.h"
#include "presentation/providers/conversations/conversation_message_list.h"
#include "presentation/providers/conversations/conversation_threads.h"

namespace vintorra {

namespace {

using Selection = ConversationsSelectionController;

// Whether the views would show the same selection (a direct chat's conversation form is made anew,
// with a new creation time, every time it is read).
bool sameSelection(const std::optional<Conversation> &a, const std::optional<Conversation> &b) {
    // Beyond this line both are set or both are empty, so testing a alone is enough.
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    Conversation left = *a;
    // Without this, a selected direct chat would look changed on every notifyListeners call and
    // selectedConversationChanged would fire each time.
    if (left.isDirect) left.createdAt = b->createdAt;
    return left.isSameSnapshot(*b);
}

} // namespace

// The realtime handler is built in the initializer list because subscribe() and the bus handlers
// below capture its raw pointer. It must therefore not be replaced while those connections live.
// Message frames are not connected here; listenToMessageFrames does that.
ConversationsProvider::ConversationsProvider(UseCases useCases, ConversationFrameDecoder &frames, EventBus &bus,
                                             StorageRepository &storage, ConversationMessageList &messages,
                                             CurrentUserId currentUserId, ConnectionManager &connection, Clock &clock,
                                             QObject *parent)
    : QObject(parent),
      m_useCases(useCases),
      m_bus(bus),
      m_storage(storage),
      m_messages(messages),
      m_currentUserId(std::move(currentUserId)),
      m_connection(connection),
      m_clock(clock),
      m_realtime(std::make_unique<ConversationRealtimeHandler>(*this)) {
    // The collaborators hear the bus from here on; the frames reach the realtime handler.
    m_loader = std::make_unique<ConversationListLoader>(*this);
    m_threads = std::make_unique<ConversationThreads>(*this);
    m_creation = std::make_unique<ConversationCreation>(*this);
    subscribe(frames);
    // The call engine's notices and the voice state snapshots keep the voice channels' live state.
    ConversationRealtimeHandler *h = m_realtime.get();
    m_voiceSyncedSub = bus.on<VoiceSyncedEvent>(this, [h](const VoiceSyncedEvent &event) { h->applyVoiceSync(event); });
    m_voicePresenceSub = bus.on<VoicePresenceUpdatedEvent>(
        this, [h](const VoicePresenceUpdatedEvent &event) { h->updateVoiceChannelPresence(event); });
    // An active room brings its room id along; the ended notice below passes only false.
    m_roomActiveSub = bus.on<VoiceRoomActiveEvent>(this, [h](const VoiceRoomActiveEvent &event) {
        h->updateVoiceChannelRuntime(event.conversationId, true, event.roomId);
    });
    m_roomEndedSub = bus.on<VoiceRoomEndedEvent>(
        this, [h](const VoiceRoomEndedEvent &event) { h->updateVoiceChannelRuntime(event.conversationId, false); });
}

// The frame handlers capture the realtime handler's raw pointer. QObject would drop the
// connections only in its own destructor, after the members are gone, so they are cut here while
// the handler still exists.
ConversationsProvider::~ConversationsProvider() {
    for (const auto &connection : m_frameConnections) QObject::disconnect(connection);
}

// Fills slots 0 to 6 of m_frameConnections; listenToMessageFrames fills 7 to 10. A new connection
// needs a slot of its own, or the handle it overwrites can no longer be disconnected.
void ConversationsProvider::subscribe(ConversationFrameDecoder &frames) {
    ConversationRealtimeHandler *h = m_realtime.get();
    m_frameConnections[0] = connect(&frames, &ConversationFrameDecoder::conversationCreated, this,
                                    [h](const ConversationCreatedFrame &f) { h->handleConversationCreated(f); });
    m_frameConnections[1] = connect(&frames, &ConversationFrameDecoder::conversationRenamed, this,
                                    [h](const ConversationRenamedFrame &f) { h->handleConversationUpdated(f); });
    m_frameConnections[2] = connect(&frames, &ConversationFrameDecoder::conversationDeleted, this,
                                    [h](const ConversationDeletedFrame &f) { h->handleConversationDeleted(f); });
    m_frameConnections[3] = connect(&frames, &ConversationFrameDecoder::attentionCountsChanged, this,
                                    [h](const AttentionCountsFrame &f) { h->handleAttentionCounts(f); });
    // The three thread frames go through this provider to m_threads, not to the realtime handler.
    m_frameConnections[4] = connect(&frames, &ConversationFrameDecoder::threadPinned, this,
                                    [this](const ThreadPinnedFrame &f) { handleThreadPinned(f); });
    m_frameConnections[5] = connect(&frames, &ConversationFrameDecoder::threadUnpinned, this,
                                    [this](const ThreadUnpinnedFrame &f) { handleThreadUnpinned(f); });
    m_frameConnections[6] = connect(&frames, &ConversationFrameDecoder::threadTitleUpdated, this,
                                    [this](const ThreadTitleFrame &f) { handleThreadTitleUpdated(f); });
}

// Meant to be called once: a second call would overwrite the handles in slots 7 to 10 while the
// first connections went on delivering, so each frame would be handled twice.
void ConversationsProvider::listenToMessageFrames(MessageFrameDecoder &frames) {
    ConversationRealtimeHandler *h = m_realtime.get();
    m_frameConnections[7] = connect(&frames, &MessageFrameDecoder::conversationMessageArrived, this,
                                    [h](const IncomingMessageFrame &f) { h->handleNewMessage(f); });
    // The braces fill the argument by position. Conversation id and reader id are both strings, so
    // swapping them would still compile.
    m_frameConnections[8] = connect(&frames, &MessageFrameDecoder::conversationRead, this, [h](const ConversationReadFrame &f) {
        h->handleReadMark({f.conversationId, f.readerId, f.lastReadIndex});
    });
    m_frameConnections[9] = connect(&frames, &MessageFrameDecoder::reactionAttentionChanged, this,
                                    [h](const ReactionAttentionFrame &f) { h->handleReactionUpdated(f); });
    // Flattens the nested thread into the handler's argument, again by position: unread count
    // before reply count, both plain numbers.
    m_frameConnections[10] = connect(&frames, &MessageFrameDecoder::threadUpdated, this, [h](const MessageThreadFrame &f) {
        h->handleThreadActivity({f.conversationId, f.thread.threadId, f.thread.unreadCount, f.thread.replyCount,
                                 f.thread.lastAuthorId});
    });
}

// The coordinator may be null, so code here tests m_counters before using it.
void ConversationsProvider::setCounterCoordinator(ConversationCounterCoordinator *coordinator) { m_counters = coordinator; }

ConversationCounterCoordinator *ConversationsProvider::counterCoordinator() const { return m_counters; }

void ConversationsProvider::setThreadProvider(ThreadProvider *threads) { m_realtime->setThreadProvider(threads); }

// --- list primitives ----------------------------------------------------------------------------

ConversationRow ConversationsProvider::rowFor(const Conversation &conversation) const {
    ConversationRow row;
    row.conversation = conversation;
    // value() gives an empty list for a conversation without pins and, unlike operator[], adds no
    // key to the map. The unread count below works the same way: two ids in the set give 2, no key
    // gives 0.
    row.pinnedThreads = m_pinned.value(conversation.id);
    row.unreadThreadCount = static_cast<int>(m_unread.value(conversation.id).size());
    row.selected = m_selected && m_selected->id == conversation.id;
    return row;
}

DirectChatRow ConversationsProvider::rowFor(const DirectChat &chat) const {
    return DirectChatRow{chat, m_selected && m_selected->id == chat.id};
}

// Rebuilds the row from the current list entry, thread maps and selection, so it can be called
// after a change to any of them. Each list is looked up separately, and an id in none of them
// changes nothing. An empty id stands for no row.
void ConversationsProvider::refreshRow(const QString &id) {
    if (id.isEmpty()) return;
    if (const qsizetype row = m_conversations.indexOf(id); row >= 0) m_conversationModel.putRow(rowFor(m_conversations.at(row)));
    if (const qsizetype row = m_voiceChannels.indexOf(id); row >= 0) m_voiceModel.putRow(rowFor(m_voiceChannels.at(row)));
    if (const qsizetype row = m_directChats.indexOf(id); row >= 0) m_directModel.putRow(rowFor(m_directChats.at(row)));
}

// Rebuilds all three models from the lists, so the lists have to be final before this is called.
void ConversationsProvider::resyncModels() {
    QList<ConversationRow> conversations, voice;
    QList<DirectChatRow> chats;
    conversations.reserve(m_conversations.size());
    for (const Conversation &c : m_conversations.items()) conversations.append(rowFor(c));
    for (const Conversation &c : m_voiceChannels.items()) voice.append(rowFor(c));
    for (const DirectChat &c : m_directChats.items()) chats.append(rowFor(c));
    m_conversationModel.setRows(std::move(conversations));
    m_voiceModel.setRows(std::move(voice));
    m_directModel.setRows(std::move(chats));
}

// The row is built from the list, not from the argument, which has been moved from by then. The
// signal waits for notifyListeners.
void ConversationsProvider::replaceConversationAt(qsizetype row, Conversation conversation) {
    m_conversations.replace(row, std::move(conversation));
    m_conversationModel.putRow(rowFor(m_conversations.at(row)));
    m_listsDirty = true;
}

// The list changes at once but the model row waits: the id goes into m_pendingRows and
// notifyListeners writes the row later. Three changes to one conversation before that leave one id
// in the set and cost one row write with the latest value. The id must be read before the
// conversation is moved.
void ConversationsProvider::replaceConversationSoon(qsizetype row, Conversation conversation) {
    m_pendingRows.insert(conversation.id);
    m_conversations.replace(row, std::move(conversation));
    m_listsDirty = true;
    m_rowGate.request();
}

// Same delay for a direct chat; until the flush, the list is ahead of the model, so read current
// values from the list.
void ConversationsProvider::replaceDirectChatSoon(qsizetype row, DirectChat chat) {
    m_pendingRows.insert(chat.id);
    m_directChats.replace(row, std::move(chat));
    m_listsDirty = true;
    m_rowGate.request();
}

void ConversationsProvider::replaceVoiceChannelAt(qsizetype row, Conversation conversation) {
    m_voiceChannels.replace(row, std::move(conversation));
    m_voiceModel.putRow(rowFor(m_voiceChannels.at(row)));
    m_listsDirty = true;
}

// Writes the row immediately, for changes that should not wait for the row gate.
void ConversationsProvider::replaceDirectChatAt(qsizetype row, DirectChat chat) {
    m_directChats.replace(row, std::move(chat));
    m_directModel.putRow(rowFor(m_directChats.at(row)));
    m_listsDirty = true;
}

// The loader and the model read the conversation first, because the append moves it into the list.
// Swapping the order would hand them an emptied record.
void ConversationsProvider::appendConversation(Conversation conversation) {
    m_loader->noteAdded(conversation.id);
    m_conversationModel.putRow(rowFor(conversation));
    m_conversations.append(std::move(conversation));
    m_listsDirty = true;
}

// Unlike appendConversation, this does not tell the loader.
void ConversationsProvider::appendVoiceChannel(Conversation conversation) {
    m_voiceModel.putRow(rowFor(conversation));
    m_voiceChannels.append(std::move(conversation));
    m_listsDirty = true;
}

// Replaces both lists and both models in one go. Rows take their pins, unread counts and selected
// flag from the state at this moment, so a later change to those needs a refresh of its own.
void ConversationsProvider::setChannelLists(QList<Conversation> conversations, QList<Conversation> voiceChannels) {
    m_conversations.assign(std::move(conversations));
    m_voiceChannels.assign(std::move(voiceChannels));
    QList<ConversationRow> rows, voiceRows;
    rows.reserve(m_conversations.size());
    for (const Conversation &c : m_conversations.items()) rows.append(rowFor(c));
    for (const Conversation &c : m_voiceChannels.items()) voiceRows.append(rowFor(c));
    m_conversationModel.setRows(std::move(rows));
    m_voiceModel.setRows(std::move(voiceRows));
    m_listsDirty = true;
}

// Replaces the direct chats alone; the channel lists and their models stay untouched.
void ConversationsProvider::setDirectChats(QList<DirectChat> chats) {
    m_directChats.assign(std::move(chats));
    QList<DirectChatRow> rows;
    rows.reserve(m_directChats.size());
    for (const DirectChat &c : m_directChats.items()) rows.append(rowFor(c));
    m_directModel.setRows(std::move(rows));
    m_listsDirty = true;
}

// A map passed as nullopt stays as it is, while an empty map clears it. The conversation rows are
// rebuilt even if only one map is given, since each row carries both the pins and the unread
// thread count.
void ConversationsProvider::setThreadMaps(std::optional<PinnedThreadMap> pinned, std::optional<UnreadThreadMap> unread) {
    if (pinned) m_pinned = std::move(*pinned);
    if (unread) m_unread = std::move(*unread);
    m_threadsDirty = true;
    QList<ConversationRow> rows;
    rows.reserve(m_conversations.size());
    for (const Conversation &c : m_conversations.items()) rows.append(rowFor(c));
    m_conversationModel.setRows(std::move(rows));
}

// The lists are emptied before resyncModels, which fills the models from them. Nothing is emitted
// here; the caller follows up with notifyListeners.
void ConversationsProvider::emptyLists() {
    m_conversations.clear();
    m_voiceChannels.clear();
    m_directChats.clear();
    m_pinned.clear();
    m_unread.clear();
    m_selected.reset();
    resyncModels();
    m_listsDirty = m_threadsDirty = true;
}

// Moving from c1 to c2 refreshes both rows, so c1 loses the selected flag and c2 gains it. With
// the same id the new value is still stored, but no row needs redrawing because the flag has not
// moved.
void ConversationsProvider::setSelected(std::optional<Conversation> conversation) {
    const QString before = selectedConversationId();
    m_selected = std::move(conversation);
    const QString after = selectedConversationId();
    if (before == after) return;
    refreshRow(before);
    refreshRow(after);
}

// m_selected is a copy of the list entry, so it has to be read again after that entry changes. If
// the id is no longer in the lists, the old copy stays.
void ConversationsProvider::syncSelectedConversation(const QString &id) {
    if (!m_selected || m_selected->id != id) return;
    if (auto current = findById(id)) m_selected = std::move(current);
}

// The current time is passed along because a direct chat's conversation form is made anew on each
// lookup.
std::optional<Conversation> ConversationsProvider::findById(const QString &id) const {
    return Selection::findById(m_conversations, m_directChats, id, m_clock.now());
}

// Sends the conversation with the other selection fields at their defaults: no target message,
// attention or unread threads are set.
void ConversationsProvider::tellMessages(const std::optional<Conversation> &conversation) {
    ConversationMessageList::Selection selection;
    selection.conversation = conversation;
    m_messages.setSelectedConversation(selection);
}

// Selected is not enough: the message list must also be active.
bool ConversationsProvider::isSelectedAndActive(const QString &conversationId) const {
    return m_selected && m_selected->id == conversationId && m_messages.isActive();
}

void ConversationsProvider::notifyListeners() {
    // Rows are written before any signal, so a listener that reads the models finds them up to
    // date. The set is emptied first, so ids added while the rows are written wait for the next
    // flush.
    if (!m_pendingRows.isEmpty()) {
        const QSet<QString> pending = std::exchange(m_pendingRows, {});
        for (const QString &id : pending) refreshRow(id);
        m_rowGate.flushed();
    }
    // Each dirty flag is cleared before its signal, so a listener that calls back into
    // notifyListeners does not trigger the same signal again. The told values below are updated
    // before their signals for the same reason.
    if (std::exchange(m_listsDirty, false)) Q_EMIT listsChanged();
    if (std::exchange(m_threadsDirty, false)) Q_EMIT threadsChanged();
    // From here on changes are found by comparing, not by flags: a loading state that went on and
    // off again between two calls emits nothing.
    if (!sameSelection(m_selected, m_toldSelected)) {
        m_toldSelected = m_selected;
        Q_EMIT selectedConversationChanged();
    }
    if (m_isLoading != m_toldLoading || errorText() != m_toldError) {
        m_toldLoading = m_isLoading;
        m_toldError = errorText();
        Q_EMIT statusChanged();
    }
    if (m_isCreating != m_toldCreating || createErrorText() != m_toldCreateError) {
        m_toldCreating = m_isCreating;
        m_toldCreateError = createErrorText();
        Q_EMIT creationChanged();
    }
    if (currentSpaceIdText() != m_toldSpace) {
        m_toldSpace = currentSpaceIdText();
        Q_EMIT currentSpaceChanged();
    }
}

// --- loading ------------------------------------------------------------------------------------

QCoro::Task<> ConversationsProvider::loadConversations(QString spaceId, bool force) {
    return m_loader->loadConversations(std::move(spaceId), force);
}

// Without a current space there is nothing to reload, and the call does nothing.
void ConversationsProvider::reload() {
    if (m_currentSpaceId) spawn(loadConversations(*m_currentSpaceId, true), "ConversationsProvider.reload");
}

void ConversationsProvider::writeLastConversation(const QString &spaceId, const QString &conversationId) {
    // Not awaited: a failed write leaves the selection standing.
    spawn(m_storage.write(kLastConversationKeyPrefix + spaceId, conversationId), "ConversationsProvider.storeLast");
}

// --- selection ----------------------------------------------------------------------------------

void ConversationsProvider::selectConversation(const QString &conversationId, bool shouldLoadMessages) {
    // Counters are cleared before the lookup, and what was cleared goes into the selection result.
    // Without a coordinator an empty result stands in.
    const CounterClearResult cleared = m_counters ? m_counters->clearAllCounters(conversationId) : CounterClearResult{};
    const ConversationSelectionResult result = Selection::selectConversation(
        cleared, conversationId, m_conversations, m_directChats, shouldLoadMessages, m_unread, m_clock.now());
    // An unknown id leaves the selection, the stored last conversation and the message list as
    // they were.
    if (!result.found) return;
    setSelected(result.conversation);
    // Written only when a space is known, since the storage key is the prefix plus the space id,
    // one remembered conversation per space.
    if (m_currentSpaceId && result.persist) writeLastConversation(*m_currentSpaceId, conversationId);
    // With shouldLoadMessages off, the selection moves but the message list is not told, so the
    // caller has to open the messages itself.
    if (result.shouldLoadMessages) {
        ConversationMessageList::Selection selection;
        selection.conversation = result.conversation;
        selection.aroundMsgIndex = result.aroundMsgIndex;
        selection.attentionCount = result.attentionCount;
        selection.attentionCursorMsgIndex = result.attentionCursorMsgIndex;
        selection.unreadThreadIds = result.unreadThreadIds;
        m_messages.setSelectedConversation(selection);
    }
    // Comes last, so listeners see the new selection after the message list has been given it.
    notifyListeners();
}

Conversation ConversationsProvider::selectConversationForSearchResult(const QString &conversationId, const QString &spaceId) {
    // A conversation in the lists takes the normal path without loading messages; the search
    // caller decides where the list opens.
    if (findById(conversationId)) {
        selectConversation(conversationId, false);
        return *m_selected;
    }
    // An id in no list gets a stand-alone conversation made from the id and the space. It becomes
    // the selection but is not added to any list, and nothing is stored as the last conversation.
    setSelected(Selection::adHocThreadConversation(conversationId, spaceId, m_clock.now()));
    notifyListeners();
    return *m_selected;
}

QCoro::Task<Result<Conversation>> ConversationsProvider::createConversation(bool isPublic, QString name, QString spaceId,
                                                                            QString currentUserId,
                                                                            std::optional<QStringList> memberIds,
                                                                            std::optional<QStringList> tagIds,
                                                                            ConversationType type) {
    return m_creation->createConversation(isPublic, std::move(name), std::move(spaceId), std::move(currentUserId),
                                          std::move(memberIds), std::move(tagIds), type);
}

// Takes the same path as a rename frame, so a local rename and one from the service have the same
// effect.
void ConversationsProvider::updateConversationLocally(const QString &conversationId, const QString &name) {
    m_realtime->handleConversationUpdated({conversationId, name});
}

// Passes as a deletion frame for the current space, which is empty when no space is set.
void ConversationsProvider::removeConversationLocally(const QString &conversationId) {
    m_realtime->handleConversationDeleted({conversationId, m_currentSpaceId});
}

// --- direct chats -------------------------------------------------------------------------------

QCoro::Task<> ConversationsProvider::openDirectChatFromMember(QString avatarUrl, QString userId, QString displayName,
                                                              QString spaceId) {
    return m_creation->openDirectChatFromMember(std::move(avatarUrl), std::move(userId), std::move(displayName),
                                                std::move(spaceId));
}

QCoro::Task<std::optional<Conversation>> ConversationsProvider::createDirectConversation(QString peerName,
                                                                                       QString peerUserId,
                                                                                       QString spaceId) {
    return m_creation->createDirectConversation(std::move(peerName), std::move(peerUserId), std::move(spaceId));
}

void ConversationsProvider::markCompanionDeleted(const QString &conversationId) {
    const qsizetype row = m_directChats.indexOf(conversationId);
    // Stops for an unknown chat and for a companion already marked, so a repeated call causes no
    // row write or signal.
    if (row < 0 || m_directChats.at(row).companion.isDeleted) return;
    // Works on a copy because list records are replaced whole, never edited in place.
    DirectChat chat = m_directChats.at(row);
    chat.companion = chat.companion.markedDeleted();
    replaceDirectChatAt(row, chat);
    // The selection holds its own copy of the chat, so it is refreshed before listeners are told.
    syncSelectedConversation(conversationId);
    notifyListeners();
}

// --- threads ------------------------------------------------------------------------------------

QString ConversationsProvider::threadTitleFor(const QString &text) { return ConversationCreation::threadTitleFor(text); }

bool ConversationsProvider::isPinLimitError(const QString &message) { return ConversationThreads::isPinLimitError(message); }

QCoro::Task<std::optional<QString>> ConversationsProvider::createThread(ThreadRootMessage rootMessage) {
    return m_creation->createThread(std::move(rootMessage));
}

// The id is taken by value, so it lives in the coroutine's frame while the request is awaited.
QCoro::Task<QJsonObject> ConversationsProvider::getThreadData(QString threadId) {
    const Result<QJsonObject> result = co_await m_useCases.getThreadData.execute(threadId);
    // A failure is raised through the error, not returned, because the return type has no room for
    // one.
    if (result.isFailure()) result.error().raise();
    co_return result.value();
}

QCoro::Task<bool> ConversationsProvider::pinThread(QString threadId, QString conversationId) {
    return m_threads->pin(std::move(threadId), std::move(conversationId));
}

QCoro::Task<bool> ConversationsProvider::unpinThread(QString threadId) { return m_threads->unpin(std::move(threadId)); }

QCoro::Task<bool> ConversationsProvider::updateThreadTitle(QString threadId, QString title) {
    return m_threads->retitle(std::move(threadId), std::move(title));
}

// The thread frames end in m_threads, the same collaborator that carries out pin, unpin and
// retitle.
void ConversationsProvider::handleThreadPinned(const ThreadPinnedFrame &frame) { m_threads->applyPinned(frame); }

void ConversationsProvider::handleThreadUnpinned(const ThreadUnpinnedFrame &frame) { m_threads->applyUnpinned(frame); }

void ConversationsProvider::handleThreadTitleUpdated(const ThreadTitleFrame &frame) { m_threads->applyRetitled(frame); }

// Scans the pinned lists of all parents, so its cost grows with the number of pins.
bool ConversationsProvider::isPinnedThread(const QString &threadId) const {
    return ThreadSidebarController::isPinnedThread(m_pinned, threadId);
}

void ConversationsProvider::clearPinnedThreadUnread(const QString &threadId) { m_threads->clearPinnedUnread(threadId); }

void ConversationsProvider::updateThreadUnreadTracking(const QString &conversationId, const QString &threadId,
                                                       qint64 unreadCount) {
    m_threads->trackUnread(conversationId, threadId, unreadCount);
}

void ConversationsProvider::updatePinnedThreadUnreadCount(const QString &threadId, qint64 unreadCount, qint64 replyCount,
                                                          const std::optional<QString> &lastAuthorId) {
    m_threads->updatePinnedUnreadCount(threadId, unreadCount, replyCount, lastAuthorId);
}

bool ConversationsProvider::isKnownThreadConversation(const QString &conversationId) const {
    return m_threads->isKnownThreadConversation(conversationId);
}

void ConversationsProvider::registerKnownThreadConversation(const QString &conversationId) {
    m_threads->registerKnownThreadConversation(conversationId);
}

// --- lifecycle ----------------------------------------------------------------------------------

void ConversationsProvider::clear() {
    ++m_session;
    m_loader->clear();
    m_threads->clear();
    // Lists go first and notifyListeners comes last, so listeners see one change to the empty
    // state. Ids still waiting in m_pendingRows do no harm: refreshRow finds them in no list.
    emptyLists();
    m_currentSpaceId.reset();
    m_isLoading = false;
    m_isCreating = false;
    m_error.reset();
    m_createError.reset();
    notifyListeners();
}

// The work is done by the time the call returns: a QCoro task starts running at once, and nothing
// is awaited here.
QCoro::Task<> ConversationsProvider::resetForSignOut() {
    clear();
    co_return;
}

void ConversationsProvider::dispose() {
    m_disposed = true;
    // Cancelled first, so a row flush still requested does not run during the teardown.
    m_rowGate.cancel();
    // The frames here and the bus subscriptions below are cut before m_realtime is disposed, so no
    // event reaches a disposed handler. Keep that order when adding a source.
    for (const auto &connection : m_frameConnections) QObject::disconnect(connection);
    m_loader->dispose();
    m_threads->dispose();
    m_voiceSyncedSub.cancel();
    m_voicePresenceSub.cancel();
    m_roomActiveSub.cancel();
    m_roomEndedSub.cancel();
    m_realtime->dispose();
    // The coordinator is set from outside and may be absent; it is disposed last, after everything
    // that could still feed it from here.
    if (m_counters) m_counters->dispose();
}

} // namespace vintorra
