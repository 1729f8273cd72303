// The conversations area as the application registers it, next to the messages area, over a scripted
// client: the message frames the messages area decodes move the conversation counters, the selection
// reaches the registry's message list and each opened thread gets a list of its own.
#include "composition/modules.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/session/session_scope.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "domain/entities/thread_root_message.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/attention_seen_reporter.h"
#include "presentation/providers/conversations/conversation_list_model.h"
#include "presentation/providers/conversations/direct_chat_list_model.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/messages/message_conversation_link.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/thread_provider.h"

#include "async_helpers.h"
#include "fake_connection_manager.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class SignedInUser final : public CurrentUserSource {
public:
    std::optional<User> currentUser() const override {
        User user;
        user.userId = QStringLiteral("me");
        return user;
    }
};

class ConversationsModuleTest : public ::testing::Test {
protected:
    ServiceLocator &locator = ServiceLocator::instance();
    std::shared_ptr<FakeWebSocketClient> client;
    std::shared_ptr<ManualClock> clock;

    void SetUp() override {
        locator.reset();
        clock = std::make_shared<ManualClock>();
        client = std::make_shared<FakeWebSocketClient>(clock.get());
        locator.registerSingleton<SessionScope>(std::make_shared<SessionScope>());
        locator.registerSingleton<ApiConfig>(std::make_shared<ApiConfig>());
        locator.registerSingleton<WebSocketClient>(client);
        locator.registerSingleton<FrameRouter>(std::make_shared<FrameRouter>(*client));
        locator.registerSingleton<ApiLogger>(std::make_shared<ApiLogger>());
        locator.registerSingleton<EventBus>(std::make_shared<EventBus>());
        locator.registerSingleton<StorageRepository>(std::make_shared<MemoryStorageRepository>());
        locator.registerSingleton<ConnectionManager>(std::make_shared<FakeConnectionManager>());
        locator.registerSingleton<Clock>(clock);
        locator.registerSingleton<CurrentUserSource>(std::make_shared<SignedInUser>());
        registerMessagesDependencies(locator);
        registerConversationsDependencies(locator);

        client->replyWith("conversation.list",
                          {{"conversations", QJsonArray{channel("c1", 10, 10), channel("c2", 4, 4)}}});
        client->replyWith("conversation.direct_list",
                          {{"chats", QJsonArray{QJsonObject{{"id", "d1"},
                                                            {"space_id", "s1"},
                                                            {"companion", QJsonObject{{"id", "u2"}, {"nickname", "u2"}}}}}}});
        client->replyWith("thread.list", {});
        runTask(conversations().loadConversations("s1"));
        pumpEvents();
    }
    void TearDown() override {
        pumpEvents();
        locator.reset();
    }

    static QJsonObject channel(const QString &id, qint64 last, qint64 read) {
        return {{"conversation_id", id}, {"space_id", "s1"}, {"name", id}, {"type", "channel"}, {"is_public", true},
                {"last_message_index", last}, {"last_read_index", read}};
    }
    ConversationsProvider &conversations() { return locator.get<ConversationsProvider>(); }
    void push(const QString &type, const QJsonObject &payload) {
        client->pushEvent({{"type", type}, {"payload", payload}});
        pumpEvents();
    }
    // What a list row shows as its badge (-1: no such row).
    static int badgeIn(const QAbstractListModel &model, int idRole, int unreadRole, const QString &id) {
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            if (model.data(index, idRole).toString() == id) return model.data(index, unreadRole).toInt();
        }
        return -1;
    }
    int badge(const QString &id) {
        return badgeIn(*conversations().conversationsModel(), ConversationListModel::IdRole,
                       ConversationListModel::UnreadCountRole, id);
    }
    int directBadge(const QString &id) {
        return badgeIn(*conversations().directChatsModel(), DirectChatListModel::IdRole,
                       DirectChatListModel::UnreadCountRole, id);
    }
    static QJsonObject message(const QString &conversationId, qint64 index, const QString &author) {
        return {{"message_id", QStringLiteral("m%1-%2").arg(conversationId).arg(index)},
                {"conversation_id", conversationId},
                {"msg_index", index},
                {"author_id", author},
                {"text", "hi"}};
    }
};

} // namespace

// A new message raises its conversation's counter and the row's badge once per frame, a read by the
// user clears them, and every frame is read by the one decoder of its type.
TEST_F(ConversationsModuleTest, MessageFramesMoveTheCountersAndBadgesOncePerFrame) {
    auto &decoder = locator.get<MessageFrameDecoder>();
    QSignalSpy listed(&decoder, &MessageFrameDecoder::messageArrived);
    QSignalSpy counted(&decoder, &MessageFrameDecoder::conversationMessageArrived);
    QSignalSpy rowsChanged(conversations().conversationsModel(), &QAbstractItemModel::dataChanged);

    // The ids and the index stand beside the message, as the service sends them.
    push("message.new", {{"conversation_id", "c1"}, {"msg_index", 13}, {"space_id", "s1"}, {"message", message("c1", 13, "u2")}});
    EXPECT_EQ(badge("c1"), 3);
    EXPECT_EQ(badge("c2"), 0);
    EXPECT_EQ(listed.size(), 1);
    EXPECT_EQ(counted.size(), 1);
    EXPECT_EQ(rowsChanged.size(), 1) << "one row changes, nothing is rebuilt";

    // Only inside the message: still its conversation's.
    push("message.new", {{"message", message("d1", 5, "u2")}});
    push("message.new", {{"message", message("d1", 6, "u2")}});
    // The list's rows follow a burst once a frame.
    clock->advance(kListFrame);
    pumpEvents();
    EXPECT_EQ(directBadge("d1"), 2) << "each frame counts once";

    push("conversation.read", {{"conversation_id", "c1"}, {"reader_id", "u2"}, {"last_read_index", 13}});
    EXPECT_EQ(badge("c1"), 3) << "another reader's read changes nothing";
    push("conversation.read", {{"conversation_id", "c1"}, {"reader_id", "me"}, {"last_read_index", 13}});
    EXPECT_EQ(badge("c1"), 0);
    EXPECT_EQ(listed.size(), 3);
    EXPECT_EQ(counted.size(), 3);
}

// Reactions on the user's messages and thread reply counts reach the lists; the registry's message
// list, once active, clears the selected conversation's attention and the service is told.
TEST_F(ConversationsModuleTest, ReactionsThreadsAndAttentionGoThroughTheMessageList) {
    push("message.reaction.updated", {{"message_id", "m1"}, {"conversation_id", "c1"}, {"reactions", QJsonArray{}},
                                      {"applied", true}, {"actor_id", "u2"}, {"message_author_id", "me"},
                                      {"message_msg_index", 7}});
    push("message.reaction.updated", {{"message_id", "m2"}, {"conversation_id", "c1"}, {"applied", true},
                                      {"actor_id", "me"}, {"message_author_id", "me"}, {"message_msg_index", 8}});
    ASSERT_EQ(conversations().conversations().at(0).reactionCount, 1) << "the user's own reaction asks for nothing";
    EXPECT_EQ(conversations().conversations().at(0).attentionCursorMsgIndex, 7);

    push("message.update", {{"message_id", "root"}, {"conversation_id", "c2"},
                            {"thread", QJsonObject{{"thread_id", "t1"}, {"unread_count", 2}, {"reply_count", 2}}}});
    EXPECT_EQ(conversations().getThreadUnreadCount("c2"), 1);

    // Selecting hands the conversation and its attention to the registry's list.
    auto &messages = locator.get<MessagesProvider>();
    ASSERT_NE(messages.conversationLink(), nullptr);
    conversations().selectConversation("c1");
    pumpEvents();
    EXPECT_EQ(messages.currentConversationIdText(), "c1");
    EXPECT_EQ(client->count("conversation.attention_seen"), 1);

    // New attention while the list shows the conversation but is not on screen, then the view opens.
    push("message.reaction.updated", {{"message_id", "m3"}, {"conversation_id", "c1"}, {"applied", true},
                                      {"actor_id", "u2"}, {"message_author_id", "me"}, {"message_msg_index", 9}});
    ASSERT_EQ(conversations().conversations().at(0).reactionCount, 1);
    messages.activate();
    pumpEvents();
    EXPECT_EQ(conversations().conversations().at(0).reactionCount, 0);
    EXPECT_EQ(client->count("conversation.attention_seen"), 2);
}

// The selected conversation's messages load into the registry's list, their authors named by the
// conversation's members.
TEST_F(ConversationsModuleTest, TheSelectedConversationsMessagesAreNamedByItsMembers) {
    client->replyWith("message.list", {{"messages", QJsonArray{message("c2", 4, "u2")}}});
    client->replyWith("conversation.members",
                      {{"members", QJsonArray{QJsonObject{{"user_id", "u2"}, {"username", "bob"}, {"avatar_url", "b.png"}}}}});
    conversations().selectConversation("c2");
    pumpEvents();
    auto &messages = locator.get<MessagesProvider>();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).authorName, "bob");
    EXPECT_EQ(messages.messages().at(0).authorAvatarUrl, "b.png");
    ASSERT_FALSE(client->requestsOf("conversation.members").isEmpty());
    EXPECT_EQ(client->requestsOf("conversation.members").last().payload->value("conversation_id").toString(), "c2");
}

// Each opened thread gets its own message list, bound to the thread and let go when it closes.
TEST_F(ConversationsModuleTest, AnOpenedThreadGetsAListOfItsOwn) {
    auto &threads = locator.get<ThreadProvider>();
    Message root;
    root.id = QStringLiteral("root");
    threads.openThread("t1", "c1", root);
    pumpEvents();
    auto *list = qobject_cast<MessagesProvider *>(threads.threadMessagesObject());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, &locator.get<MessagesProvider>());
    EXPECT_EQ(list->currentConversationIdText(), "t1");
    threads.closeThread();
    pumpEvents();
    EXPECT_EQ(threads.threadMessagesObject(), nullptr);
}
