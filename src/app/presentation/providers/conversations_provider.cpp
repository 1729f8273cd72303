#include "presentation/providers/conversations_provider.h"

#include "core/utils/task.h"
#include "data/datasources/websocket/conversation_frame_decoder.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "domain/entities/voice_channel_state_merger.h"
#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/conversations/create_conversation_use_case.h"
#include "domain/use_cases/conversations/create_thread_use_case.h"
#include "domain/use_cases/conversations/get_pinned_threads_use_case.h"
#include "domain/use_cases/conversations/get_thread_data_use_case.h"
#include "domain/use_cases/conversations/load_conversations_use_case.h"
#include "domain/use_cases/conversations/load_direct_chats_use_case.h"
#include "domain/use_cases/conversations/pin_thread_use_case.h"
#include "domain/use_cases/conversations/unpin_thread_use_case.h"
#include "domain/use_cases/conversations/update_thread_title_use_case.h"
#include "presentation/providers/conversation_realtime_handler.h"
#include "presentation/providers/conversations/conversation_counter_coordinator.h"
#include "presentation/providers/conversations/conversation_message_list.h"
#include "presentation/providers/conversations/direct_chat_controller.h"
#include "presentation/providers/conversations/incremental_sync_handler.h"

#include <QDebug>

namespace vintorra {

namespace {

using Selection = ConversationsSelectionController;

// Whether the views would show the same selection (a direct chat's conversation form is made anew,
// with a new creation time, every time it is read).
bool sameSelection(const std::optional<Conversation> &a, const std::optional<Conversation> &b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    Conversation left = *a;
    if (left.isDirect) left.createdAt = b->createdAt;
    return left.isSameSnapshot(*b);
}

QStringList loadTypes() { return {QStringLiteral("chat"), QStringLiteral("channel"), QStringLiteral("voice")}; }

} // namespace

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
    subscribe(frames);
    m_loadedSub = bus.on<ConversationsLoadedEvent>(this, [this](const ConversationsLoadedEvent &event) {
        if (!m_currentSpaceId || event.spaceId != *m_currentSpaceId) return;
        qDebug().noquote() << "ConversationsProvider: Received ConversationsLoadedEvent for space " + event.spaceId;
        setConversationsFromLoad(event.conversations);
        spawn(updateSelectionAfterLoad(), "ConversationsProvider.selectionAfterLoad");
        notifyListeners();
    });
    m_directLoadedSub = bus.on<DirectChatsLoadedEvent>(this, [this](const DirectChatsLoadedEvent &event) {
        if (!m_currentSpaceId || event.spaceId != *m_currentSpaceId) return;
        qDebug().noquote() << "ConversationsProvider: Received DirectChatsLoadedEvent for space " + event.spaceId;
        setDirectChats(DirectChatController::mergeLoadedDirectChats(m_directChats.items(), event.chats));
        spawn(updateSelectionAfterLoad(), "ConversationsProvider.selectionAfterLoad");
        notifyListeners();
    });
    m_pinnedLoadedSub = bus.on<PinnedThreadsLoadedEvent>(this, [this](const PinnedThreadsLoadedEvent &event) {
        if (!m_currentSpaceId || event.spaceId != *m_currentSpaceId) return;
        setThreadMaps(ThreadSidebarController::groupPinnedThreads(event.pinned),
                      ThreadSidebarController::groupUnreadThreads(event.unread));
        notifyListeners();
    });
    m_threadOpenedSub = bus.on<ThreadOpenedEvent>(
        this, [this](const ThreadOpenedEvent &event) { registerKnownThreadConversation(event.threadId); });
    m_syncedSub = bus.on<ConversationsSyncedEvent>(
        this, [this](const ConversationsSyncedEvent &event) { handleIncrementalSync(event); });
    m_createdByCallSub = bus.on<DirectChatCreatedByCallEvent>(this, [this](const DirectChatCreatedByCallEvent &event) {
        const std::optional<QString> space = event.spaceId ? event.spaceId : m_currentSpaceId;
        if (!space || hasDirectChat(event.conversationId)) return;
        spawn(reloadUntilDirectChatListed(*space, event.conversationId), "ConversationsProvider.directChatByCall");
    });
    // The call engine's notices and the voice state snapshots keep the voice channels' live state.
    ConversationRealtimeHandler *h = m_realtime.get();
    m_voiceSyncedSub = bus.on<VoiceSyncedEvent>(this, [h](const VoiceSyncedEvent &event) { h->applyVoiceSync(event); });
    m_voicePresenceSub = bus.on<VoicePresenceUpdatedEvent>(
        this, [h](const VoicePresenceUpdatedEvent &event) { h->updateVoiceChannelPresence(event); });
    m_roomActiveSub = bus.on<VoiceRoomActiveEvent>(this, [h](const VoiceRoomActiveEvent &event) {
        h->updateVoiceChannelRuntime(event.conversationId, true, event.roomId);
    });
    m_roomEndedSub = bus.on<VoiceRoomEndedEvent>(
        this, [h](const VoiceRoomEndedEvent &event) { h->updateVoiceChannelRuntime(event.conversationId, false); });
}

ConversationsProvider::~ConversationsProvider() {
    for (const auto &connection : m_frameConnections) QObject::disconnect(connection);
}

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
    m_frameConnections[4] = connect(&frames, &ConversationFrameDecoder::threadPinned, this,
                                    [this](const ThreadPinnedFrame &f) { handleThreadPinned(f); });
    m_frameConnections[5] = connect(&frames, &ConversationFrameDecoder::threadUnpinned, this,
                                    [this](const ThreadUnpinnedFrame &f) { handleThreadUnpinned(f); });
    m_frameConnections[6] = connect(&frames, &ConversationFrameDecoder::threadTitleUpdated, this,
                                    [this](const ThreadTitleFrame &f) { handleThreadTitleUpdated(f); });
}

void ConversationsProvider::listenToMessageFrames(MessageFrameDecoder &frames) {
    ConversationRealtimeHandler *h = m_realtime.get();
    m_frameConnections[7] = connect(&frames, &MessageFrameDecoder::conversationMessageArrived, this,
                                    [h](const IncomingMessageFrame &f) { h->handleNewMessage(f); });
    m_frameConnections[8] = connect(&frames, &MessageFrameDecoder::conversationRead, this, [h](const ConversationReadFrame &f) {
        h->handleReadMark({f.conversationId, f.readerId, f.lastReadIndex});
    });
    m_frameConnections[9] = connect(&frames, &MessageFrameDecoder::reactionAttentionChanged, this,
                                    [h](const ReactionAttentionFrame &f) { h->handleReactionUpdated(f); });
    m_frameConnections[10] = connect(&frames, &MessageFrameDecoder::threadUpdated, this, [h](const MessageThreadFrame &f) {
        h->handleThreadActivity({f.conversationId, f.thread.threadId, f.thread.unreadCount, f.thread.replyCount,
                                 f.thread.lastAuthorId});
    });
}

void ConversationsProvider::setCounterCoordinator(ConversationCounterCoordinator *coordinator) { m_counters = coordinator; }

ConversationCounterCoordinator *ConversationsProvider::counterCoordinator() const { return m_counters; }

void ConversationsProvider::setThreadProvider(ThreadProvider *threads) { m_realtime->setThreadProvider(threads); }

// --- list primitives ----------------------------------------------------------------------------

ConversationRow ConversationsProvider::rowFor(const Conversation &conversation) const {
    ConversationRow row;
    row.conversation = conversation;
    row.pinnedThreads = m_pinned.value(conversation.id);
    row.unreadThreadCount = static_cast<int>(m_unread.value(conversation.id).size());
    row.selected = m_selected && m_selected->id == conversation.id;
    return row;
}

DirectChatRow ConversationsProvider::rowFor(const DirectChat &chat) const {
    return DirectChatRow{chat, m_selected && m_selected->id == chat.id};
}

void ConversationsProvider::refreshRow(const QString &id) {
    if (id.isEmpty()) return;
    if (const qsizetype row = m_conversations.indexOf(id); row >= 0) m_conversationModel.putRow(rowFor(m_conversations.at(row)));
    if (const qsizetype row = m_voiceChannels.indexOf(id); row >= 0) m_voiceModel.putRow(rowFor(m_voiceChannels.at(row)));
    if (const qsizetype row = m_directChats.indexOf(id); row >= 0) m_directModel.putRow(rowFor(m_directChats.at(row)));
}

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

void ConversationsProvider::replaceConversationAt(qsizetype row, Conversation conversation) {
    m_conversations.replace(row, std::move(conversation));
    m_conversationModel.putRow(rowFor(m_conversations.at(row)));
    m_listsDirty = true;
}

void ConversationsProvider::replaceVoiceChannelAt(qsizetype row, Conversation conversation) {
    m_voiceChannels.replace(row, std::move(conversation));
    m_voiceModel.putRow(rowFor(m_voiceChannels.at(row)));
    m_listsDirty = true;
}

void ConversationsProvider::replaceDirectChatAt(qsizetype row, DirectChat chat) {
    m_directChats.replace(row, std::move(chat));
    m_directModel.putRow(rowFor(m_directChats.at(row)));
    m_listsDirty = true;
}

void ConversationsProvider::appendConversation(Conversation conversation) {
    m_addedSinceLoad.insert(conversation.id);
    // A load under way answers with the list as it was before this one: another load follows it.
    if (m_isLoading) {
        m_addedDuringLoad.insert(conversation.id);
        m_reloadQueued = true;
    }
    m_conversationModel.putRow(rowFor(conversation));
    m_conversations.append(std::move(conversation));
    m_listsDirty = true;
}

void ConversationsProvider::appendVoiceChannel(Conversation conversation) {
    m_voiceModel.putRow(rowFor(conversation));
    m_voiceChannels.append(std::move(conversation));
    m_listsDirty = true;
}

void ConversationsProvider::setConversationsFromLoad(const QList<Conversation> &loaded,
                                                     const QSet<QString> &addedDuringLoad) {
    QList<Conversation> regular, voice;
    QSet<QString> loadedIds;
    for (const Conversation &c : loaded) {
        if (c.isDirect) continue;
        (c.isVoice() ? voice : regular).append(c);
        loadedIds.insert(c.id);
    }
    // Dropping them would take a conversation just created here out of the list (and the selection
    // off it) until the next load.
    QSet<QString> kept;
    for (const Conversation &c : m_conversations.items()) {
        if (!addedDuringLoad.contains(c.id) || loadedIds.contains(c.id)) continue;
        regular.append(c);
        kept.insert(c.id);
    }
    m_conversations.assign(std::move(regular));
    m_addedSinceLoad = std::move(kept);
    // A runtime a voice snapshot gave stays over the load unless the loaded one is from a later snapshot.
    m_voiceChannels.assign(VoiceChannelStateMerger::mergeRuntimeFromLocal(voice, m_voiceChannels.items()));
    QList<ConversationRow> rows, voiceRows;
    rows.reserve(m_conversations.size());
    for (const Conversation &c : m_conversations.items()) rows.append(rowFor(c));
    for (const Conversation &c : m_voiceChannels.items()) voiceRows.append(rowFor(c));
    m_conversationModel.setRows(std::move(rows));
    m_voiceModel.setRows(std::move(voiceRows));
    m_listsDirty = true;
    if (m_currentSpaceId) m_bus.emit(VoiceChannelsLoadedEvent(*m_currentSpaceId, m_voiceChannels.items()));
}

void ConversationsProvider::setDirectChats(QList<DirectChat> chats) {
    m_directChats.assign(std::move(chats));
    QList<DirectChatRow> rows;
    rows.reserve(m_directChats.size());
    for (const DirectChat &c : m_directChats.items()) rows.append(rowFor(c));
    m_directModel.setRows(std::move(rows));
    m_listsDirty = true;
}

void ConversationsProvider::setThreadMaps(std::optional<PinnedThreadMap> pinned, std::optional<UnreadThreadMap> unread) {
    if (pinned) m_pinned = std::move(*pinned);
    if (unread) m_unread = std::move(*unread);
    m_threadsDirty = true;
    QList<ConversationRow> rows;
    rows.reserve(m_conversations.size());
    for (const Conversation &c : m_conversations.items()) rows.append(rowFor(c));
    m_conversationModel.setRows(std::move(rows));
}

void ConversationsProvider::setSelected(std::optional<Conversation> conversation) {
    const QString before = selectedConversationId();
    m_selected = std::move(conversation);
    const QString after = selectedConversationId();
    if (before == after) return;
    refreshRow(before);
    refreshRow(after);
}

void ConversationsProvider::syncSelectedConversation(const QString &id) {
    if (!m_selected || m_selected->id != id) return;
    if (auto current = findById(id)) m_selected = std::move(current);
}

std::optional<Conversation> ConversationsProvider::findById(const QString &id) const {
    return Selection::findById(m_conversations, m_directChats, id, m_clock.now());
}

void ConversationsProvider::tellMessages(const std::optional<Conversation> &conversation) {
    ConversationMessageList::Selection selection;
    selection.conversation = conversation;
    m_messages.setSelectedConversation(selection);
}

bool ConversationsProvider::isSelectedAndActive(const QString &conversationId) const {
    return m_selected && m_selected->id == conversationId && m_messages.isActive();
}

void ConversationsProvider::notifyListeners() {
    if (std::exchange(m_listsDirty, false)) Q_EMIT listsChanged();
    if (std::exchange(m_threadsDirty, false)) Q_EMIT threadsChanged();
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

void ConversationsProvider::reload() {
    if (m_currentSpaceId) spawn(loadConversations(*m_currentSpaceId, true), "ConversationsProvider.reload");
}

QCoro::Task<> ConversationsProvider::loadConversations(QString spaceId, bool force) {
    if (m_disposed) co_return;
    if (m_currentSpaceId == spaceId && m_isLoading) {
        // The running load serves; a forced ask runs once more after it, with what changed meanwhile.
        if (force) m_reloadQueued = true;
        co_return;
    }
    if (!force && m_currentSpaceId == spaceId && (!m_conversations.isEmpty() || !m_directChats.isEmpty())) co_return;

    QPointer<ConversationsProvider> self(this);
    const quint64 generation = ++m_loadGeneration;
    const quint64 session = m_session;
    const bool sameSpace = m_currentSpaceId == spaceId;
    m_isLoading = true;
    m_addedDuringLoad.clear();
    m_error.reset();
    m_currentSpaceId = spaceId;
    if (!sameSpace) {
        m_reloadQueued = false;
        m_conversations.clear();
        m_voiceChannels.clear();
        m_directChats.clear();
        m_pinned.clear();
        m_unread.clear();
        m_selected.reset();
        resyncModels();
        m_listsDirty = m_threadsDirty = true;
    }
    notifyListeners();
    auto overtaken = [&] { return !self || generation != m_loadGeneration || session != m_session; };

    bool connected = false;
    try {
        connected = co_await m_connection.waitUntilConnected(kConnectionWait);
    } catch (...) {
        connected = false;
    }
    if (overtaken()) co_return;
    if (!connected) {
        m_error = kNoConnectionText;
        m_isLoading = false;
        m_reloadQueued = false;
        notifyListeners();
        co_return;
    }

    try {
        auto conversationsTask = m_useCases.loadConversations.execute(spaceId, loadTypes());
        auto chatsTask = m_useCases.loadDirectChats.execute(spaceId);
        const Result<QList<Conversation>> conversations = co_await std::move(conversationsTask);
        const Result<QList<DirectChat>> chats = co_await std::move(chatsTask);
        if (overtaken()) co_return;

        if (conversations.isSuccess()) {
            // A voice runtime learned live is kept over an older loaded one (voice runtime merge).
            setConversationsFromLoad(conversations.value(), std::exchange(m_addedDuringLoad, {}));
        } else {
            m_error = conversations.errorMessage();
        }
        if (chats.isSuccess()) {
            setDirectChats(DirectChatController::mergeLoadedDirectChats(m_directChats.items(), chats.value()));
            m_bus.emit(DirectChatsLoadedEvent(spaceId, chats.value()));
        } else if (!m_error) {
            m_error = chats.errorMessage();
        }
        if (conversations.isSuccess() || chats.isSuccess()) {
            if (m_counters) m_counters->reapplyClearProtection();
            co_await updateSelectionAfterLoad();
            if (overtaken()) co_return;
        }
    } catch (...) {
        if (overtaken()) co_return;
        m_error = currentErrorText(std::current_exception());
    }

    m_isLoading = false;
    notifyListeners();
    spawn(loadPinnedThreadsForSpace(spaceId), "ConversationsProvider.loadThreads");
    if (std::exchange(m_reloadQueued, false)) spawn(loadConversations(spaceId, true), "ConversationsProvider.queuedReload");
}

QCoro::Task<> ConversationsProvider::loadPinnedThreadsForSpace(QString spaceId) {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    try {
        auto pinnedTask = m_useCases.getPinnedThreads.execute(QStringLiteral("pinned"), spaceId);
        auto unreadTask = m_useCases.getPinnedThreads.execute(QStringLiteral("unread"), spaceId);
        const auto pinned = co_await std::move(pinnedTask);
        const auto unread = co_await std::move(unreadTask);
        if (!self || session != m_session || m_currentSpaceId != spaceId) co_return;
        std::optional<PinnedThreadMap> pinnedMap;
        std::optional<UnreadThreadMap> unreadMap;
        if (pinned.isSuccess()) pinnedMap = ThreadSidebarController::groupPinnedThreads(pinned.value());
        if (unread.isSuccess()) unreadMap = ThreadSidebarController::groupUnreadThreads(unread.value());
        if (pinnedMap || unreadMap) setThreadMaps(std::move(pinnedMap), std::move(unreadMap));
        notifyListeners();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Failed to load threads for space %1: %2")
                                  .arg(spaceId, currentErrorText(std::current_exception()));
    }
}

QCoro::Task<> ConversationsProvider::updateSelectionAfterLoad() {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    const std::optional<QString> space = m_currentSpaceId;
    std::optional<QString> stored;
    if (space) {
        try {
            stored = co_await m_storage.read(kLastConversationKeyPrefix + *space);
        } catch (...) {
            stored.reset();
        }
        if (!self || session != m_session || m_currentSpaceId != space) co_return;
    }
    applySelectionAfterLoad(stored);
    notifyListeners();
}

void ConversationsProvider::applySelectionAfterLoad(const std::optional<QString> &storedId) {
    const QDateTime now = m_clock.now();
    if (m_selected) {
        if (Selection::isPendingConversation(m_selected->id)) {
            const QString peer = Selection::pendingPeerId(m_selected->id);
            for (const DirectChat &chat : m_directChats.items()) {
                if (chat.peerId() != peer || chat.isPending()) continue;
                setSelected(chat.toConversation(now));
                tellMessages(m_selected);
                break;
            }
            return;
        }
        if (auto found = findById(m_selected->id)) {
            setSelected(std::move(found));
            return;
        }
        setSelected(std::nullopt);
    }
    std::optional<Conversation> chosen;
    if (m_pendingConversationId) chosen = findById(*std::exchange(m_pendingConversationId, std::nullopt));
    if (!chosen && storedId && !storedId->isEmpty()) chosen = findById(*storedId);
    if (!chosen) chosen = Selection::firstAvailable(m_conversations, m_directChats, now);
    setSelected(chosen);
    tellMessages(m_selected);
}

void ConversationsProvider::scheduleReload(const QString &spaceId) {
    if (!m_currentSpaceId || spaceId != *m_currentSpaceId || m_reloadScheduled) return;
    m_reloadScheduled = true;
    const quint64 session = m_session;
    QMetaObject::invokeMethod(
        this,
        [this, spaceId, session] {
            m_reloadScheduled = false;
            if (session != m_session || m_currentSpaceId != spaceId) return;
            spawn(loadConversations(spaceId, true), "ConversationsProvider.scheduledReload");
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ConversationsProvider::reloadUntilDirectChatListed(QString spaceId, std::optional<QString> conversationId) {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    auto current = [&] { return self && session == m_session && m_currentSpaceId == spaceId; };
    // Another space's lists never replace the current space's.
    if (!current()) co_return;
    co_await loadConversations(spaceId, true);
    if (!current() || !conversationId || hasDirectChat(*conversationId)) co_return;
    co_await m_clock.delay(kDirectChatRetryDelay);
    if (!current() || hasDirectChat(*conversationId)) co_return;
    co_await loadConversations(spaceId, true);
}

void ConversationsProvider::writeLastConversation(const QString &spaceId, const QString &conversationId) {
    // Not awaited: a failed write leaves the selection standing.
    spawn(m_storage.write(kLastConversationKeyPrefix + spaceId, conversationId), "ConversationsProvider.storeLast");
}

// --- selection ----------------------------------------------------------------------------------

void ConversationsProvider::selectConversation(const QString &conversationId, bool shouldLoadMessages) {
    const CounterClearResult cleared = m_counters ? m_counters->clearAllCounters(conversationId) : CounterClearResult{};
    const ConversationSelectionResult result = Selection::selectConversation(
        cleared, conversationId, m_conversations, m_directChats, shouldLoadMessages, m_unread, m_clock.now());
    if (!result.found) return;
    setSelected(result.conversation);
    if (m_currentSpaceId && result.persist) writeLastConversation(*m_currentSpaceId, conversationId);
    if (result.shouldLoadMessages) {
        ConversationMessageList::Selection selection;
        selection.conversation = result.conversation;
        selection.aroundMsgIndex = result.aroundMsgIndex;
        selection.attentionCount = result.attentionCount;
        selection.attentionCursorMsgIndex = result.attentionCursorMsgIndex;
        selection.unreadThreadIds = result.unreadThreadIds;
        m_messages.setSelectedConversation(selection);
    }
    notifyListeners();
}

Conversation ConversationsProvider::selectConversationForSearchResult(const QString &conversationId, const QString &spaceId) {
    if (findById(conversationId)) {
        selectConversation(conversationId, false);
        return *m_selected;
    }
    setSelected(Selection::adHocThreadConversation(conversationId, spaceId, m_clock.now()));
    notifyListeners();
    return *m_selected;
}

QCoro::Task<Result<Conversation>> ConversationsProvider::createConversation(bool isPublic, QString name, QString spaceId,
                                                        QString currentUserId, std::optional<QStringList> memberIds,
                                                        std::optional<QStringList> tagIds, ConversationType type) {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    m_isCreating = true;
    m_createError.reset();
    notifyListeners();
    CreateConversationUseCase::Input input;
    input.spaceId = spaceId;
    input.name = name;
    input.type = type;
    input.isPublic = isPublic;
    input.memberIds = memberIds;
    input.currentUserId = currentUserId;
    input.tagIds = tagIds;
    Result<Conversation> result = co_await m_useCases.createConversation.execute(input);
    if (!self || session != m_session) co_return result;
    if (result.isSuccess()) {
        const Conversation &created = result.value();
        // A conversation created for a space that is no longer shown joins its list at the next load.
        if (m_currentSpaceId == spaceId) {
            if (created.isVoice()) {
                if (!m_voiceChannels.contains(created.id)) appendVoiceChannel(created);
                m_bus.emit(VoiceChannelsLoadedEvent(spaceId, m_voiceChannels.items()));
            } else {
                if (!m_conversations.contains(created.id)) appendConversation(created);
                setSelected(created);
            }
        }
    } else {
        m_createError = result.errorMessage();
    }
    m_isCreating = false;
    notifyListeners();
    co_return result;
}

void ConversationsProvider::updateConversationLocally(const QString &conversationId, const QString &name) {
    m_realtime->handleConversationUpdated({conversationId, name});
}

void ConversationsProvider::removeConversationLocally(const QString &conversationId) {
    m_realtime->handleConversationDeleted({conversationId, m_currentSpaceId});
}

// --- direct chats -------------------------------------------------------------------------------

QCoro::Task<> ConversationsProvider::openDirectChatFromMember(QString avatarUrl, QString userId, QString displayName,
                                                              QString spaceId) {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    if (m_currentSpaceId != spaceId) {
        // Opening a chat of another space switches to that space's lists first; otherwise the chat
        // would be opened among (and remembered with) the previous space's lists.
        co_await loadConversations(spaceId);
        if (!self || session != m_session || m_currentSpaceId != spaceId) co_return;
    }
    const qint64 waitStarted = m_clock.monotonicMs();
    while (m_isLoading && m_clock.monotonicMs() - waitStarted < kLoadWaitLimit.count()) {
        co_await m_clock.delay(kLoadWaitStep);
        if (!self || session != m_session) co_return;
    }
    if (m_currentSpaceId != spaceId) co_return;

    const qsizetype before = m_directChats.size();
    const DirectChatOpenResult opened =
        DirectChatController::openFromMember(m_directChats, avatarUrl, userId, displayName, spaceId, m_clock.now());
    if (m_directChats.size() != before) {
        m_directModel.putRow(rowFor(m_directChats.at(m_directChats.size() - 1)));
        m_listsDirty = true;
    }
    setSelected(opened.conversation);
    if (opened.persistId) writeLastConversation(spaceId, *opened.persistId);
    tellMessages(m_selected);
    notifyListeners();
}

QCoro::Task<std::optional<Conversation>> ConversationsProvider::createDirectConversation(QString peerName,
                                                                                       QString peerUserId,
                                                                                       QString spaceId) {
    const std::optional<QString> me = m_currentUserId ? m_currentUserId() : std::nullopt;
    if (!me) co_return std::nullopt;
    const QString pendingId = DirectChat::kPendingPrefix + peerUserId;
    if (const qsizetype real = DirectChatController::findRealByPeer(m_directChats, peerUserId, spaceId); real >= 0) {
        const Conversation existing = m_directChats.at(real).toConversation(m_clock.now());
        if (m_directChats.removeIf([&](const DirectChat &chat) { return chat.id == pendingId; }) > 0) {
            setDirectChats(m_directChats.items());
        }
        notifyListeners();
        co_return existing;
    }

    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    m_isCreating = true;
    m_createError.reset();
    notifyListeners();
    CreateConversationUseCase::Input input;
    input.spaceId = spaceId;
    input.name = peerName;
    input.type = ConversationType::chat;
    input.isPublic = false;
    input.memberIds = QStringList{peerUserId};
    input.currentUserId = *me;
    input.isDirect = true;
    const Result<Conversation> result = co_await m_useCases.createConversation.execute(input);
    if (!self || session != m_session) co_return std::nullopt;
    m_isCreating = false;
    if (result.isFailure()) {
        m_createError = result.errorMessage();
        notifyListeners();
        co_return std::nullopt;
    }
    const Conversation created = result.value();
    if (m_currentSpaceId == spaceId) {
        RecordList<DirectChat> chats = m_directChats;
        const std::optional<Conversation> selection =
            DirectChatController::applyCreatedConversation(created, chats, peerName, peerUserId, m_selected, spaceId);
        setDirectChats(chats.items());
        setSelected(selection);
    }
    notifyListeners();
    co_return created;
}

void ConversationsProvider::markCompanionDeleted(const QString &conversationId) {
    const qsizetype row = m_directChats.indexOf(conversationId);
    if (row < 0 || m_directChats.at(row).companion.isDeleted) return;
    DirectChat chat = m_directChats.at(row);
    chat.companion = chat.companion.markedDeleted();
    replaceDirectChatAt(row, chat);
    syncSelectedConversation(conversationId);
    notifyListeners();
}

// --- threads ------------------------------------------------------------------------------------

QString ConversationsProvider::threadTitleFor(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Thread");
    if (trimmed.size() <= kThreadTitleLimit) return trimmed;
    qsizetype cut = kThreadTitleLimit;
    // Never half a character: a cut between the two halves of a surrogate pair drops the first half too.
    if (trimmed.at(cut - 1).isHighSurrogate() && trimmed.at(cut).isLowSurrogate()) --cut;
    return trimmed.left(cut) + QStringLiteral("...");
}

bool ConversationsProvider::isPinLimitError(const QString &message) {
    const QString lower = message.toLower();
    return lower.contains(QLatin1String("limit")) && lower.contains(QLatin1String("pin"));
}

QCoro::Task<std::optional<QString>> ConversationsProvider::createThread(ThreadRootMessage root) {
    const std::optional<QString> me = m_currentUserId ? m_currentUserId() : std::nullopt;
    if (!m_currentSpaceId || !me) co_return std::nullopt;
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    m_isCreating = true;
    m_createError.reset();
    notifyListeners();

    QStringList members{*me};
    auto add = [&](const QString &id) {
        if (!id.isEmpty() && !members.contains(id)) members.append(id);
    };
    add(root.authorId);
    for (const MentionDetail &mention : root.mentions)
        if (mention.type == QLatin1String("user")) add(mention.targetId);

    const Result<Conversation> result =
        co_await m_useCases.createThread.execute(members, root.conversationId, root.id, threadTitleFor(root.text));
    if (!self || session != m_session) co_return std::nullopt;
    m_isCreating = false;
    if (result.isFailure()) {
        m_createError = result.errorMessage();
        notifyListeners();
        co_return std::nullopt;
    }
    notifyListeners();
    co_return result.value().id;
}

QCoro::Task<QJsonObject> ConversationsProvider::getThreadData(QString threadId) {
    const Result<QJsonObject> result = co_await m_useCases.getThreadData.execute(threadId);
    if (result.isFailure()) result.error().raise();
    co_return result.value();
}

void ConversationsProvider::failThreadAction(const QString &message) { Q_EMIT threadActionFailed(message); }

QCoro::Task<bool> ConversationsProvider::pinThread(QString threadId, QString conversationId) {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    const Result<QJsonObject> result = co_await m_useCases.pinThread.execute(conversationId, threadId);
    if (!self || session != m_session) co_return false;
    if (result.isFailure()) {
        const QString message = result.errorMessage();
        failThreadAction(isPinLimitError(message) ? kPinLimitText : message);
        co_return false;
    }
    if (const auto pinned = ThreadPinnedFrame::fromJson(result.value())) handleThreadPinned(*pinned);
    co_return true;
}

QCoro::Task<bool> ConversationsProvider::unpinThread(QString threadId) {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    const Result<void> result = co_await m_useCases.unpinThread.execute(threadId);
    if (!self || session != m_session) co_return false;
    if (result.isFailure()) {
        failThreadAction(result.errorMessage());
        co_return false;
    }
    for (const QString &parent : ThreadSidebarController::removePinned(m_pinned, threadId)) refreshRow(parent);
    m_threadsDirty = true;
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> ConversationsProvider::updateThreadTitle(QString threadId, QString title) {
    QPointer<ConversationsProvider> self(this);
    const quint64 session = m_session;
    const Result<void> result = co_await m_useCases.updateThreadTitle.execute(threadId, title);
    if (!self || session != m_session) co_return false;
    if (result.isFailure()) {
        failThreadAction(result.errorMessage());
        co_return false;
    }
    if (const auto parent = ThreadSidebarController::applyThreadTitleUpdated(m_pinned, {threadId, title})) {
        refreshRow(*parent);
        m_threadsDirty = true;
        notifyListeners();
    }
    co_return true;
}

void ConversationsProvider::handleThreadPinned(const ThreadPinnedFrame &frame) {
    if (!ThreadSidebarController::applyThreadPinned(m_pinned, frame)) return;
    refreshRow(frame.conversationId);
    m_threadsDirty = true;
    notifyListeners();
}

void ConversationsProvider::handleThreadUnpinned(const ThreadUnpinnedFrame &frame) {
    if (!ThreadSidebarController::applyThreadUnpinned(m_pinned, frame)) return;
    refreshRow(frame.conversationId);
    m_threadsDirty = true;
    notifyListeners();
}

void ConversationsProvider::handleThreadTitleUpdated(const ThreadTitleFrame &frame) {
    const auto parent = ThreadSidebarController::applyThreadTitleUpdated(m_pinned, frame);
    if (!parent) return;
    refreshRow(*parent);
    m_threadsDirty = true;
    notifyListeners();
}

bool ConversationsProvider::isPinnedThread(const QString &threadId) const {
    return ThreadSidebarController::isPinnedThread(m_pinned, threadId);
}

void ConversationsProvider::clearPinnedThreadUnread(const QString &threadId) {
    const ThreadUnreadCleared cleared = ThreadSidebarController::clearPinnedThreadUnread(m_pinned, threadId, m_unread);
    if (cleared.pinnedParent) refreshRow(*cleared.pinnedParent);
    if (cleared.unreadParent) {
        refreshRow(*cleared.unreadParent);
        m_bus.emit(ThreadUnreadClearedEvent(*cleared.unreadParent, threadId, cleared.remaining));
    }
    m_threadsDirty = true;
    notifyListeners();
}

void ConversationsProvider::updateThreadUnreadTracking(const QString &conversationId, const QString &threadId,
                                                       qint64 unreadCount) {
    ThreadSidebarController::updateUnreadTracking(m_unread, conversationId, threadId, unreadCount);
    refreshRow(conversationId);
    if (m_selected && m_selected->id == conversationId) m_messages.updateUnreadThreadIds(m_unread.value(conversationId));
    m_threadsDirty = true;
    notifyListeners();
}

void ConversationsProvider::updatePinnedThreadUnreadCount(const QString &threadId, qint64 unreadCount, qint64 replyCount,
                                                          const std::optional<QString> &lastAuthorId) {
    const auto parent =
        ThreadSidebarController::updatePinnedThreadUnreadCount(m_pinned, lastAuthorId, replyCount, threadId, unreadCount);
    if (!parent) return;
    refreshRow(*parent);
    m_threadsDirty = true;
    notifyListeners();
}

bool ConversationsProvider::isKnownThreadConversation(const QString &conversationId) const {
    if (m_knownThreads.contains(conversationId)) return true;
    for (const QSet<QString> &threads : m_unread)
        if (threads.contains(conversationId)) return true;
    return false;
}

void ConversationsProvider::registerKnownThreadConversation(const QString &conversationId) {
    m_knownThreads.insert(conversationId);
}

// --- catch-up -----------------------------------------------------------------------------------

void ConversationsProvider::handleIncrementalSync(const ConversationsSyncedEvent &event) {
    if (!m_currentSpaceId || event.spaceId != *m_currentSpaceId) return;
    qDebug().noquote() << QStringLiteral("ConversationsProvider: Received ConversationsSyncedEvent for space %1 (%2 changed, %3 total)")
                              .arg(event.spaceId)
                              .arg(event.changed.size())
                              .arg(event.allConversationIds.size());
    // A conversation added here after the page's id set was taken is missing from it; it stays, and a
    // full load settles whether the service still has it.
    QSet<QString> listed = event.allConversationIds;
    bool addedMeanwhile = false;
    if (!listed.isEmpty()) {
        for (const QString &id : std::as_const(m_addedSinceLoad)) {
            if (listed.contains(id) || !m_conversations.contains(id)) continue;
            listed.insert(id);
            addedMeanwhile = true;
        }
    }
    const IncrementalSyncResult result = IncrementalSyncHandler::apply(
        m_conversations, m_directChats, event.changed, listed,
        [this](const QString &id) { return isKnownThreadConversation(id); },
        m_selected ? std::optional(m_selected->id) : std::nullopt, m_voiceChannels);
    if (result.changed) {
        m_listsDirty = true;
        if (!result.selectionRemoved && m_selected) syncSelectedConversation(m_selected->id);
    }
    if (result.selectionRemoved) {
        m_selected.reset();
        tellMessages(std::nullopt);
    }
    if (result.changed || result.selectionRemoved) resyncModels();
    if (result.hasNewConversations) {
        qDebug().noquote() << "ConversationsProvider: New conversations detected during sync. Reloading full list.";
        spawn(loadConversations(*m_currentSpaceId, true), "ConversationsProvider.syncReload");
        return;
    }
    if (addedMeanwhile) {
        if (result.changed) notifyListeners();
        spawn(loadConversations(*m_currentSpaceId, true), "ConversationsProvider.syncReloadAfterAdd");
        return;
    }
    if (result.changed) notifyListeners();
}

// --- lifecycle ----------------------------------------------------------------------------------

void ConversationsProvider::clear() {
    ++m_session;
    ++m_loadGeneration;
    m_reloadQueued = false;
    m_conversations.clear();
    m_addedSinceLoad.clear();
    m_addedDuringLoad.clear();
    m_voiceChannels.clear();
    m_directChats.clear();
    m_pinned.clear();
    m_unread.clear();
    m_knownThreads.clear();
    m_selected.reset();
    m_currentSpaceId.reset();
    m_isLoading = false;
    m_isCreating = false;
    m_error.reset();
    m_createError.reset();
    resyncModels();
    m_listsDirty = m_threadsDirty = true;
    notifyListeners();
}

QCoro::Task<> ConversationsProvider::resetForSignOut() {
    clear();
    co_return;
}

void ConversationsProvider::dispose() {
    m_disposed = true;
    for (const auto &connection : m_frameConnections) QObject::disconnect(connection);
    m_loadedSub.cancel();
    m_directLoadedSub.cancel();
    m_pinnedLoadedSub.cancel();
    m_threadOpenedSub.cancel();
    m_syncedSub.cancel();
    m_createdByCallSub.cancel();
    m_voiceSyncedSub.cancel();
    m_voicePresenceSub.cancel();
    m_roomActiveSub.cancel();
    m_roomEndedSub.cancel();
    m_realtime->dispose();
    if (m_counters) m_counters->dispose();
}

} // namespace vintorra
