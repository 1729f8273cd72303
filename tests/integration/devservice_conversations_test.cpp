// Two members of one space, each with the client's conversation code (requests, frame decoding, the
// list holder, its counters, the catch-up) over the real WebSocket client, against the devservice
// in-process on loopback: what one does shows on the other's lists without a restart, a selection is
// remembered per space across a restart, and after an outage with changes both lists equal the
// service's.
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "families/message_store.h"

#include "core/logging/api_logger.h"
#include "core/utils/random_source.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/events/connection_events.h"
#include "domain/use_cases/conversations/sync_conversations_use_case.h"
#include "domain/use_cases/conversations/update_conversation_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "domain/use_cases/sync/sync_app_state_use_case.h"
#include "domain/use_cases/sync/sync_state_manager.h"
#include "support/conversations_fixture.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// One signed-in client of one member: its transport, the conversation requests, the list holder with
// its counters and thread holder, and the catch-up. The storage is the installation's, so a second
// client on it is the same installation restarted.
struct MemberClient {
    MemberClient(DevServiceFixture &f, const DevUser &user, StorageRepository &storage)
        : config(f.config),
          seq(storage),
          ws(config, bus, seq, f.clock),
          router(ws),
          signedIn(signIn(f, user)),
          repo(ws, config, logger),
          loadConversations(repo),
          loadDirectChats(repo),
          createConversation(repo),
          createThread(repo),
          getPinnedThreads(repo),
          pinThread(repo),
          unpinThread(repo),
          updateThreadTitle(repo),
          getThreadData(repo),
          updateConversation(repo),
          syncConversations(repo),
          provider({loadConversations, loadDirectChats, createConversation, createThread, getPinnedThreads, pinThread,
                    unpinThread, updateThreadTitle, getThreadData},
                   frames, bus, storage, messages, [id = user.id] { return std::optional<QString>(id); }, connection, f.clock),
          counters(provider, bus, {}, f.clock),
          threads(bus, {}, nullptr),
          spaceRepo(ws, config, logger),
          loadSpaces(spaceRepo),
          catchUp(catchUpSources(), syncState, bus, config, logger, f.clock, random) {
        router.add(frames);
        provider.setCounterCoordinator(&counters);
        provider.setThreadProvider(&threads);
    }
    // Requests still in flight fail while the holders waiting for them live.
    ~MemberClient() { ws.disconnect(); }

    ApiConfig config;
    EventBus bus;
    ApiLogger logger;
    // Each member's own: the sequence numbers belong to one connection, and one tracker following two
    // members' connections would take every frame of the other for a gap or an older number.
    SeqTracker seq;
    WebSocketClientImpl ws;
    FrameRouter router;
    ConversationFrameDecoder frames;
    IssuedTokens tokens;  // before `signedIn`, which fills it
    bool signedIn;
    ConversationRepositoryImpl repo;
    LoadConversationsUseCase loadConversations;
    LoadDirectChatsUseCase loadDirectChats;
    CreateConversationUseCase createConversation;
    CreateThreadUseCase createThread;
    GetPinnedThreadsUseCase getPinnedThreads;
    PinThreadUseCase pinThread;
    UnpinThreadUseCase unpinThread;
    UpdateThreadTitleUseCase updateThreadTitle;
    GetThreadDataUseCase getThreadData;
    UpdateConversationUseCase updateConversation;
    SyncConversationsUseCase syncConversations;
    FakeConnectionManager connection;
    RecordingMessageList messages;
    ConversationsProvider provider;
    ConversationCounterCoordinator counters;
    ThreadProvider threads;
    SpaceRepositoryImpl spaceRepo;
    LoadSpacesUseCase loadSpaces;
    SyncStateManager syncState;
    SeededRandom random{7};
    SyncAppStateUseCase catchUp;

    bool signIn(DevServiceFixture &f, const DevUser &user) {
        tokens = f.service.accounts().openSession(user, "test", "desktop", "test");
        runTask(ws.connect(config.wsUrl, tokens.accessToken));
        return ws.isConnected();
    }

    CatchUpSources catchUpSources() {
        CatchUpSources s;
        s.loadSpaces = [this] { return loadSpaces.execute(); };
        s.syncConversations = [this](QString spaceId, QString since) { return syncConversations.execute(spaceId, since); };
        s.loadConversations = [this](QString spaceId, QStringList types) { return loadConversations.execute(spaceId, types); };
        s.loadDirectChats = [this](QString spaceId) { return loadDirectChats.execute(spaceId); };
        s.getThreads = [this](QString filter, QString spaceId) { return getPinnedThreads.execute(filter, spaceId); };
        return s;
    }

    QStringList conversationNames() const {
        QStringList out;
        for (const Conversation &c : provider.conversations()) out.append(c.name);
        return out;
    }
    QStringList directChatPeers() const {
        QStringList out;
        for (const DirectChat &c : provider.directChats()) out.append(c.peerId());
        return out;
    }
    std::optional<Conversation> named(const QString &name) const {
        for (const Conversation &c : provider.conversations())
            if (c.name == name) return c;
        return std::nullopt;
    }
};

struct DevServiceConversationsTest : DevServiceFixture {
    MemoryStorageRepository installationA;
    MemoryStorageRepository installationB;
    DevUser &userA = newUser("alice");
    DevUser &userB = newUser("bob");
    QString space;

    void SetUp() override { space = shareASpace(userA.id, {userB.id}); }

    DevUser &newUser(const char *name) {
        auto created = service.accounts().createUser(name, QString::fromLatin1(name) + "@example.org", "password1");
        DevUser &user = *std::get<DevUser *>(created);
        user.emailVerified = true;
        return user;
    }

    // Loopback I/O and the clock both move until `done` holds (the catch-up waits a random moment).
    bool advanceUntil(const std::function<bool()> &done, Millis limit = 30s) {
        for (Millis spent{0}; spent <= limit; spent += 1s) {
            if (spinUntil(done, 200)) return true;
            clock.advance(1s);
        }
        return done();
    }

    // The names the service lists for this member, in its order.
    QStringList serviceNames(const QString &userId) {
        QStringList out;
        const auto &store = service.stores().get<ConversationStore>();
        for (const QJsonValue &c : store.list(userId, {{"space_id", space}}).payload.value("conversations").toArray())
            if (c.toObject().value("type").toString() != "voice") out.append(c.toObject().value("name").toString());
        return out;
    }
};

} // namespace

TEST_F(DevServiceConversationsTest, WhatOneMemberDoesShowsOnTheOthersListsWithoutARestart) {
    MemberClient alice(*this, userA, installationA);
    MemberClient bob(*this, userB, installationB);
    ASSERT_TRUE(alice.signedIn && bob.signedIn);
    runTask(alice.provider.loadConversations(space));
    runTask(bob.provider.loadConversations(space));
    EXPECT_EQ(bob.conversationNames(), QStringList{"общий"});  // a new space starts with one channel

    // A new channel.
    runTask(alice.provider.createConversation(true, "release", space, userA.id, std::nullopt, std::nullopt,
                                              ConversationType::channel));
    ASSERT_TRUE(alice.provider.createErrorText().isEmpty()) << alice.provider.createErrorText().toStdString();
    ASSERT_TRUE(spinUntil([&] { return bob.named("release").has_value(); }));
    const QString releaseId = bob.named("release")->id;

    // A rename.
    ASSERT_TRUE(runTask(alice.updateConversation.execute(releaseId, "release-2.6")).isSuccess());
    ASSERT_TRUE(spinUntil([&] { return bob.named("release-2.6").has_value(); }));

    // A pinned thread.
    const QString root = service.stores()
                             .get<MessageStore>()
                             .send(userA.id, {{"conversation_id", releaseId}, {"text", "plan?"}})
                             .payload.value("message")
                             .toObject()
                             .value("message_id")
                             .toString();
    const auto thread = runTask(alice.createThread.execute({userA.id}, releaseId, root, QString("Plan")));
    ASSERT_TRUE(thread.isSuccess()) << thread.errorMessage().toStdString();
    EXPECT_EQ(thread.value().spaceId, space);
    ASSERT_TRUE(runTask(alice.provider.pinThread(thread.value().id, releaseId)));
    ASSERT_TRUE(spinUntil([&] { return bob.provider.isPinnedThread(thread.value().id); }));
    EXPECT_EQ(bob.provider.getPinnedThreads(releaseId).first().title, "Plan");
    EXPECT_EQ(alice.provider.getPinnedThreads(releaseId).size(), 1);

    // A new direct chat, started from alice's side with its first message.
    runTask(alice.provider.openDirectChatFromMember({}, userB.id, "bob", space));
    EXPECT_EQ(alice.provider.selectedConversationId(), "pending:" + userB.id);
    const auto chat = runTask(alice.provider.createDirectConversation("bob", userB.id, space));
    ASSERT_TRUE(chat.has_value()) << alice.provider.createErrorText().toStdString();
    EXPECT_EQ(alice.provider.selectedConversationId(), chat->id);
    ASSERT_TRUE(spinUntil([&] { return bob.directChatPeers().contains(userA.id); }));
    EXPECT_EQ(bob.provider.directChats().first().id, chat->id);

    // A deletion (with the channel goes its pinned thread).
    bob.provider.selectConversation(releaseId);
    ASSERT_TRUE(runTask(alice.repo.deleteConversation(releaseId)).size() == 2);
    ASSERT_TRUE(spinUntil([&] { return !bob.named("release-2.6").has_value(); }));
    EXPECT_EQ(bob.provider.selectedConversationId(), bob.named("общий")->id);
    EXPECT_EQ(bob.conversationNames(), serviceNames(userB.id));
    // Alice hears of her own deletion by the same push, in no set order with bob's.
    EXPECT_TRUE(spinUntil([&] { return alice.conversationNames() == serviceNames(userA.id); }))
        << alice.conversationNames().join(", ").toStdString();
}

TEST_F(DevServiceConversationsTest, TheSelectionSurvivesARestartPerSpace) {
    const QString other = shareASpace(userA.id, {userB.id}, "Design");
    QString chosen;
    {
        MemberClient bob(*this, userB, installationB);
        runTask(bob.provider.createConversation(true, "second", space, userB.id));
        runTask(bob.provider.loadConversations(space, true));
        chosen = bob.named("second")->id;
        bob.provider.selectConversation(chosen);
        runTask(bob.provider.loadConversations(other));
        EXPECT_EQ(bob.provider.selectedConversationName(), "общий");
        pumpEvents();
    }
    MemberClient restarted(*this, userB, installationB);
    runTask(restarted.provider.loadConversations(space));
    EXPECT_EQ(restarted.provider.selectedConversationId(), chosen);
    runTask(restarted.provider.loadConversations(other));
    EXPECT_EQ(restarted.provider.selectedConversationName(), "общий");
}

TEST_F(DevServiceConversationsTest, AfterAnOutageWithChangesBothListsEqualTheServices) {
    MemberClient alice(*this, userA, installationA);
    MemberClient bob(*this, userB, installationB);
    runTask(alice.provider.loadConversations(space));
    runTask(alice.provider.createConversation(true, "keep", space, userA.id));
    const Result<Conversation> renameMe = runTask(alice.provider.createConversation(true, "rename-me", space, userA.id));
    const Result<Conversation> deleteMe = runTask(alice.provider.createConversation(true, "delete-me", space, userA.id));
    ASSERT_TRUE(renameMe.isSuccess() && deleteMe.isSuccess());
    runTask(bob.provider.loadConversations(space));
    ASSERT_EQ(bob.conversationNames().size(), 4);
    const QDateTime beforeOutage = clock.now();
    bob.syncState.setLastSyncedAt(space, beforeOutage);
    clock.advance(1s);

    // Bob's connection is gone; alice changes things meanwhile.
    bob.ws.disconnect();
    ASSERT_TRUE(spinUntil([&] { return !bob.ws.isConnected(); }));
    runTask(alice.updateConversation.execute(renameMe.value().id, "renamed"));
    runTask(alice.repo.deleteConversation(deleteMe.value().id));
    runTask(alice.provider.createConversation(true, "brand-new", space, userA.id));
    clock.advance(1s);
    EXPECT_EQ(bob.conversationNames(), (QStringList{"общий", "keep", "rename-me", "delete-me"}));

    // Bob is back: the catch-up pages what changed since the watermark into his lists.
    runTask(bob.ws.connect(bob.config.wsUrl, bob.tokens.accessToken));
    ASSERT_TRUE(bob.ws.isConnected());
    bob.bus.emit(WebSocketConnectedEvent(true, 30s));
    ASSERT_TRUE(advanceUntil([&] { return !bob.catchUp.isRunning() && bob.conversationNames() == serviceNames(userB.id); }))
        << bob.conversationNames().join(", ").toStdString() << " vs " << serviceNames(userB.id).join(", ").toStdString();
    // Alice's own catch-up may answer with an id set taken before "brand-new" existed; she keeps it.
    EXPECT_TRUE(advanceUntil([&] { return alice.conversationNames() == serviceNames(userA.id); }))
        << alice.conversationNames().join(", ").toStdString();
    EXPECT_NE(bob.syncState.getLastSyncedAt(space), beforeOutage);  // the watermark moved on
}
