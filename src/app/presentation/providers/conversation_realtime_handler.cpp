/*
 * Routes incoming frames to the part of ConversationsProvider that holds the affected state,
 * working directly on its private lists. Where a handler edits a row itself, it puts a changed
 * copy in its place. Messages and reactions go to the counter coordinator or the open message
 * list, and a message for an unknown conversation can end in a scheduled reload. Voice runtimes
 * have two sources, snapshots with a time stamp and live notices without one, and the stamp
 * decides whether a snapshot may overwrite a channel. Once dispose() has run, the handlers return
 * at once.
 */
#include "presentation/providers/conversation_realtime_handler.h"

#include "core/logging/api_logger.h"
#include "core/utils/task.h"
#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
#include "presentation/providers/conversations/conversation_counter_coordinator.h"
#include "presentation/providers/conversations/conversation_list_loader.h"
#include "presentation/providers/conversations/conversation_message_list.h"
#include "presentation/providers/conversations/conversations_selection_controller.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/thread_provider.h"

#include <QDebug>

namespace vintorra {

namespace {

// Voice sync lines go to the debug print and, unchanged, to the log file.
void voiceSyncLog(const QString &line) {
    qDebug().noquote() << line;
    ApiLogger::writeRaw(line);
}

// Strictly later, so a snapshot with the same stamp is applied again. A missing or unstamped
// runtime gives false, and any snapshot may replace it. Example: a channel stamped 12:00:05
// refuses a snapshot of 12:00:03 and takes one of 12:00:05.
bool syncedAfter(const std::optional<VoiceRuntime> &runtime, const QDateTime &stamp) {
    return runtime && runtime->syncedAt && *runtime->syncedAt > stamp;
}

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

void ConversationRealtimeHandler::setThreadProvider(ThreadProvider *threads) { m_threads = threads; }

std::optional<QString> ConversationRealtimeHandler::currentUserId() const {
    return m_provider.m_currentUserId ? m_provider.m_currentUserId() : std::nullopt;
}

void ConversationRealtimeHandler::handleNewMessage(const IncomingMessageFrame &frame) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    // Index arithmetic needs both a message index and the coordinator; lacking either, only a
    // listed direct chat can take the message. Whatever neither path accepts goes on to the reload
    // decision below.
    if (!frame.msgIndex || !p.m_counters) {
        if (applyToDirectChatWithoutIndex(frame)) return;
    } else if (p.m_counters->handleNewMessage(frame, *frame.msgIndex)) {
        // The coordinator has set the counts but does not store the message itself, so a direct
        // chat's last message is filled in here.
        updateDirectChatLastMessage(frame);
        return;
    }

    // A conversation the lists do not know: one the user was just added to, or a direct chat's
    // first message. The lists of the current space reload, once for a burst.
    if (p.m_selected && ConversationsSelectionController::isPendingConversation(p.m_selected->id)) {
        // A pending chat's peer is read from its id. Frames from anyone but the user or that peer
        // cause no reload, nor do those without an author.
        const QString peer = ConversationsSelectionController::pendingPeerId(p.m_selected->id);
        const std::optional<QString> me = currentUserId();
        if (!frame.authorId || (*frame.authorId != me && *frame.authorId != peer)) return;
    } else {
        // Threads are kept out of the lists, so not finding one there is normal and must not start
        // a reload. A frame naming another space is dropped as well, while one naming none counts
        // for the current space.
        if (p.isPinnedThread(frame.conversationId) || p.isKnownThreadConversation(frame.conversationId)) return;
        if (!p.m_currentSpaceId) return;
        if (frame.spaceId && *frame.spaceId != *p.m_currentSpaceId) return;
    }
    if (p.m_currentSpaceId) p.m_loader->scheduleReload(*p.m_currentSpaceId);
}

bool ConversationRealtimeHandler::applyToDirectChatWithoutIndex(const IncomingMessageFrame &frame) {
    ConversationsProvider &p = m_provider;
    const qsizetype row = p.m_directChats.indexOf(frame.conversationId);
    if (row < 0) return false;
    const DirectChat &chat = p.m_directChats.at(row);
    // Two empty optionals compare equal, so without the first test an authorless message would
    // count as the user's own when no user is known.
    const bool own = frame.authorId && frame.authorId == currentUserId();
    const bool active = p.isSelectedAndActive(frame.conversationId);
    // With no index to measure from, the count goes up by one per message: 3 unread become 4, or 0
    // if the chat is being viewed or the message is the user's own.
    p.replaceDirectChatAt(row, chat.copyWith({.unreadCount = active || own ? 0 : chat.unreadCount + 1,
                                              .lastMessage = frame.message}));
    p.syncSelectedConversation(frame.conversationId);
    p.notifyListeners();
    return true;
}

void ConversationRealtimeHandler::updateDirectChatLastMessage(const IncomingMessageFrame &frame) {
    ConversationsProvider &p = m_provider;
    const qsizetype row = p.m_directChats.indexOf(frame.conversationId);
    if (row < 0) return;
    p.replaceDirectChatSoon(row, p.m_directChats.at(row).copyWith({.lastMessage = frame.message}));
    p.syncSelectedConversation(frame.conversationId);
}

void ConversationRealtimeHandler::handleReadMark(const ConversationReadMark &mark) {
    if (m_disposed || !m_provider.m_counters) return;
    const std::optional<QString> me = currentUserId();
    // Another reader's mark says nothing about what the user has read, so it must not lower the
    // user's unread count.
    if (!me || mark.readerId != *me) return;
    m_provider.m_counters->handleMessageRead(mark.conversationId, mark.lastReadIndex);
}

void ConversationRealtimeHandler::handleConversationCreated(const ConversationCreatedFrame &frame) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    if (!p.m_currentSpaceId || frame.spaceId != *p.m_currentSpaceId) return;
    if (frame.isDirect) {
        spawn(p.m_loader->reloadUntilDirectChatListed(frame.spaceId, frame.conversationId),
              "ConversationRealtimeHandler.directCreated");
        return;
    }
    if (!frame.conversation) return;
    const Conversation &created = *frame.conversation;
    if (created.isVoice()) {
        // A repeated frame, or one for a channel that a reload has already brought, would
        // otherwise add a second row.
        if (p.m_voiceChannels.contains(created.id)) return;
        p.appendVoiceChannel(created);
        p.m_bus.emit(VoiceChannelsLoadedEvent(*p.m_currentSpaceId, p.m_voiceChannels.items()));
        p.notifyListeners();
        return;
    }
    if (created.type == ConversationType::thread) return;  // threads are not listed
    if (p.m_conversations.contains(created.id)) return;
    p.appendConversation(created);
    p.notifyListeners();
}

void ConversationRealtimeHandler::handleConversationUpdated(const ConversationRenamedFrame &frame) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    // At most one list is changed, tried in the order regular, voice, direct; an unknown id
    // returns without a notice. The event reads the row again after the replacement, so it carries
    // the new name.
    if (const qsizetype row = p.m_conversations.indexOf(frame.conversationId); row >= 0) {
        p.replaceConversationAt(row, p.m_conversations.at(row).copyWith({.name = frame.name}));
        p.syncSelectedConversation(frame.conversationId);
        p.m_bus.emit(ConversationUpdatedEvent(p.m_conversations.at(row)));
    } else if (const qsizetype voice = p.m_voiceChannels.indexOf(frame.conversationId); voice >= 0) {
        p.replaceVoiceChannelAt(voice, p.m_voiceChannels.at(voice).copyWith({.name = frame.name}));
        p.m_bus.emit(ConversationUpdatedEvent(p.m_voiceChannels.at(voice)));
    } else if (const qsizetype chat = p.m_directChats.indexOf(frame.conversationId); chat >= 0) {
        // The chat shows the new name: the peer keeps only its id and picture.
        const DirectChatCompanion &old = p.m_directChats.at(chat).companion;
        DirectChatCompanion renamed;
        renamed.id = old.id;
        renamed.avatarUrl = old.avatarUrl;
        renamed.nickname = frame.name;
        p.replaceDirectChatAt(chat, p.m_directChats.at(chat).copyWith({.companion = renamed}));
        p.syncSelectedConversation(frame.conversationId);
    } else {
        return;
    }
    p.notifyListeners();
}

void ConversationRealtimeHandler::handleConversationDeleted(const ConversationDeletedFrame &frame) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    const QString &id = frame.conversationId;
    // An id found in no list leaves the models and the dirty flag alone, yet the selection and the
    // event are still handled, because the selected conversation need not be a listed one.
    const bool listed = p.m_conversations.contains(id) || p.m_voiceChannels.contains(id) || p.m_directChats.contains(id);
    if (listed) {
        p.m_conversations.removeIf([&](const Conversation &c) { return c.id == id; });
        p.m_voiceChannels.removeIf([&](const Conversation &c) { return c.id == id; });
        p.m_directChats.removeIf([&](const DirectChat &c) { return c.id == id; });
        p.m_conversationModel.removeKey(id);
        p.m_voiceModel.removeKey(id);
        p.m_directModel.removeKey(id);
        p.m_listsDirty = true;
    }
    if (p.m_selected && p.m_selected->id == id) {
        // The next selection is picked after the removals, so the deleted conversation cannot be
        // chosen again.
        p.setSelected(ConversationsSelectionController::firstAvailable(p.m_conversations, p.m_directChats, p.m_clock.now()));
        p.tellMessages(p.m_selected);
    }
    p.m_bus.emit(ConversationDeletedEvent(id, frame.spaceId.value_or(p.m_currentSpaceId.value_or(QString()))));
    p.notifyListeners();
}

void ConversationRealtimeHandler::handleAttentionCounts(const AttentionCountsFrame &frame) {
    if (m_disposed || !m_provider.m_counters) return;
    m_provider.m_counters->handleServerUnreadCounts(frame);
}

void ConversationRealtimeHandler::handleReactionUpdated(const ReactionAttentionFrame &frame) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    const std::optional<QString> me = currentUserId();
    // Only someone else's reaction on the user's own message asks for attention.
    if (!me || frame.messageAuthorId != *me || frame.actorId == *me || frame.conversationId.isEmpty()) return;
    if (!p.m_counters) return;
    // The coordinator's two methods return at once for the conversation being viewed, so its
    // reactions go to the message list and the others to the coordinator; a reaction is handled in
    // one place.
    const bool active = p.isSelectedAndActive(frame.conversationId);
    if (frame.applied) {
        if (active) p.m_messages.handleIncomingReactionAttention(frame.messageMsgIndex);
        else p.m_counters->handleReactionAttention(frame.conversationId, frame.messageMsgIndex);
    } else {
        if (active) p.m_messages.handleReactionAttentionRemoved();
        else p.m_counters->handleReactionRemoval(frame.conversationId);
    }
}

void ConversationRealtimeHandler::handleThreadActivity(const ThreadActivityFrame &frame) {
    if (m_disposed || frame.threadId.isEmpty() || frame.parentConversationId.isEmpty()) return;
    ConversationsProvider &p = m_provider;
    // The QPointer turns null when the thread provider is destroyed, hence the first test. An open
    // thread is being read, so its count is 0 even if the frame says 5.
    const bool open = m_threads && m_threads->threadId() == frame.threadId;
    const qint64 unread = open ? 0 : frame.unreadCount;
    if (p.isPinnedThread(frame.threadId))
        p.updatePinnedThreadUnreadCount(frame.threadId, unread, frame.replyCount, frame.lastAuthorId);
    p.updateThreadUnreadTracking(frame.parentConversationId, frame.threadId, unread);
}

// Works in two passes: the first gives the listed rooms to their channels, the second idles active
// channels that the snapshot leaves out. Example: A and B are active and the snapshot lists B and
// C; B is refreshed, C counts as missed if it is not local, and A goes idle.
void ConversationRealtimeHandler::applyVoiceSync(const VoiceSyncedEvent &event) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    const QString &space = event.spaceId;
    const VoiceSyncSnapshot &snapshot = event.snapshot;
    voiceSyncLog(QStringLiteral("[VOICE_SYNC] apply: space=%1 activeRooms=%2 ids=%3 localChannels=%4 ts=%5")
                     .arg(space)
                     .arg(snapshot.activeRooms.size())
                     .arg(snapshot.allActiveConversationIds.size())
                     .arg(p.m_voiceChannels.size())
                     .arg(snapshot.timestamp.toString(Qt::ISODateWithMs)));
    int upserted = 0, missed = 0, stale = 0, flipped = 0;
    for (const VoiceSyncActiveRoom &room : snapshot.activeRooms) {
        qsizetype row = -1;
        for (qsizetype i = 0; i < p.m_voiceChannels.size(); ++i) {
            const Conversation &c = p.m_voiceChannels.at(i);
            // Both id and space have to match, which a lookup by id alone would not check.
            if (c.id == room.conversationId && c.spaceId == space) {
                row = i;
                break;
            }
        }
        if (row < 0) {
            voiceSyncLog(QStringLiteral("[VOICE_SYNC] upsert miss: conv=%1 not in local _voiceChannels for space=%2 "
                                        "(possibly different space or channel not loaded yet)")
                             .arg(room.conversationId, space));
            ++missed;
            continue;
        }
        const Conversation &channel = p.m_voiceChannels.at(row);
        if (syncedAfter(channel.voiceRuntime, snapshot.timestamp)) {
            ++stale;
            continue;
        }
        Conversation updated = channel;
        updated.voiceRuntime = room.runtime;
        // A stamp that came with the room is kept; the snapshot's fills in only when there is
        // none, so later comparisons have something to work with.
        if (!updated.voiceRuntime->syncedAt) updated.voiceRuntime->syncedAt = snapshot.timestamp;
        p.replaceVoiceChannelAt(row, std::move(updated));
        voiceSyncLog(QStringLiteral("[VOICE_SYNC] upsert ok: conv=%1 active=%2 participants=%3")
                         .arg(room.conversationId, yesNo(room.runtime.active))
                         .arg(room.runtime.participantsCount));
        ++upserted;
    }
    for (qsizetype row = 0; row < p.m_voiceChannels.size(); ++row) {
        const Conversation &channel = p.m_voiceChannels.at(row);
        // This test uses the full id list, not the rooms applied above: a channel named there
        // without room details keeps its runtime.
        if (channel.spaceId != space || snapshot.allActiveConversationIds.contains(channel.id)) continue;
        // Channels already idle are neither rewritten nor restamped, so a snapshot that changes
        // nothing causes no notice.
        if (!channel.voiceRuntime || !channel.voiceRuntime->active) continue;
        if (syncedAfter(channel.voiceRuntime, snapshot.timestamp)) continue;
        Conversation idle = channel;
        idle.voiceRuntime = VoiceRuntime{};
        idle.voiceRuntime->syncedAt = snapshot.timestamp;
        p.replaceVoiceChannelAt(row, std::move(idle));
        ++flipped;
    }
    const bool mutated = upserted > 0 || flipped > 0;
    voiceSyncLog(QStringLiteral("[VOICE_SYNC] apply done: upserted=%1 missed=%2 stale=%3 flipped=%4 mutated=%5")
                     .arg(upserted)
                     .arg(missed)
                     .arg(stale)
                     .arg(flipped)
                     .arg(yesNo(mutated)));
    if (mutated) p.notifyListeners();
}

void ConversationRealtimeHandler::updateVoiceChannelPresence(const VoicePresenceUpdatedEvent &event) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    const qsizetype row = p.m_voiceChannels.indexOf(event.conversationId);
    if (row < 0) return;
    // Built from nothing, not from the channel's old runtime, so the earlier stamp goes too and
    // the next snapshot is applied whatever its time.
    VoiceRuntime runtime;
    runtime.active = event.participants > 0;
    if (!event.roomId.isEmpty()) runtime.roomId = event.roomId;
    runtime.participantsCount = event.participants;
    runtime.speakersCount = event.speakersCount;
    runtime.screenSharesCount = event.screenSharesCount;
    runtime.preview = event.preview;
    runtime.profile = event.profile;
    Conversation updated = p.m_voiceChannels.at(row);
    updated.voiceRuntime = runtime;
    p.replaceVoiceChannelAt(row, std::move(updated));
    p.notifyListeners();
}

void ConversationRealtimeHandler::updateVoiceChannelRuntime(const QString &conversationId, bool active,
                                                            const std::optional<QString> &roomId) {
    if (m_disposed) return;
    ConversationsProvider &p = m_provider;
    const qsizetype row = p.m_voiceChannels.indexOf(conversationId);
    if (row < 0) return;
    Conversation updated = p.m_voiceChannels.at(row);
    // A channel without a runtime starts from a default one, so a start notice works before any
    // snapshot has arrived. An empty Patch keeps the current room.
    const VoiceRuntime current = updated.voiceRuntime.value_or(VoiceRuntime{});
    updated.voiceRuntime = current.copyWith(active, roomId ? Patch<QString>(*roomId) : Patch<QString>(), std::nullopt);
    p.replaceVoiceChannelAt(row, std::move(updated));
    p.notifyListeners();
}

} // namespace vintorra
