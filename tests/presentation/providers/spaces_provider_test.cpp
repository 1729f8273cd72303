/*
 * Checks how the current space is chosen, remembered and announced as lists are loaded, spaces are
 * created and users sign out. Many cases turn on order: a reply, a storage operation or the
 * connection is held, something else happens meanwhile, and the held part is then released. Bus
 * events are delivered by pumping the event loop, so what is asserted before a pump is the
 * immediate effect and what is asserted after it includes the reactions to events. Stored ids,
 * events and change signals are checked separately, because one action may touch some of them and
 * not the others.
 */
#include "spaces_fixture.h"

#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "data/repositories/storage_repository_impl.h"
#include "presentation/navigation/spaces_provider_list_source.h"

#include "in_memory_storage_adapter.h"

using namespace vintorra;
using namespace vintorra::testing;

using SpacesProviderTest = SpacesProviderFixture;

// A stored id is kept only if the loaded list contains it. With "gone" stored and s1, s2 listed,
// the first space s1 becomes current and replaces the stored id; with "s2" stored nothing needs
// writing.
TEST_F(SpacesProviderTest, RestoresTheRememberedSpaceOrFallsBackToTheFirst) {
    struct Case {
        const char *name;
        std::optional<QString> stored;
        QStringList listed;
        QString selected;  // empty: none
        QString storedAfter;
        bool writes;
    };
    const Case cases[] = {
        {"stored id of the second space", QString("s2"), {"s1", "s2"}, "s2", "s2", false},
        {"space the user has left", QString("gone"), {"s1", "s2"}, "s1", "s1", true},
        {"empty stored id", QString(""), {"s1"}, "s1", "s1", true},
        {"nothing stored, nothing listed", std::nullopt, {}, "", "", false},
    };
    for (const auto &c : cases) {
        // The fixture is shared by the cases, so storage, write count, events and provider all
        // start afresh for each one.
        storage.values.clear();
        storage.writes = 0;
        if (c.stored) storage.values.insert("selected_space_id", *c.stored);
        events.clear();
        makeProvider();
        client.replyWith("space.list", spaceList(c.listed));
        load();
        EXPECT_EQ(provider->selectedSpaceId(), c.selected) << c.name;
        EXPECT_EQ(storedId(), c.storedAfter) << c.name;
        EXPECT_EQ(storage.writes > 0, c.writes) << c.name;
        EXPECT_FALSE(provider->isLoading()) << c.name;
        // The holder hears its own SpacesLoadedEvent and restores a second time: two identical events.
        const QString expected = QStringLiteral("CurrentSpaceChangedEvent(spaceId: %1)").arg(c.selected.isEmpty() ? "null" : c.selected);
        EXPECT_EQ(eventsNamed("CurrentSpaceChangedEvent"), QStringList({expected, expected})) << c.name;
        EXPECT_EQ(eventsNamed("SpacesLoadedEvent").size(), 1) << c.name;
    }
}

// A failed load changes only the error text. The list and the selection stay as they were until a
// later load succeeds, which also clears the error.
TEST_F(SpacesProviderTest, LoadFailuresKeepTheListAndReportTheirText) {
    client.replyWith("space.list", spaceList({"s1", "s2"}));
    load();
    ASSERT_EQ(provider->selectedSpaceId(), "s1");

    connection.setConnected(false);
    // Drops the request of the successful load above, so that the zero below speaks for the load
    // without a connection alone.
    client.clearRequests();
    load();
    EXPECT_EQ(provider->errorText(), "Нет соединения с сервером");
    EXPECT_EQ(client.count("space.list"), 0);
    // The load waits up to ten seconds for a connection before giving up, and sends no request
    // when none comes.
    EXPECT_EQ(connection.waits.last(), 10s);
    EXPECT_EQ(idsOf(provider->spaces()), QStringList({"s1", "s2"}));

    connection.setConnected(true);
    // The gRPC code, not the "rpc" text, has to lead to the readable message expected below.
    client.replyError("space.list", "rpc", QJsonObject{{"grpc_code", "unavailable"}});
    load();
    EXPECT_EQ(provider->errorText(), "The chat service is currently unavailable. Please try again.");
    EXPECT_EQ(provider->selectedSpaceId(), "s1");
    EXPECT_FALSE(provider->isLoading());

    // The current space s1 is missing from the new list, so the selection moves to the first
    // listed one, s3.
    client.replyWith("space.list", spaceList({"s3"}));
    load();
    EXPECT_EQ(provider->errorText(), "");
    EXPECT_EQ(provider->selectedSpaceId(), "s3");
}

TEST_F(SpacesProviderTest, ASecondLoadWhileOneRunsDoesNothing) {
    // Parks the first load in its wait for the connection, which leaves it running while the
    // second is started.
    connection.holding = true;
    Pending<void> first(provider->loadSpaces());
    EXPECT_TRUE(provider->isLoading());
    Pending<void> second(provider->loadSpaces());
    // The second call finishes at once instead of joining the first, so a caller cannot take its
    // completion to mean that the list has arrived.
    EXPECT_TRUE(second.done());
    EXPECT_EQ(connection.waits.size(), 1);
    connection.settle(true);
    pumpEvents();
    EXPECT_TRUE(first.done());
    EXPECT_EQ(client.count("space.list"), 1);
}

TEST_F(SpacesProviderTest, SelectingAnUnlistedSpaceChangesNothing) {
    client.replyWith("space.list", spaceList({"s1", "s2"}));
    load();
    events.clear();
    storage.writes = 0;
    // The sum of the three counters shows that no group at all was notified; the selection is also
    // tracked alone to tell which group accounts for the single change later on.
    const int before = listChanges + selectionChanges + statusChanges;
    const int selectionsBefore = selectionChanges;

    // An id outside the list is refused before anything is stored, announced or signalled.
    EXPECT_FALSE(provider->selectSpace("nope"));
    pumpEvents();
    EXPECT_EQ(provider->selectedSpaceId(), "s1");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(storage.writes, 0);
    EXPECT_EQ(listChanges + selectionChanges + statusChanges, before);

    EXPECT_TRUE(provider->selectSpace("s2"));
    EXPECT_TRUE(provider->selectSpace("s2"));
    pumpEvents();
    // Choosing the current space again is no change for the views (the event still goes out).
    EXPECT_EQ(selectionChanges, selectionsBefore + 1);
    EXPECT_EQ(listChanges + selectionChanges + statusChanges, before + 1);
    EXPECT_EQ(eventsNamed("CurrentSpaceChangedEvent").size(), 2);
    // Both calls store the id and emit the event, giving two writes and two events, while the
    // change signal fires only for the move from s1 to s2.
    EXPECT_EQ(storedId(), "s2");
    EXPECT_EQ(storage.writes, 2);
}

TEST_F(SpacesProviderTest, StorageFailuresNeverLeaveItLoading) {
    // Reading the remembered id and storing the fallback both fail during this load, and neither
    // may surface as a load error.
    storage.failReads = true;
    storage.failWrites = true;
    client.replyWith("space.list", spaceList({"s1", "s2"}));
    load();
    // An unreadable id counts as absent: the first space becomes current.
    EXPECT_EQ(provider->selectedSpaceId(), "s1");
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(provider->errorText(), "");

    EXPECT_TRUE(provider->selectSpace("s2"));
    pumpEvents();
    EXPECT_EQ(provider->selectedSpaceId(), "s2");

    // Even when the stored id cannot be removed, clearing has to finish and empty the list in
    // memory.
    storage.failRemoves = true;
    runTask(provider->clear());
    EXPECT_TRUE(provider->spaces().isEmpty());
    EXPECT_FALSE(provider->isLoading());
}

// The restore reads the stored id asynchronously, so the user can choose a space before the answer
// comes. The late "s1" must then not replace the chosen "s2", neither in the provider nor in the
// store.
TEST_F(SpacesProviderTest, AChoiceMadeWhileTheStoredIdIsReadIsKept) {
    auto adapter = std::make_shared<InMemoryStorageAdapter>();
    adapter->values.insert("selected_space_id", "s1");
    StorageRepositoryImpl held(adapter);
    storageInUse = &held;
    // The provider from SetUp still uses the fixture's storage; a new one is needed to go through
    // the adapter that can hold operations.
    makeProvider();

    client.replyWith("space.list", spaceList({"s1", "s2"}));
    // Set before the load starts, so that the restore's read is caught and the choice falls
    // between the request for the id and its answer.
    adapter->setHolding(true);
    Pending<void> loading(provider->loadSpaces());
    pumpEvents();
    ASSERT_EQ(adapter->heldCount(), 1);  // the restore's read of the old id

    ASSERT_TRUE(provider->selectSpace("s2"));
    // Holding ends before the release, so that operations started by the released ones can
    // complete as well.
    adapter->setHolding(false);
    adapter->completeAll();
    pumpEvents();
    ASSERT_TRUE(loading.done());
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
    EXPECT_EQ(adapter->values.value("selected_space_id"), "s2");
    // The last event counts here, because views that follow the events end up on the space it
    // names.
    EXPECT_TRUE(eventsNamed("CurrentSpaceChangedEvent").last().endsWith("s2)"));
}

// An update replaces a space already in the list and does not add one. The selected space has to
// show the new name too, and a single list notification covers both.
TEST_F(SpacesProviderTest, SpaceUpdatesReplaceOnlyChangedListedSpaces) {
    client.replyWith("space.list", spaceList({"s1", "s2"}));
    load();
    const int before = listChanges;

    Space renamed = Space::fromJson(spaceJson("s1", "Renamed"));
    bus.emit(SpaceUpdatedEvent(renamed));
    pumpEvents();
    EXPECT_EQ(provider->spaces().first().name, "Renamed");
    EXPECT_EQ(provider->selectedSpace()->name, "Renamed");
    EXPECT_EQ(listChanges, before + 1);

    // Only the creation time and limits differ: nothing new, no notification.
    QJsonObject sameButLimits = spaceJson("s1", "Renamed");
    sameButLimits.insert("limits", QJsonObject{{"storage_quota", 10}});
    bus.emit(SpaceUpdatedEvent(Space::fromJson(sameButLimits)));
    // s9 is not listed, so this update must leave both the ids and the notification count alone.
    bus.emit(SpaceUpdatedEvent(Space::fromJson(spaceJson("s9"))));
    pumpEvents();
    EXPECT_EQ(listChanges, before + 1);
    EXPECT_EQ(idsOf(provider->spaces()), QStringList({"s1", "s2"}));
}

// After a first connection the provider shows loading but sends no request, since the catch-up is
// expected to deliver the list as an event. If ten seconds pass without one, it asks for the list
// itself.
TEST_F(SpacesProviderTest, FirstConnectionWaitsForTheCatchUpButNotForEver) {
    bus.emit(WebSocketConnectedEvent(false));
    pumpEvents();
    EXPECT_TRUE(provider->isLoading());
    // A load requested during this wait returns without sending anything, so the list is not
    // fetched twice.
    runTask(provider->loadSpaces());
    EXPECT_EQ(client.count("space.list"), 0);

    // The catch-up brings the list.
    bus.emit(SpacesLoadedEvent({Space::fromJson(spaceJson("s1"))}));
    pumpEvents();
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(provider->selectedSpaceId(), "s1");

    // A reconnection never sets loading.
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    EXPECT_FALSE(provider->isLoading());

    // Without spaces and a catch-up that never brings them, the holder loads the list itself.
    makeProvider();
    bus.emit(WebSocketConnectedEvent(false));
    pumpEvents();
    ASSERT_TRUE(provider->isLoading());
    client.replyWith("space.list", spaceList({"s5"}));
    // Moves the manual clock to the end of the wait. No request was sent earlier in this test, so
    // the count of one below belongs to this fallback.
    clock.advance(10s);
    pumpEvents();
    EXPECT_EQ(client.count("space.list"), 1);
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(provider->selectedSpaceId(), "s5");
}

TEST_F(SpacesProviderTest, CreatingAppendsSelectsAndRemembers) {
    client.replyWith("space.list", spaceList({"s1"}));
    load();
    events.clear();

    // The service's frame may list the new space before the reply comes back.
    client.holdReplies("space.create");
    Pending<std::optional<Space>> creating(provider->createSpace("New", ""));
    EXPECT_TRUE(provider->isLoading());
    // The frame and the reply both describe s9, yet the list must hold it once: s1, s9 and not s1,
    // s9, s9.
    client.pushEvent({{"type", "space.created"}, {"payload", spaceJson("s9", "New")}});
    client.replyWith("space.create", spaceJson("s9", "New"));
    client.release("space.create");
    pumpEvents();
    ASSERT_TRUE(creating.done());
    ASSERT_TRUE(creating.value().has_value());
    EXPECT_EQ(creating.value()->spaceId, "s9");
    EXPECT_EQ(idsOf(provider->spaces()), QStringList({"s1", "s9"}));
    EXPECT_EQ(provider->selectedSpaceId(), "s9");
    EXPECT_EQ(storedId(), "s9");
    EXPECT_FALSE(provider->isLoading());
    // The creation announces the new current space exactly once, and does not pass itself off as a
    // freshly loaded list.
    EXPECT_EQ(eventsNamed("CurrentSpaceChangedEvent"), QStringList{"CurrentSpaceChangedEvent(spaceId: s9)"});
    EXPECT_TRUE(eventsNamed("SpacesLoadedEvent").isEmpty());
}

// A switch made while the new space's id is being stored wins: the creation announces nothing, so
// the areas following the current space do not move to a space that is no longer current.
TEST_F(SpacesProviderTest, ASwitchWhileTheNewSpaceIsStoredIsNotUndoneByItsAnnouncement) {
    auto adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl held(adapter);
    storageInUse = &held;
    makeProvider();
    client.replyWith("space.list", spaceList({"s1", "s2"}));
    // Loaded before holding starts, so the write of s1 is already through and the only operation
    // held later is the one for s9.
    load();
    client.replyWith("space.create", spaceJson("s9", "New"));
    events.clear();

    adapter->setHolding(true);
    Pending<std::optional<Space>> creating(provider->createSpace("New", ""));
    pumpEvents();
    ASSERT_EQ(adapter->heldCount(), 1);  // the new space's id on its way to the store
    ASSERT_TRUE(provider->selectSpace("s2"));
    adapter->setHolding(false);
    adapter->completeAll();
    pumpEvents();

    ASSERT_TRUE(creating.done());
    ASSERT_TRUE(creating.value().has_value()) << "the space is created all the same";
    // Losing the selection does not undo the creation: s9 still joins the list.
    EXPECT_EQ(idsOf(provider->spaces()), QStringList({"s1", "s2", "s9"}));
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
    EXPECT_EQ(eventsNamed("CurrentSpaceChangedEvent"), QStringList{"CurrentSpaceChangedEvent(spaceId: s2)"});
    // The write for s9 was started first and the one for s2 after it; the store must end with the
    // later choice.
    EXPECT_EQ(adapter->values.value("selected_space_id"), "s2");
}

// Neither a rejected name nor a reply without a usable space may alter the list or the selection,
// and loading has to end in both cases.
TEST_F(SpacesProviderTest, AFailedOrBlankCreationSelectsNothing) {
    client.replyWith("space.list", spaceList({"s1"}));
    load();

    const auto invalid = runTask(provider->createSpace("", ""));
    EXPECT_FALSE(invalid.has_value());
    EXPECT_EQ(provider->errorText(), "Space name is required");

    // The reply has a type but no payload, so there is no space to read from it. Only the start of
    // the error text is checked, as the rest depends on how the reading fails.
    client.setHandler("space.create", [](const auto &) { return QJsonObject{{"type", "space.create.response"}}; });
    const auto blank = runTask(provider->createSpace("New", ""));
    EXPECT_FALSE(blank.has_value());
    EXPECT_TRUE(provider->errorText().startsWith("Failed to create space: "));
    EXPECT_EQ(idsOf(provider->spaces()), QStringList{"s1"});
    EXPECT_EQ(provider->selectedSpaceId(), "s1");
    EXPECT_FALSE(provider->isLoading());
}

// Clearing has to invalidate a load that is still under way. Otherwise its reply would bring s1
// and s2 back after the sign-out.
TEST_F(SpacesProviderTest, ClearForgetsTheUserAndDropsTheirLateLoad) {
    client.replyWith("space.list", spaceList({"s1", "s2"}));
    load();
    provider->selectSpace("s2");
    pumpEvents();

    client.holdReplies("space.list");
    Pending<void> late(provider->loadSpaces());
    // Discards the events of the earlier load and selection, leaving only what clear() announces:
    // one event with a null space.
    events.clear();
    runTask(provider->clear());
    pumpEvents();
    EXPECT_TRUE(provider->spaces().isEmpty());
    EXPECT_FALSE(provider->hasSelectedSpace());
    EXPECT_FALSE(storage.values.contains("selected_space_id"));
    EXPECT_EQ(eventsNamed("CurrentSpaceChangedEvent"), QStringList{"CurrentSpaceChangedEvent(spaceId: null)"});

    // The previous user's reply arrives after the sign-out: it changes nothing.
    client.release("space.list");
    pumpEvents();
    EXPECT_TRUE(late.done());
    EXPECT_TRUE(provider->spaces().isEmpty());

    // The abandoned load must not block the next user's, and the first space of the new list
    // becomes current.
    client.replyWith("space.list", spaceList({"n1", "n2"}));
    load();
    EXPECT_EQ(provider->selectedSpaceId(), "n1");
}

TEST_F(SpacesProviderTest, ASignOutDropsListsStillQueuedForThePreviousUser) {
    // The catch-up loaded the list of the user who is signing out; its event is still queued.
    bus.emit(SpacesLoadedEvent({Space::fromJson(spaceJson("old"))}));
    // Started without pumping first, so the old list's event is still undelivered when clear()
    // begins. clear() has to keep that event from refilling the list.
    Pending<void> cleared(provider->clear());
    pumpEvents();
    EXPECT_TRUE(cleared.done());
    EXPECT_TRUE(provider->spaces().isEmpty());
    EXPECT_FALSE(provider->hasSelectedSpace());
    EXPECT_FALSE(storage.values.contains("selected_space_id"));

    // Lists loaded after the sign-out are heard as before.
    bus.emit(SpacesLoadedEvent({Space::fromJson(spaceJson("n1"))}));
    pumpEvents();
    EXPECT_EQ(provider->selectedSpaceId(), "n1");
    EXPECT_EQ(storedId(), "n1");
}

// What the start-up gate and the frame read of the list is told when it matters to them (the list
// turns empty or not, the current space, the status), never once per space a burst adds.
TEST_F(SpacesProviderTest, TheScreensListSourceIsNotToldOfEachAddedSpace) {
    SpacesProviderListSource source(*provider);
    int told = 0;
    QObject::connect(&source, &SpaceListSource::changed, [&told] { ++told; });

    // Three creation frames arrive before the loop is pumped. Only the first changes the list from
    // empty to not empty, so the source reports once although its count reaches three.
    for (int i = 1; i <= 3; ++i)
        client.pushEvent({{"type", "space.created"}, {"payload", spaceJson(QStringLiteral("s%1").arg(i))}});
    pumpEvents();
    EXPECT_EQ(told, 1);  // no longer empty
    EXPECT_EQ(source.spaceCount(), 3);
    EXPECT_EQ(source.spaceIds(), QStringList({"s1", "s2", "s3"}));

    EXPECT_TRUE(provider->selectSpace("s2"));
    EXPECT_EQ(told, 2);
    runTask(provider->clear());
    EXPECT_EQ(source.spaceCount(), 0);
    // Only a lower bound, because clearing changes both the emptiness of the list and the current
    // space, and each may be reported.
    EXPECT_GE(told, 3);
}
