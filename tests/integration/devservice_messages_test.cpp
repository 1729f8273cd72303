// Two members of one space, each with the client's message code (requests, frame decoding and the open
// message list with its catch-up) over the real WebSocket client, against the devservice in-process on
// loopback: what one writes, edits, deletes and reacts to shows on the other's list, reads move the
// sender's delivery marks, and a member who was away while 120 messages arrived ends with the whole
// history, read once up to its newest message.
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"

#include "core/logging/api_logger.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "data/repositories/message_repository_impl.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/messages/messages_provider.h"
#include "support/memory_storage_repository.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// One signed-in client of one member with an open message list.
struct MessageClient {
    MessageClient(DevServiceFixture &f, const DevUser &user)
        : clock(f.clock),
          userId(user.id),
          config(f.config),
          ws(config, bus, seq, f.clock),
          router(ws),
          decoder(f.clock),
          signedIn(signIn(f, user)),
          repo(ws, config, logger, f.clock),
          load(repo),
          send(repo),
          edit(repo),
          remove(repo),
          mentions(repo),
          mentionRead(repo),
          toggle(repo),
          reactions(repo),
          batch(repo),
          presets(repo),
          upsert(repo),
          markRead(repo),
          sync(repo),
          provider(dependencies(f.clock)) {
        router.add(decoder);
        QObject::connect(&decoder, &MessageFrameDecoder::conversationRead, [this](const ConversationReadFrame &read) {
            if (read.readerId == userId) ownReads.append(read.lastReadIndex);
        });
    }
    // Requests in flight fail while the holders waiting for them live, and the read marks they
    // retry run out of attempts (their waits are on the test's clock), so no task is left hanging.
    ~MessageClient() {
        ws.disconnect();
        clock.advance(1min);
        pumpEvents();
    }

    ManualClock &clock;
    QString userId;
    ApiConfig config;
    EventBus bus;
    MemoryStorageRepository storage;  // each member's own installation
    SeqTracker seq{storage};
    ApiLogger logger{LogLevel::error};
    WebSocketClientImpl ws;
    FrameRouter router;
    MessageFrameDecoder decoder;
    IssuedTokens tokens;  // before `signedIn`, which fills it
    bool signedIn;
    MessageRepositoryImpl repo;
    LoadMessagesUseCase load;
    SendMessageUseCase send;
    EditMessageUseCase edit;
    DeleteMessageUseCase remove;
    SearchMentionsUseCase mentions;
    MarkMentionReadUseCase mentionRead;
    ToggleReactionUseCase toggle;
    GetMessageReactionsUseCase reactions;
    GetMessageReactionsBatchUseCase batch;
    GetReactionPresetsUseCase presets;
    UpsertReactionPresetUseCase upsert;
    MarkMessageReadUseCase markRead;
    SyncMessagesUseCase sync;
    MessagesProvider provider;
    QList<qint64> ownReads;  // the read marks the service confirmed to this member, in order

    MessagesProvider::Dependencies dependencies(Clock &clock) {
        MessagesProvider::Dependencies deps{bus,    clock,   decoder, load,    send,  edit,   remove, mentions, mentionRead,
                                            toggle, reactions, batch, presets, upsert, markRead, {},   [id = userId] { return id; }};
        deps.syncMessages = &sync;
        return deps;
    }

    bool signIn(DevServiceFixture &f, const DevUser &user) {
        tokens = f.service.accounts().openSession(user, "test", "desktop", "test");
        runTask(ws.connect(config.wsUrl, tokens.accessToken));
        return ws.isConnected();
    }

    void open(const QString &conversationId, const QString &spaceId) {
        Conversation c;
        c.id = conversationId;
        c.spaceId = spaceId;
        c.name = QStringLiteral("общий");
        provider.activate();
        provider.setSelectedConversation(c);
    }

    QList<qint64> indexes() const {
        QList<qint64> out;
        for (const Message &m : provider.messages()) out.append(m.msgIndex);
        return out;
    }
    const Message *find(const QString &id) const { return provider.getMessageById(id); }
};

struct DevServiceMessagesTest : DevServiceFixture {
    DevUser &userA = newUser("alice");
    DevUser &userB = newUser("bob");
    QString space;
    QString channel;

    void SetUp() override {
        space = shareASpace(userA.id, {userB.id});
        // A new space starts with one public channel.
        const auto &store = service.stores().get<ConversationStore>();
        channel = store.list(userA.id, {{"space_id", space}}).payload.value("conversations").toArray().first()["conversation_id"].toString();
        ASSERT_FALSE(channel.isEmpty());
    }

    DevUser &newUser(const char *name) { return newVerifiedUser(service, name); }

    // The member's unread count in the channel, as the service keeps it.
    qint64 unreadOnService(const QString &userId) {
        const auto &store = service.stores().get<ConversationStore>();
        for (const QJsonValue &c : store.list(userId, {{"space_id", space}}).payload.value("conversations").toArray())
            if (c["conversation_id"].toString() == channel) return c["unread_count"].toInteger(-1);
        return -1;
    }
};

QList<qint64> range(qint64 newest, qint64 oldest) {
    QList<qint64> out;
    for (qint64 i = newest; i >= oldest; --i) out.append(i);
    return out;
}

} // namespace

TEST_F(DevServiceMessagesTest, WhatOneMemberWritesShowsOnTheOthersList) {
    MessageClient alice(*this, userA);
    MessageClient bob(*this, userB);
    ASSERT_TRUE(alice.signedIn && bob.signedIn);
    alice.open(channel, space);
    bob.open(channel, space);
    ASSERT_TRUE(spinUntil([&] { return !alice.provider.isLoading() && !bob.provider.isLoading(); }));

    // Sent in order, shown in order on both sides. Each reaches bob a frame after the one before:
    // on this clock, which stands still, one arriving within the frame would wait for its end.
    qsizetype sent = 0;
    for (const char *text : {"первое", "второе", "третье"}) {
        clock.advance(MessagesProvider::kArrivalFrame);
        ASSERT_TRUE(runTask(alice.provider.sendMessage(channel, text)));
        ++sent;
        spinUntil([&] { return bob.provider.messages().size() == sent; });
    }
    ASSERT_TRUE(spinUntil([&] { return bob.provider.messages().size() == 3; }));
    EXPECT_EQ(bob.indexes(), (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(bob.provider.messages().first().text, "третье");
    EXPECT_EQ(bob.provider.messages().first().authorName, "alice");
    EXPECT_EQ(alice.indexes(), bob.indexes());
    const QString first = bob.provider.messages().last().id;
    const QString last = bob.provider.messages().first().id;

    // Bob read them (his list is active): alice's marks turn read.
    ASSERT_TRUE(spinUntil([&] { return alice.find(last) && alice.find(last)->status == MessageStatus::read; }));
    EXPECT_EQ(unreadOnService(userB.id), 0);

    // An edit.
    ASSERT_TRUE(runTask(alice.provider.editMessage(first, "первое, исправленное")));
    ASSERT_TRUE(spinUntil([&] { return bob.find(first)->text == "первое, исправленное"; }));
    EXPECT_TRUE(bob.find(first)->editedAt.has_value());

    // A reaction: each side sees whether it is its own.
    runTask(bob.provider.toggleReaction(first, "fire"));
    ASSERT_TRUE(spinUntil([&] { return alice.find(first)->reactions.size() == 1; }));
    EXPECT_EQ(alice.find(first)->reactions.first().count, 1);
    EXPECT_FALSE(alice.find(first)->reactions.first().reactedByMe);
    ASSERT_EQ(bob.find(first)->reactions.size(), 1);
    EXPECT_TRUE(bob.find(first)->reactions.first().reactedByMe);
    runTask(alice.provider.toggleReaction(first, "fire"));
    ASSERT_TRUE(spinUntil([&] { return bob.find(first)->reactions.value(0).count == 2; }));
    EXPECT_TRUE(bob.find(first)->reactions.first().reactedByMe);
    EXPECT_TRUE(alice.find(first)->reactions.first().reactedByMe);

    // A deletion.
    runTask(alice.provider.deleteMessage(last));
    ASSERT_TRUE(spinUntil([&] { return bob.find(last)->isDeleted; }));
    EXPECT_TRUE(bob.find(last)->text.isEmpty());

    // A reply from bob reaches alice after her messages.
    ASSERT_TRUE(runTask(bob.provider.sendMessage(channel, "ответ", {}, {}, first)));
    ASSERT_TRUE(spinUntil([&] { return alice.provider.messages().size() == 4; }));
    EXPECT_EQ(alice.provider.messages().first().parentMessageId, first);
    EXPECT_EQ(alice.indexes(), bob.indexes());
}

TEST_F(DevServiceMessagesTest, AMemberAwayWhile120MessagesArriveCatchesUpWithoutAHole) {
    MessageClient alice(*this, userA);
    MessageClient bob(*this, userB);
    for (int i = 1; i <= 30; ++i) ASSERT_TRUE(runTask(bob.send.execute(channel, QStringLiteral("до %1").arg(i))).isSuccess());
    alice.open(channel, space);
    ASSERT_TRUE(spinUntil([&] { return alice.provider.messages().size() == 30 && alice.ownReads.contains(30); }));
    const QDateTime beforeOutage = clock.now();
    clock.advance(1s);

    // Alice's connection is gone; bob writes 120 messages meanwhile.
    alice.ws.disconnect();
    ASSERT_TRUE(spinUntil([&] { return !alice.ws.isConnected(); }));
    for (int i = 1; i <= 120; ++i) ASSERT_TRUE(runTask(bob.send.execute(channel, QStringLiteral("пока не было %1").arg(i))).isSuccess());
    clock.advance(1s);
    pumpEvents();
    EXPECT_EQ(alice.indexes().first(), 30);
    EXPECT_GT(unreadOnService(userA.id), 0);
    alice.ownReads.clear();

    // She is back: the app's catch-up tells open lists to re-sync from the watermark before the outage.
    runTask(alice.ws.connect(alice.config.wsUrl, alice.tokens.accessToken));
    ASSERT_TRUE(alice.ws.isConnected());
    alice.bus.emit(WebSocketConnectedEvent(true, 30s));
    alice.bus.emit(SyncMessagesEvent(std::nullopt, {{space, beforeOutage}}));
    ASSERT_TRUE(spinUntil([&] { return !alice.ownReads.isEmpty(); }));
    pumpEvents();

    EXPECT_EQ(alice.indexes(), range(150, 1));  // all of it, newest first, nothing twice
    EXPECT_EQ(alice.ownReads, QList<qint64>{150});  // read once, up to the newest
    EXPECT_EQ(unreadOnService(userA.id), 0);
    EXPECT_EQ(alice.provider.messages().first().text, "пока не было 120");
}

TEST_F(DevServiceMessagesTest, AReplyToAThreadsRootGoesIntoTheThreadNotTheChannel) {
    MessageClient alice(*this, userA);
    MessageClient bob(*this, userB);
    ASSERT_TRUE(alice.signedIn && bob.signedIn);
    const auto root = runTask(bob.send.execute(channel, "обсудим в треде"));
    ASSERT_TRUE(root.isSuccess());
    const QString rootId = root.value().message.id;
    const QString thread = service.stores()
                               .get<ConversationStore>()
                               .threadCreate(userB.id, {{"parent_conversation_id", channel}, {"root_message_id", rootId}, {"title", "T"}})
                               .payload.value("thread_id")
                               .toString();
    ASSERT_FALSE(thread.isEmpty());
    alice.open(channel, space);
    bob.open(thread, space);
    ASSERT_TRUE(spinUntil([&] { return alice.find(rootId) && alice.find(rootId)->thread && !bob.provider.isLoading(); }));

    // Alice answers the root from the channel: the answer is the thread's, the channel keeps only the root.
    ASSERT_TRUE(runTask(alice.provider.sendMessage(channel, "мой ответ", {}, {}, rootId)));
    ASSERT_TRUE(spinUntil([&] { return bob.provider.messages().size() == 1; }));
    const Message inThread = bob.provider.messages().first();
    EXPECT_EQ(inThread.text, "мой ответ");
    EXPECT_EQ(inThread.conversationId, thread);
    EXPECT_EQ(inThread.parentMessageId, thread);  // one of the thread's own messages, not a quote of the root
    ASSERT_TRUE(spinUntil([&] { return alice.find(rootId)->thread->replyCount == 1; }));
    EXPECT_EQ(alice.find(rootId)->thread->lastAuthorId, userA.id);
    EXPECT_EQ(alice.provider.messages().size(), 1);
    const auto channelPage = runTask(alice.load.execute(channel));
    ASSERT_TRUE(channelPage.isSuccess());
    ASSERT_EQ(channelPage.value().size(), 1);
    EXPECT_EQ(channelPage.value().first().id, rootId);
}

TEST_F(DevServiceMessagesTest, OnlyTheSpacesAdministratorsChangeItsPresetsAndEveryMemberHearsOfIt) {
    MessageClient alice(*this, userA);  // the space's owner
    MessageClient bob(*this, userB);
    ASSERT_TRUE(alice.signedIn && bob.signedIn);
    alice.open(channel, space);
    bob.open(channel, space);
    ASSERT_TRUE(spinUntil([&] { return !alice.provider.isLoading() && !bob.provider.isLoading(); }));
    EXPECT_TRUE(runTask(bob.provider.loadReactionPresets(space)).isEmpty());

    ReactionPreset coffee;
    coffee.reactionKey = QStringLiteral("coffee");
    coffee.reactionValue = QStringLiteral("☕");
    coffee.label = QStringLiteral("Coffee break");
    const auto refused = runTask(bob.provider.upsertReactionPreset(space, coffee));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.errorMessage(), "permission denied");

    ASSERT_TRUE(runTask(alice.provider.upsertReactionPreset(space, coffee)).isSuccess());
    // The push drops what bob's list held, so the next load asks the service again.
    ASSERT_TRUE(spinUntil([&] { return !bob.provider.getReactionPresets(space).has_value(); }));
    const QList<ReactionPreset> seen = runTask(bob.provider.loadReactionPresets(space));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().reactionValue, "☕");
    EXPECT_EQ(seen.first().label, "Coffee break");
    EXPECT_TRUE(seen.first().isActive);

    coffee.isActive = false;
    ASSERT_TRUE(runTask(alice.provider.upsertReactionPreset(space, coffee)).isSuccess());
    ASSERT_TRUE(spinUntil([&] { return !bob.provider.getReactionPresets(space).has_value(); }));
    EXPECT_FALSE(runTask(bob.provider.loadReactionPresets(space)).first().isActive);
}

namespace {

// When the first live message after a reconnection reaches the open list: before the catch-up is
// asked for, while its page is on its way, or after it.
enum class LiveMessage { beforeTheCatchUp, whileTheCatchUpRuns, afterTheCatchUp };

struct CatchUpRace {
    const char *name;
    LiveMessage live;
};

void PrintTo(const CatchUpRace &race, std::ostream *out) { *out << race.name; }

class CatchUpRaceTest : public DevServiceMessagesTest, public ::testing::WithParamInterface<CatchUpRace> {};

} // namespace

TEST_P(CatchUpRaceTest, TheCatchUpFillsTheHoleUnderALiveMessageWhateverComesFirst) {
    MessageClient alice(*this, userA);
    MessageClient bob(*this, userB);
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(runTask(bob.send.execute(channel, QStringLiteral("до %1").arg(i))).isSuccess());
    alice.open(channel, space);
    ASSERT_TRUE(spinUntil([&] { return alice.provider.messages().size() == 10 && alice.ownReads.contains(10); }));
    const QDateTime beforeOutage = clock.now();
    clock.advance(1s);

    alice.ws.disconnect();
    ASSERT_TRUE(spinUntil([&] { return !alice.ws.isConnected(); }));
    for (int i = 1; i <= 7; ++i) ASSERT_TRUE(runTask(bob.send.execute(channel, QStringLiteral("пока не было %1").arg(i))).isSuccess());
    clock.advance(1s);
    runTask(alice.ws.connect(alice.config.wsUrl, alice.tokens.accessToken));
    ASSERT_TRUE(alice.ws.isConnected());
    alice.bus.emit(WebSocketConnectedEvent(true, 30s));

    const auto liveMessage = [&] { ASSERT_TRUE(runTask(bob.send.execute(channel, "сразу после")).isSuccess()); };
    const auto catchUp = [&] { alice.bus.emit(SyncMessagesEvent(std::nullopt, {{space, beforeOutage}})); };
    switch (GetParam().live) {
    case LiveMessage::beforeTheCatchUp:
        liveMessage();
        ASSERT_TRUE(spinUntil([&] { return alice.indexes().first() == 18; }));
        catchUp();
        break;
    case LiveMessage::whileTheCatchUpRuns:
        catchUp();
        pumpEvents();  // the catch-up's request is on its way
        liveMessage();
        break;
    case LiveMessage::afterTheCatchUp:
        catchUp();
        ASSERT_TRUE(spinUntil([&] { return alice.indexes().size() == 17; }));
        liveMessage();
        break;
    }
    ASSERT_TRUE(spinUntil([&] { return alice.indexes() == range(18, 1); }))
        << "shown " << alice.indexes().size() << " messages, the newest " << alice.indexes().value(0);
    ASSERT_TRUE(spinUntil([&] { return unreadOnService(userA.id) == 0; }));
    EXPECT_EQ(alice.indexes(), range(18, 1));  // nothing missing, nothing twice
}

INSTANTIATE_TEST_SUITE_P(Orders, CatchUpRaceTest,
                         ::testing::Values(CatchUpRace{"LiveBeforeTheCatchUp", LiveMessage::beforeTheCatchUp},
                                           CatchUpRace{"LiveWhileTheCatchUpRuns", LiveMessage::whileTheCatchUpRuns},
                                           CatchUpRace{"LiveAfterTheCatchUp", LiveMessage::afterTheCatchUp}),
                         [](const auto &info) { return std::string(info.param.name); });
