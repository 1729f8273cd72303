// The live voice state of the voice channels: the voice state snapshots, the call engine's presence
// and room notices, and what a reload of the lists keeps of them.
#include "conversations_fixture.h"

#include "domain/events/voice_channel_events.h"

#include "log_capture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QJsonObject voiceJson(const QString &id, const QString &space = "s1", const QJsonObject &runtime = {}) {
    QJsonObject extra{{"space_id", space}};
    if (!runtime.isEmpty()) extra.insert("voice_runtime", runtime);
    return conversationJson(id, "voice", {}, extra);
}

VoiceRuntime runningRoom(const QString &room, qint64 participants) {
    VoiceRuntime runtime;
    runtime.active = true;
    runtime.roomId = room;
    runtime.participantsCount = participants;
    runtime.preview = {VoiceRuntimePreview{"u2", "bob", {}, {}, {}}};
    return runtime;
}

// Three voice channels of the current space (v2 already running) and one the list carries for
// another space (running too).
struct VoiceLists : ::testing::Test, ConversationsFixture {
    QDateTime serviceNow;

    VoiceLists() {
        serveLists({conversationJson("c1"), voiceJson("v1"),
                    voiceJson("v2", "s1", {{"active", true}, {"room_id", "r2"}, {"participants_count", 2}}),
                    voiceJson("v3", "s2", {{"active", true}, {"room_id", "r3"}, {"participants_count", 1}})});
        load();
        serviceNow = clock.now().toUTC();
    }

    const Conversation &voice(const QString &id) const {
        for (const Conversation &c : provider.voiceChannels())
            if (c.id == id) return c;
        throw std::out_of_range(("no voice channel " + id).toStdString());
    }
    VoiceRuntime runtime(const QString &id) const { return voice(id).voiceRuntime.value_or(VoiceRuntime{}); }

    // A snapshot of space s1 taken at `at` (the service's clock) with these rooms running.
    void snapshot(const QDateTime &at, const QList<std::pair<QString, VoiceRuntime>> &rooms, const QString &space = "s1") {
        VoiceSyncSnapshot snap;
        snap.timestamp = at;
        for (const auto &[conversation, runtime] : rooms) {
            VoiceRuntime stamped = runtime;
            stamped.syncedAt = at;
            snap.activeRooms.append({conversation, runtime.roomId.value_or(QString()), false, stamped});
            snap.allActiveConversationIds.insert(conversation);
        }
        bus.emit(VoiceSyncedEvent(space, snap));
        pumpEvents();
    }
    void presence(const QString &id, const QString &room, qint64 participants, qint64 screens = 0) {
        bus.emit(VoicePresenceUpdatedEvent({id, room, participants, 1, screens, {}, QStringLiteral("conference")}));
        pumpEvents();
    }
};

} // namespace

// A snapshot gives each listed channel its room's runtime and makes every other running channel of
// its space idle, both stamped with the snapshot's time; channels of other spaces and rooms of
// channels not loaded are left, and the log counts each.
TEST_F(VoiceLists, ASnapshotUpsertsListedRoomsAndIdlesTheRestOfItsSpace) {
    LogCapture log;
    QSignalSpy rows(provider.voiceChannelsModel(), &QAbstractItemModel::dataChanged);
    snapshot(serviceNow, {{"v1", runningRoom("r1", 3)}, {"v9", runningRoom("r9", 1)}});

    EXPECT_TRUE(runtime("v1").active);
    EXPECT_EQ(runtime("v1").participantsCount, 3);
    EXPECT_EQ(runtime("v1").syncedAt, serviceNow);
    EXPECT_FALSE(runtime("v2").active);
    EXPECT_EQ(runtime("v2").roomId, std::nullopt);
    EXPECT_EQ(runtime("v2").participantsCount, 0);
    EXPECT_EQ(runtime("v2").syncedAt, serviceNow);
    EXPECT_TRUE(runtime("v3").active) << "a channel of another space stays as it was";
    EXPECT_TRUE(log.contains("[VOICE_SYNC] apply: space=s1 activeRooms=2 ids=2 localChannels=3 ts="));
    EXPECT_TRUE(log.contains("[VOICE_SYNC] upsert miss: conv=v9 not in local _voiceChannels for space=s1"));
    EXPECT_TRUE(log.contains("[VOICE_SYNC] upsert ok: conv=v1 active=true participants=3"));
    EXPECT_TRUE(log.contains("[VOICE_SYNC] apply done: upserted=1 missed=1 stale=0 flipped=1 mutated=true"));
    ASSERT_EQ(rows.size(), 2) << "two rows change, the list is not rebuilt";
    EXPECT_TRUE(rows.at(0).at(2).value<QList<int>>().contains(ConversationListModel::ParticipantsCountRole));

    // Nothing to change: listeners are not told.
    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    snapshot(serviceNow.addSecs(1), {{"v1", runningRoom("r1", 3)}});
    EXPECT_EQ(lists.size(), 1) << "the new stamp is a change";
    snapshot(serviceNow.addSecs(2), {}, "s9");
    EXPECT_EQ(lists.size(), 1);
}

// An older snapshot never replaces the runtime of a newer one; stamps compare with stamps only.
TEST_F(VoiceLists, AnOlderSnapshotLeavesNewerRuntimesAndCountsThemStale) {
    snapshot(serviceNow, {{"v1", runningRoom("r1", 3)}, {"v2", runningRoom("r2", 4)}});
    LogCapture log;
    snapshot(serviceNow.addSecs(-5), {{"v1", runningRoom("r1", 1)}});
    EXPECT_EQ(runtime("v1").participantsCount, 3);
    EXPECT_TRUE(runtime("v2").active) << "not flipped idle by the older snapshot either";
    EXPECT_TRUE(log.contains("apply done: upserted=0 missed=0 stale=1 flipped=0 mutated=false"));
}

// The call engine's notices replace the runtime even when the service's clock runs ahead of this
// machine's: a notice arrives after the snapshot it follows, whatever the two clocks say.
TEST_F(VoiceLists, NoticesFollowASnapshotStampedAheadOfTheLocalClock) {
    const QDateTime ahead = clock.now().toUTC().addSecs(60);
    snapshot(ahead, {{"v1", runningRoom("r1", 3)}});

    presence("v1", "r1", 0, 0);
    EXPECT_FALSE(runtime("v1").active) << "a notice after a snapshot is newer than it";
    EXPECT_EQ(runtime("v1").roomId, "r1");
    EXPECT_EQ(runtime("v1").speakersCount, 1);
    EXPECT_EQ(runtime("v1").syncedAt, std::nullopt);

    snapshot(ahead, {{"v2", runningRoom("r2", 2)}});
    bus.emit(VoiceRoomEndedEvent("v2"));
    pumpEvents();
    EXPECT_FALSE(runtime("v2").active);
}

// Presence sets everything from the notice; a room start or end changes only the flag (and the room
// when one is given), keeping counts and preview.
TEST_F(VoiceLists, PresenceAndRoomNoticesChangeTheirChannel) {
    presence("v1", "r1", 2, 1);
    EXPECT_TRUE(runtime("v1").active);
    EXPECT_EQ(runtime("v1").participantsCount, 2);
    EXPECT_EQ(runtime("v1").screenSharesCount, 1);

    bus.emit(VoiceRoomEndedEvent("v1"));
    pumpEvents();
    EXPECT_FALSE(runtime("v1").active);
    EXPECT_EQ(runtime("v1").roomId, "r1");
    EXPECT_EQ(runtime("v1").participantsCount, 2);

    bus.emit(VoiceRoomActiveEvent("v1", "r7"));
    pumpEvents();
    EXPECT_TRUE(runtime("v1").active);
    EXPECT_EQ(runtime("v1").roomId, "r7");

    QSignalSpy lists(&provider, &ConversationsProvider::listsChanged);
    presence("v8", "r8", 1);
    bus.emit(VoiceRoomActiveEvent("c1", "r8"));
    pumpEvents();
    EXPECT_EQ(lists.size(), 0) << "only listed voice channels have a runtime";
    EXPECT_FALSE(provider.conversations().at(0).voiceRuntime.has_value());
}

// A reload keeps the runtime a snapshot gave over the loaded one; a channel whose runtime came from a
// notice (no stamp) takes the loaded one.
TEST_F(VoiceLists, AReloadKeepsSnapshotRuntimes) {
    snapshot(serviceNow, {{"v1", runningRoom("r1", 3)}, {"v2", runningRoom("r2", 2)}});
    presence("v2", "r2", 5);
    serveLists({conversationJson("c1"), voiceJson("v1"),
                voiceJson("v2", "s1", {{"active", true}, {"room_id", "r2"}, {"participants_count", 6}})});
    load("s1", true);
    EXPECT_TRUE(runtime("v1").active);
    EXPECT_EQ(runtime("v1").participantsCount, 3);
    EXPECT_EQ(runtime("v2").participantsCount, 6);
}
