/*
 * Fills the holder's conversation, voice channel, direct chat and thread lists from two sources:
 * loads it runs itself and events from the bus. Both go through the same two apply methods, which
 * merge a fresh list with what was added here meanwhile, and then through the selection step,
 * which reads the stored choice. The lists, the loading flag and the current space live in the
 * holder, so after a wait a coroutine compares the session, plus the space or the load generation,
 * before it writes. A load ends by starting the thread load and, if one was queued, the next
 * forced load.
 */
#include "presentation/providers/conversations/conversation_list_loader.h"

#include "core/utils/task.h"
#include "domain/entities/voice_channel_state_merger.h"
#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/conversations/get_pinned_threads_use_case.h"
#include "domain/use_cases/conversations/load_conversations_use_case.h"
#include "domain/use_cases/conversations/load_direct_chats_use_case.h"
#include "presentation/providers/conversations/conversation_counter_coordinator.h"
#include "presentation/providers/conversations/conversation_threads.h"
#include "presentation/providers/conversations/direct_chat_controller.h"
#include "presentation/providers/conversations/incremental_sync_handler.h"
#include "presentation/providers/conversations_provider.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

namespace {

using Selection = ConversationsSelectionController;

// These three kinds come from one request; direct chats are asked for separately in
// `loadConversations`.
QStringList loadTypes() { return {QStringLiteral("chat"), QStringLiteral("channel"), QStringLiteral("voice")}; }

} // namespace

// The handlers capture `this`, so `dispose` has to cancel the subscriptions. Four of them ignore
// events for a space that is not current, because the holder keeps the lists of one space at a
// time.
ConversationListLoader::ConversationListLoader(ConversationsProvider &provider) : m_provider(provider) {
    ConversationsProvider &p = provider;
    m_loadedSub = p.m_bus.on<ConversationsLoadedEvent>(&p, [this](const ConversationsLoadedEvent &event) {
        ConversationsProvider &p = m_provider;
        if (!p.m_currentSpaceId || event.spaceId != *p.m_currentSpaceId) return;
        qDebug().noquote() << "ConversationsProvider: Received ConversationsLoadedEvent for space " + event.spaceId;
        // The catch-up's list may have been read before a conversation was created here.
        applyLoadedConversations(event.conversations, m_addedSinceLoad);
        // Choosing the selection waits for storage, so it runs on its own and notifies again when
        // done. The listeners told below may therefore see the new lists with the old selection
        // for a moment.
        spawn(updateSelectionAfterLoad(), "ConversationsProvider.selectionAfterLoad");
        p.notifyListeners();
    });
    m_directLoadedSub = p.m_bus.on<DirectChatsLoadedEvent>(&p, [this](const DirectChatsLoadedEvent &event) {
        ConversationsProvider &p = m_provider;
        if (!p.m_currentSpaceId || event.spaceId != *p.m_currentSpaceId) return;
        qDebug().noquote() << "ConversationsProvider: Received DirectChatsLoadedEvent for space " + event.spaceId;
        // The catch-up's list may have been read before a chat was created here.
        applyLoadedDirectChats(event.chats, m_addedSinceLoad);
        spawn(updateSelectionAfterLoad(), "ConversationsProvider.selectionAfterLoad");
        p.notifyListeners();
    });
    m_pinnedLoadedSub = p.m_bus.on<PinnedThreadsLoadedEvent>(&p, [this](const PinnedThreadsLoadedEvent &event) {
        ConversationsProvider &p = m_provider;
        if (!p.m_currentSpaceId || event.spaceId != *p.m_currentSpaceId) return;
        PinnedThreadMap pinned = ThreadSidebarController::groupPinnedThreads(event.pinned);
        // Pin changes made after the list was requested are put back over it. This has to happen
        // before the map is moved into the holder.
        if (event.requestedAt) p.m_threads->replayPinChangesSince(pinned, *event.requestedAt);
        p.setThreadMaps(std::move(pinned), ThreadSidebarController::groupUnreadThreads(event.unread));
        p.notifyListeners();
    });
    m_syncedSub = p.m_bus.on<ConversationsSyncedEvent>(
        &p, [this](const ConversationsSyncedEvent &event) { handleIncrementalSync(event); });
    m_createdByCallSub = p.m_bus.on<DirectChatCreatedByCallEvent>(&p, [this](const DirectChatCreatedByCallEvent &event) {
        ConversationsProvider &p = m_provider;
        // An event without a space counts for the current one. If it names a space that is not
        // current, `reloadUntilDirectChatListed` returns without loading.
        const std::optional<QString> space = event.spaceId ? event.spaceId : p.m_currentSpaceId;
        if (!space || p.hasDirectChat(event.conversationId)) return;
        spawn(reloadUntilDirectChatListed(*space, event.conversationId), "ConversationsProvider.directChatByCall");
    });
}

// The first set protects the id from event lists and catch-up pages, the second from the answer of
// the load now running. For example, an id noted during a load that answers without it stays in
// the list, and the queued reload then asks again.
void ConversationListLoader::noteAdded(const QString &conversationId) {
    m_addedSinceLoad.insert(conversationId);
    if (m_provider.m_isLoading) {
        m_addedDuringLoad.insert(conversationId);
        m_reloadQueued = true;
    }
}

// Replaces the channel lists with the loaded ones plus the noted conversations the load lacks.
// With A and B loaded, A and C held and C noted, the result is A, B, C, and C stays noted. Without
// the note C would be dropped as gone from the service.
void ConversationListLoader::applyLoadedConversations(const QList<Conversation> &loaded,
                                                      const QSet<QString> &addedDuringLoad) {
    ConversationsProvider &p = m_provider;
    QList<Conversation> regular, voice;
    QSet<QString> loadedIds;
    for (const Conversation &c : loaded) {
        // Direct chats have their own list and are applied by `applyLoadedDirectChats`.
        if (c.isDirect) continue;
        (c.isVoice() ? voice : regular).append(c);
        // Voice ids are recorded too, so a held conversation that came back in either group is not
        // appended a second time below.
        loadedIds.insert(c.id);
    }
    // Dropping them would take a conversation just created here out of the list (and the selection
    // off it) until the next load.
    QSet<QString> kept;
    for (const Conversation &c : p.m_conversations.items()) {
        if (!addedDuringLoad.contains(c.id) || loadedIds.contains(c.id)) continue;
        regular.append(c);
        kept.insert(c.id);
    }
    // Direct chats created here are settled by the direct chat lists (`applyLoadedDirectChats`).
    for (const QString &id : std::as_const(m_addedSinceLoad))
        if (p.m_directChats.contains(id)) kept.insert(id);
    // On the event path `addedDuringLoad` is a reference to this very set, so it may be
    // overwritten only after its last use above.
    m_addedSinceLoad = std::move(kept);
    // A runtime a voice snapshot gave stays over the load unless the loaded one is from a later snapshot.
    QList<Conversation> mergedVoice = VoiceChannelStateMerger::mergeRuntimeFromLocal(voice, p.m_voiceChannels.items());
    p.setChannelLists(std::move(regular), std::move(mergedVoice));
    // Sent after the lists are set, so that listeners get the merged voice channels and not the
    // raw loaded ones.
    if (p.m_currentSpaceId) p.m_bus.emit(VoiceChannelsLoadedEvent(*p.m_currentSpaceId, p.m_voiceChannels.items()));
}

void ConversationListLoader::applyLoadedDirectChats(const QList<DirectChat> &loaded, const QSet<QString> &createdHere) {
    ConversationsProvider &p = m_provider;
    // The merge reads `createdHere` before the trimming below, because the event handler passes
    // `m_addedSinceLoad` itself.
    p.setDirectChats(DirectChatController::mergeLoadedDirectChats(p.m_directChats.items(), loaded, createdHere));
    // A chat the list brings is settled; one it lacks stays noted only while it is still kept.
    QSet<QString> loadedIds;
    for (const DirectChat &chat : loaded) loadedIds.insert(chat.id);
    // Ids of regular conversations stay, since this list says nothing about them. With c1, d1 and
    // d2 noted, c1 a held conversation, d1 loaded and d2 held but not loaded, c1 and d2 remain.
    m_addedSinceLoad.removeIf([&](const QString &id) {
        return !p.m_conversations.contains(id) && (loadedIds.contains(id) || !p.m_directChats.contains(id));
    });
}

// --- loading ------------------------------------------------------------------------------------

QCoro::Task<> ConversationListLoader::loadConversations(QString spaceId, bool force) {
    // Runs in fixed stages: claim the load, wait for the connection, fetch, apply, settle the
    // selection, release the loading flag. Arguments are taken by value because the coroutine
    // outlives the caller's expression.
    ConversationsProvider &p = m_provider;
    if (p.m_disposed) co_return;
    if (p.m_currentSpaceId == spaceId && p.m_isLoading) {
        // The running load serves; a forced ask runs once more after it, with what changed meanwhile.
        if (force) m_reloadQueued = true;
        co_return;
    }
    // An unforced ask is served by lists already present. A space whose two lists are both empty
    // is loaded again each time.
    if (!force && p.m_currentSpaceId == spaceId && (!p.m_conversations.isEmpty() || !p.m_directChats.isEmpty())) co_return;

    QPointer<ConversationsProvider> self(&p);
    const quint64 generation = ++m_generation;
    const quint64 session = p.m_session;
    // Has to be read before `m_currentSpaceId` is overwritten below. Reloading the same space
    // keeps its lists on show, while a switch empties them at once and forgets a reload queued for
    // the former space.
    const bool sameSpace = p.m_currentSpaceId == spaceId;
    p.m_isLoading = true;
    m_addedDuringLoad.clear();
    p.m_error.reset();
    p.m_currentSpaceId = spaceId;
    if (!sameSpace) {
        m_reloadQueued = false;
        p.emptyLists();
    }
    p.notifyListeners();
    // The holder owns this loader: while it lives, so does the loader.
    auto overtaken = [&] { return !self || generation != m_generation || session != p.m_session; };

    // An exception while waiting is treated like a timeout: the load ends with the no-connection
    // text, and a queued reload is dropped with it.
    bool connected = false;
    try {
        connected = co_await p.m_connection.waitUntilConnected(ConversationsProvider::kConnectionWait);
    } catch (...) {
        connected = false;
    }
    // After a switch of space the loading flag and the error belong to the newer load, so an
    // overtaken one leaves without touching them. The check tests `self` first, as the other
    // members it reads may be gone with the holder.
    if (overtaken()) co_return;
    if (!connected) {
        p.m_error = ConversationsProvider::kNoConnectionText;
        p.m_isLoading = false;
        m_reloadQueued = false;
        p.notifyListeners();
        co_return;
    }

    try {
        // Both requests are made before either is awaited, so the second need not wait for the
        // first one's answer.
        auto conversationsTask = p.m_useCases.loadConversations.execute(spaceId, loadTypes());
        auto chatsTask = p.m_useCases.loadDirectChats.execute(spaceId);
        const Result<QList<Conversation>> conversations = co_await std::move(conversationsTask);
        const Result<QList<DirectChat>> chats = co_await std::move(chatsTask);
        if (overtaken()) co_return;

        // The set is taken out before the lists are applied. An id noted from here on, while the
        // selection is still being settled, goes into the emptied set and queues another reload,
        // because `m_isLoading` is still true.
        const QSet<QString> addedDuringLoad = std::exchange(m_addedDuringLoad, {});
        // The two answers are handled apart: one that failed leaves its old list standing while
        // the other is applied. If both fail, the error of the conversations is the one shown.
        if (conversations.isSuccess()) {
            // A voice runtime learned live is kept over an older loaded one (voice runtime merge).
            applyLoadedConversations(conversations.value(), addedDuringLoad);
        } else {
            p.m_error = conversations.errorMessage();
        }
        if (chats.isSuccess()) {
            applyLoadedDirectChats(chats.value(), addedDuringLoad);
            // This class listens to the event as well, so its own handler merges the same list
            // again. It does so with `m_addedSinceLoad`, which the call above has already trimmed.
            p.m_bus.emit(DirectChatsLoadedEvent(spaceId, chats.value()));
        } else if (!p.m_error) {
            p.m_error = chats.errorMessage();
        }
        if (conversations.isSuccess() || chats.isSuccess()) {
            if (p.m_counters) p.m_counters->reapplyClearProtection();
            co_await updateSelectionAfterLoad();
            if (overtaken()) co_return;
        }
    } catch (...) {
        if (overtaken()) co_return;
        p.m_error = currentErrorText(std::current_exception());
    }

    // The flag must fall before the queued reload starts; otherwise `loadConversations` would take
    // this load as still running, queue itself once more and return. The threads are asked for
    // even when the lists failed.
    p.m_isLoading = false;
    p.notifyListeners();
    spawn(loadPinnedThreadsForSpace(spaceId), "ConversationsProvider.loadThreads");
    if (std::exchange(m_reloadQueued, false)) spawn(loadConversations(spaceId, true), "ConversationsProvider.queuedReload");
}

QCoro::Task<> ConversationListLoader::loadPinnedThreadsForSpace(QString spaceId) {
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    // Taken before the requests go out, so that a pin changed while they are under way falls after
    // it and is replayed over the answer.
    const QDateTime requestedAt = p.m_clock.now();
    try {
        auto pinnedTask = p.m_useCases.getPinnedThreads.execute(QStringLiteral("pinned"), spaceId);
        auto unreadTask = p.m_useCases.getPinnedThreads.execute(QStringLiteral("unread"), spaceId);
        const auto pinned = co_await std::move(pinnedTask);
        const auto unread = co_await std::move(unreadTask);
        if (!self || session != p.m_session || p.m_currentSpaceId != spaceId) co_return;
        // A list that failed stays without a value, and if both failed the thread maps are not
        // set. Thread failures do not reach the holder's error text.
        std::optional<PinnedThreadMap> pinnedMap;
        std::optional<UnreadThreadMap> unreadMap;
        if (pinned.isSuccess()) {
            pinnedMap = ThreadSidebarController::groupPinnedThreads(pinned.value());
            p.m_threads->replayPinChangesSince(*pinnedMap, requestedAt);
        }
        if (unread.isSuccess()) unreadMap = ThreadSidebarController::groupUnreadThreads(unread.value());
        if (pinnedMap || unreadMap) p.setThreadMaps(std::move(pinnedMap), std::move(unreadMap));
        p.notifyListeners();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Failed to load threads for space %1: %2")
                                  .arg(spaceId, currentErrorText(std::current_exception()));
    }
}

// Reads the id last stored for the current space and hands it on. A failed read counts as nothing
// stored, and if the session or space changed during the read the selection is left alone.
QCoro::Task<> ConversationListLoader::updateSelectionAfterLoad() {
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    const std::optional<QString> space = p.m_currentSpaceId;
    std::optional<QString> stored;
    if (space) {
        try {
            stored = co_await p.m_storage.read(ConversationsProvider::kLastConversationKeyPrefix + *space);
        } catch (...) {
            stored.reset();
        }
        if (!self || session != p.m_session || p.m_currentSpaceId != space) co_return;
    }
    applySelectionAfterLoad(stored);
    p.notifyListeners();
}

// Settles the selection in order: the current one if it still exists, the conversation waiting to
// be opened, the stored one, then the first available. If none is found the selection is empty,
// and the messages side is told so.
void ConversationListLoader::applySelectionAfterLoad(const std::optional<QString> &storedId) {
    ConversationsProvider &p = m_provider;
    const QDateTime now = p.m_clock.now();
    if (p.m_selected) {
        // A pending chat is not in the service's list under its own id, so it is matched by peer.
        // Once a real chat with that peer is listed it takes over and the messages side is told of
        // the new id; until then the pending one stays selected.
        if (Selection::isPendingConversation(p.m_selected->id)) {
            const QString peer = Selection::pendingPeerId(p.m_selected->id);
            for (const DirectChat &chat : p.m_directChats.items()) {
                if (chat.peerId() != peer || chat.isPending()) continue;
                p.setSelected(chat.toConversation(now));
                p.tellMessages(p.m_selected);
                break;
            }
            return;
        }
        if (auto found = p.findById(p.m_selected->id)) {
            // The id is the same and only the data is fresh, so the messages side is not told.
            p.setSelected(std::move(found));
            return;
        }
        p.setSelected(std::nullopt);
    }
    std::optional<Conversation> chosen;
    // The waiting id is used up here even when it is not found, so a later load cannot jump to it.
    if (p.m_pendingConversationId) chosen = p.findById(*std::exchange(p.m_pendingConversationId, std::nullopt));
    if (!chosen && storedId && !storedId->isEmpty()) chosen = p.findById(*storedId);
    if (!chosen) chosen = Selection::firstAvailable(p.m_conversations, p.m_directChats, now);
    p.setSelected(chosen);
    p.tellMessages(p.m_selected);
}

// Three calls in one turn give one reload, as the flag turns away the second and third. Qt drops
// the queued call if the holder is destroyed first, which keeps the captured `this` valid.
void ConversationListLoader::scheduleReload(const QString &spaceId) {
    ConversationsProvider &p = m_provider;
    if (!p.m_currentSpaceId || spaceId != *p.m_currentSpaceId || m_reloadScheduled) return;
    m_reloadScheduled = true;
    const quint64 session = p.m_session;
    QMetaObject::invokeMethod(
        &p,
        [this, spaceId, session] {
            // Cleared before the checks, so that a call skipped for a changed session or space
            // does not block later ones.
            m_reloadScheduled = false;
            if (session != m_provider.m_session || m_provider.m_currentSpaceId != spaceId) return;
            spawn(loadConversations(spaceId, true), "ConversationsProvider.scheduledReload");
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ConversationListLoader::reloadUntilDirectChatListed(QString spaceId, std::optional<QString> conversationId) {
    // Loads at most twice, and once when no id is given. If a load is already running, the first
    // call only queues another and returns at once, so the check after it sees the lists as they
    // stand.
    ConversationsProvider &p = m_provider;
    QPointer<ConversationsProvider> self(&p);
    const quint64 session = p.m_session;
    auto current = [&] { return self && session == p.m_session && p.m_currentSpaceId == spaceId; };
    // Another space's lists never replace the current space's.
    if (!current()) co_return;
    co_await loadConversations(spaceId, true);
    if (!current() || !conversationId || p.hasDirectChat(*conversationId)) co_return;
    co_await p.m_clock.delay(ConversationsProvider::kDirectChatRetryDelay);
    if (!current() || p.hasDirectChat(*conversationId)) co_return;
    co_await loadConversations(spaceId, true);
}

// --- catch-up -----------------------------------------------------------------------------------

void ConversationListLoader::handleIncrementalSync(const ConversationsSyncedEvent &event) {
    ConversationsProvider &p = m_provider;
    if (!p.m_currentSpaceId || event.spaceId != *p.m_currentSpaceId) return;
    qDebug().noquote() << QStringLiteral("ConversationsProvider: Received ConversationsSyncedEvent for space %1 (%2 changed, %3 total)")
                              .arg(event.spaceId)
                              .arg(event.changed.size())
                              .arg(event.allConversationIds.size());
    // A conversation added here after the page's id set was taken is missing from it; it stays, and a
    // full load settles whether the service still has it.
    QSet<QString> listed = event.allConversationIds;
    // With a and b in the page, b and c noted and c still held, c is added to the listed ids and a
    // full load follows. An empty id set is left empty, as filling it would turn it into a list of
    // the noted ids alone.
    bool addedMeanwhile = false;
    if (!listed.isEmpty()) {
        for (const QString &id : std::as_const(m_addedSinceLoad)) {
            if (listed.contains(id) || (!p.m_conversations.contains(id) && !p.m_directChats.contains(id))) continue;
            listed.insert(id);
            addedMeanwhile = true;
        }
    }
    const IncrementalSyncResult result = IncrementalSyncHandler::apply(
        p.m_conversations, p.m_directChats, event.changed, listed,
        [&p](const QString &id) { return p.isKnownThreadConversation(id); },
        p.m_selected ? std::optional(p.m_selected->id) : std::nullopt, p.m_voiceChannels);
    // The selected conversation is a copy, so it is refreshed from the changed lists unless the
    // page removed it.
    if (result.changed) {
        p.m_listsDirty = true;
        if (!result.selectionRemoved && p.m_selected) p.syncSelectedConversation(p.m_selected->id);
    }
    if (result.selectionRemoved) {
        p.m_selected.reset();
        p.tellMessages(std::nullopt);
    }
    if (result.changed || result.selectionRemoved) p.resyncModels();
    // The page names conversations the lists lack, so a full load is asked for. That load notifies
    // the listeners itself.
    if (result.hasNewConversations) {
        qDebug().noquote() << "ConversationsProvider: New conversations detected during sync. Reloading full list.";
        spawn(loadConversations(*p.m_currentSpaceId, true), "ConversationsProvider.syncReload");
        return;
    }
    if (addedMeanwhile) {
        if (result.changed) p.notifyListeners();
        spawn(loadConversations(*p.m_currentSpaceId, true), "ConversationsProvider.syncReloadAfterAdd");
        return;
    }
    if (result.changed) p.notifyListeners();
}

// --- lifecycle ----------------------------------------------------------------------------------

void ConversationListLoader::clear() {
    // The new number makes a running load fail its next check. `m_reloadScheduled` is left as it
    // is, because the queued call still arrives and resets it.
    ++m_generation;
    m_reloadQueued = false;
    m_addedSinceLoad.clear();
    m_addedDuringLoad.clear();
}

// Stops new events only. Coroutines already running end through their own checks on the holder and
// the session.
void ConversationListLoader::dispose() {
    m_loadedSub.cancel();
    m_directLoadedSub.cancel();
    m_pinnedLoadedSub.cancel();
    m_syncedSub.cancel();
    m_createdByCallSub.cancel();
}

} // namespace vintorra
