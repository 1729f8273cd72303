/*
 * Lets a test drive the conversation holders without a server. Scripted replies and pushed events
 * enter at the fake client, pass through the repository and use cases or the frame router and
 * decoder, and end in the provider, whose lists the test reads back. What the holders tell their
 * neighbours is kept by the recording lists, the attention log and the event recorder. A test
 * scripts the lists with serveLists(), then calls load(), then sends live changes with push().
 */
#pragma once

// The conversation holders wired as the conversations area wires them, over a scripted client: the
// list holder, its counter coordinator, the thread holder, a recording message list, a manual clock.
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/conversation_frame_decoder.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/repositories/conversation_repository_impl.h"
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
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/thread_provider.h"

#include "async_helpers.h"
#include "event_recorder.h"
#include "fake_connection_manager.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"

#include <QJsonArray>

namespace vintorra::testing {

// A message list that remembers what it was told; `active` is its view's flag.
class RecordingMessageList final : public ConversationMessageList {
public:
    QList<Selection> selections;
    QList<QSet<QString>> unreadThreadUpdates;
    QList<qint64> reactionAttention;
    int reactionRemovals = 0;
    bool active = false;
    // Thread side.
    QString currentConversation;
    // Counts calls and nothing more: activate() and deactivate() leave `active` alone, so a test
    // that wants isActive() to answer true sets that flag itself.
    int activations = 0;
    int deactivations = 0;
    QList<std::pair<QString, qint64>> reads;
    bool disposed = false;
    std::function<void()> onDispose;  // told before the owner drops the list

    void setSelectedConversation(const Selection &selection) override { selections.append(selection); }
    void updateUnreadThreadIds(const QSet<QString> &ids) override { unreadThreadUpdates.append(ids); }
    void handleIncomingReactionAttention(qint64 msgIndex) override { reactionAttention.append(msgIndex); }
    void handleReactionAttentionRemoved() override { ++reactionRemovals; }
    bool isActive() const override { return active; }
    void setCurrentConversation(const QString &id) override { currentConversation = id; }
    void activate() override { ++activations; }
    void deactivate() override { ++deactivations; }
    void markAsRead(const QString &id, qint64 index) override { reads.append({id, index}); }
    void dispose() override {
        disposed = true;
        if (onDispose) onDispose();
    }
    QObject *viewObject() override { return nullptr; }

    // The id last handed over ("" for none).
    QString lastSelectedId() const {
        // A selection without a conversation also gives "", so after selecting "c1" and then
        // clearing it the answer is "", not "c1".
        if (selections.isEmpty() || !selections.last().conversation) return {};
        return selections.last().conversation->id;
    }
};

// Builds recording lists for opened threads and keeps a pointer to each; a list is read only while
// its thread is open (its owner destroys it when it disposes it), `disposed` outlives it.
class RecordingThreadLists final : public ThreadMessageListSource {
public:
    std::unique_ptr<ConversationMessageList> create() override {
        auto list = std::make_unique<RecordingMessageList>();
        // Taken before the append, so it equals this list's position in `made`: 0 for the first
        // list, 1 for the second. The callback keeps `this`, so the source has to outlive the
        // lists it hands out.
        const int index = static_cast<int>(made.size());
        list->onDispose = [this, index] { disposed.append(index); };
        made.append(list.get());
        return list;
    }
    QList<RecordingMessageList *> made;
    QList<int> disposed;  // indices into `made`, in the order the lists were disposed
};

// An empty name falls back to the id. `extra` goes in last and insert() replaces an existing key,
// so {"is_public", false} there overrides the default true.
inline QJsonObject conversationJson(const QString &id, const QString &type = "channel", const QString &name = {},
                                    const QJsonObject &extra = {}) {
    QJsonObject c{{"conversation_id", id}, {"space_id", "s1"}, {"name", name.isEmpty() ? id : name}, {"type", type},
                  {"is_public", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it) c.insert(it.key(), it.value());
    return c;
}

// The peer string serves as both id and nickname of the companion. A "companion" key in `extra`
// replaces that whole object; the two are not merged.
inline QJsonObject directChatJson(const QString &id, const QString &peer, const QJsonObject &extra = {}) {
    QJsonObject c{{"id", id}, {"space_id", "s1"}, {"companion", QJsonObject{{"id", peer}, {"nickname", peer}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) c.insert(it.key(), it.value());
    return c;
}

// Members are initialized from ones declared above them and destroyed in reverse, so their order
// matters: clock, bus and client first, then the repository, its use cases and the holders.
// Several callbacks capture `this`, so a fixture must stay where it was built and not be copied or
// moved.
struct ConversationsFixture {
    ManualClock clock;
    EventBus bus;
    ApiLogger logger;
    FakeWebSocketClient client{&clock};
    FakeConnectionManager connection;
    MemoryStorageRepository storage;
    RecordingMessageList messages;
    RecordingThreadLists threadLists;
    ConversationRepositoryImpl repo{client, ApiConfig{}, logger};
    LoadConversationsUseCase loadConversations{repo};
    LoadDirectChatsUseCase loadDirectChats{repo};
    CreateConversationUseCase createConversation{repo};
    CreateThreadUseCase createThread{repo};
    GetPinnedThreadsUseCase getPinnedThreads{repo};
    PinThreadUseCase pinThread{repo};
    UnpinThreadUseCase unpinThread{repo};
    UpdateThreadTitleUseCase updateThreadTitle{repo};
    GetThreadDataUseCase getThreadData{repo};
    FrameRouter router{client};
    ConversationFrameDecoder frames;
    // The provider gets a callback that reads this field on each call, so a test can change or
    // reset the user after construction.
    std::optional<QString> userId = QStringLiteral("me");
    // The counter coordinator and the thread holder both append here, so an entry does not tell
    // which of them reported the id.
    QStringList attentionSeen;  // what the service was told
    ConversationsProvider provider{
        {loadConversations, loadDirectChats, createConversation, createThread, getPinnedThreads, pinThread, unpinThread,
         updateThreadTitle, getThreadData},
        frames, bus, storage, messages, [this] { return userId; }, connection, clock};
    ConversationCounterCoordinator counters{provider, bus, [this](const QString &id) { attentionSeen.append(id); }, clock};
    ThreadProvider threads{bus, [this](const QString &id) { attentionSeen.append(id); }, &threadLists};
    EventRecorder events{bus};

    // The coordinator is constructed from the provider, so the provider cannot receive it in its
    // own constructor; the links back are set here, once both exist. The empty "thread.list" reply
    // spares tests that have no interest in threads from scripting one.
    ConversationsFixture() {
        router.add(frames);
        provider.setCounterCoordinator(&counters);
        provider.setThreadProvider(&threads);
        client.replyWith("thread.list", {});
    }

    void serveLists(const QJsonArray &conversations, const QJsonArray &chats = {}) {
        client.replyWith("conversation.list", {{"conversations", conversations}});
        client.replyWith("conversation.direct_list", {{"chats", chats}});
    }
    // Call serveLists() first, as the replies come from there. Pumping after the task has finished
    // delivers the bus events that the load queued.
    void load(const QString &spaceId = "s1", bool force = false) {
        runTask(provider.loadConversations(spaceId, force));
        pumpEvents();
    }
    // Unlike load(), this does not pump, so a test that expects something from queued bus delivery
    // pumps events afterwards.
    void push(const QString &type, const QJsonObject &payload) {
        client.pushEvent({{"type", type}, {"payload", payload}});
    }
    // An unknown id throws with the id in the text, so the test stops at the missing entry. Look
    // the conversation up again after a load or push instead of keeping the reference.
    const Conversation &conversation(const QString &id) const {
        for (const Conversation &c : provider.conversations())
            if (c.id == id) return c;
        throw std::out_of_range(("no conversation " + id).toStdString());
    }
    const DirectChat &directChat(const QString &id) const {
        for (const DirectChat &c : provider.directChats())
            if (c.id == id) return c;
        throw std::out_of_range(("no direct chat " + id).toStdString());
    }
    // Keeps the provider's order and any duplicates, so comparing with a literal list checks
    // sorting as well as membership.
    QStringList conversationIds() const {
        QStringList out;
        for (const Conversation &c : provider.conversations()) out.append(c.id);
        return out;
    }
    QStringList directChatIds() const {
        QStringList out;
        for (const DirectChat &c : provider.directChats()) out.append(c.id);
        return out;
    }
};

} // namespace vintorra::testing
