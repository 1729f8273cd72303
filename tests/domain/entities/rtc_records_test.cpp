/*
 * Checks the records behind calls and voice channels: rooms with participants and producers, voice
 * runtimes, sync snapshots and media presets. Readers that need a fallback time take a clock, so a
 * missing timestamp can be compared exactly. VoiceSyncMapper stamps each room's runtime with the
 * snapshot time, and VoiceChannelStateMerger later uses such stamps to choose between a reloaded
 * runtime and the local one. Strictness differs by field: a room's participant limit or a preset
 * of the wrong JSON type throws, while unusable app_data or sync times fall back quietly.
 */
#include "domain/entities/media_config.h"
#include "domain/entities/rtc_producer.h"
#include "domain/entities/rtc_room.h"
#include "domain/entities/voice_channel_state_merger.h"
#include "domain/entities/voice_runtime.h"
#include "domain/entities/voice_sync_mapper.h"

#include "json_helpers.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;

TEST(RtcRoom, ReadsDefaultsTimestampsAndRoundTrips) {
    ManualClock clock;
    // With no started_at the room starts at the clock's current time, in local time. A missing end
    // stays empty, which keeps a running room apart from a finished one.
    const RtcRoom bare = RtcRoom::fromJson({}, &clock);
    EXPECT_EQ(bare.maxParticipants, 20);
    EXPECT_EQ(bare.startedAt, clock.now().toLocalTime());
    EXPECT_FALSE(bare.endedAt.has_value());

    // The two times come in different forms, a map of seconds and ISO text, and both must be
    // understood. Of the four producer entries two survive, p1 and p2.
    const RtcRoom room = RtcRoom::fromJson(jsonObject(R"({"room_id": "r1", "conversation_id": "c1", "created_by": "u1",
        "started_at": {"seconds": 1700000000}, "ended_at": "2026-01-15T13:00:00Z", "max_participants": 2,
        "current_participants": 1, "participants": [{"user_id": "u1", "username": "ann", "joined_at": "2026-01-15T12:30:00Z",
        "producers": [{"id": "p1"}, {"kind": "video"}, 5, {"producer_id": "p2", "kind": "video", "app_data": "{\"source\":\"screen\"}"}]}]})"),
                                           &clock);
    EXPECT_EQ(room.startedAt, QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime());
    ASSERT_TRUE(room.endedAt.has_value());
    EXPECT_EQ(room.endedAt->toUTC(), QDateTime(QDate(2026, 1, 15), QTime(13, 0), Qt::UTC));
    ASSERT_EQ(room.participants.size(), 1);
    const auto &producers = room.participants[0].producers;
    // A roster producer with only "id" is audio; one without any id is dropped; non-objects are skipped.
    ASSERT_EQ(producers.size(), 2);
    EXPECT_EQ(producers[0].id, "p1");
    EXPECT_EQ(producers[0].kind, "audio");
    // app_data arrived as a string holding JSON, and it must be parsed into an object before its
    // source can be looked up.
    EXPECT_EQ(producers[1].appData->value("source").toString(), "screen");

    // The second reading starts from the room's own JSON, so the form toJson chooses for
    // started_at must be one that fromJson accepts. Times are compared in UTC, since only the
    // instant has to survive.
    const RtcRoom again = RtcRoom::fromJson(room.toJson(), &clock);
    EXPECT_EQ(again.roomId, room.roomId);
    EXPECT_EQ(again.startedAt.toUTC(), room.startedAt.toUTC());
    EXPECT_EQ(again.participants[0].producers.size(), 2);
    EXPECT_TRUE(room.toJson().value("ended_at").isString());
    // A room that has not ended still writes the ended_at key, with null as its value.
    EXPECT_TRUE(bare.toJson().value("ended_at").isNull());
    // Numbers in quotes are not converted: "20" throws even though it equals the default limit.
    EXPECT_THROW(RtcRoom::fromJson(jsonObject(R"({"max_participants": "20"})")), json::JsonTypeError);
}

TEST(RtcParticipant, DisplayNamesAndJson) {
    struct Case {
        const char *json;
        const char *name;
    };
    // First and last name are joined by one space and empty parts are left out, so an empty first
    // name gives "Ли" with no leading space. Nothing is trimmed: a first name of one space plus
    // the joining space gives two spaces before "Ли". The username is used when neither name is
    // given.
    for (const Case &c : {Case{R"({"username": "ann", "first_name": "Анна"})", "Анна"},
                          Case{R"({"username": "ann"})", "ann"},
                          Case{R"({"username": "ann", "first_name": "", "last_name": "Ли"})", "Ли"},
                          Case{R"({"username": "ann", "first_name": " ", "last_name": "Ли"})", "  Ли"}})
        EXPECT_EQ(RtcParticipant::fromJson(jsonObject(c.json)).displayName(), QString::fromUtf8(c.name)) << c.json;

    // Absent names are left out of the JSON instead of being written as null. The number 7 as
    // joined_at does not make the reading fail.
    const QJsonObject written = RtcParticipant::fromJson(jsonObject(R"({"user_id": "g_1", "username": "guest", "is_guest": true,
        "joined_at": 7, "producers": [{"producer_id": "p", "kind": "video", "paused": true}]})")).toJson();
    EXPECT_FALSE(written.contains("first_name"));
    EXPECT_FALSE(written.contains("last_name"));
    EXPECT_TRUE(written.value("is_guest").toBool());
    // Inside a participant a producer is written in short form: producer_id becomes id, and paused
    // is not carried over. Reading such JSON back therefore cannot restore the paused state.
    EXPECT_EQ(written.value("producers").toArray().first().toObject(), jsonObject(R"({"id": "p", "kind": "video"})"));
}

TEST(RtcProducer, KindAppDataScreenAndRotation) {
    // A producer read on its own defaults to video, while one in a room's roster defaults to
    // audio. Sharing one default between the two readers would break one of them.
    const RtcProducer bare = RtcProducer::fromJson(jsonObject(R"({"producer_id": "p1", "user_id": "u1"})"));
    EXPECT_EQ(bare.kind, "video");
    EXPECT_FALSE(bare.appData.has_value());
    EXPECT_TRUE(bare.toJson().value("app_data").isNull());

    EXPECT_TRUE(RtcProducer::fromJson(jsonObject(R"({"app_data": "{\"source\": \"screen\"}"})")).isScreenShare());
    // A string is used only when it parses to a JSON object. Empty text, an array in text and a
    // bare number all leave appData absent, without an exception.
    EXPECT_FALSE(RtcProducer::fromJson(jsonObject(R"({"app_data": ""})")).appData.has_value());
    EXPECT_FALSE(RtcProducer::fromJson(jsonObject(R"({"app_data": "[1]"})")).appData.has_value());
    EXPECT_FALSE(RtcProducer::fromJson(jsonObject(R"({"app_data": 5})")).appData.has_value());

    // A peer's rotation is accepted only as one of the four right angles.
    struct Case {
        const char *rotation;
        int expected;
    };
    for (const Case &c : {Case{"90", 90}, Case{"270", 270}, Case{"0", 0}, Case{"45", 0}, Case{"-90", 0}, Case{"360", 0},
                          Case{"90.5", 0}, Case{"\"90\"", 0}, Case{"1e9", 0}}) {
        // The rotation is pasted in as raw JSON, so the same table covers numbers such as 90.5 and
        // the quoted "90", which must be refused although its digits are right.
        const QString text = QStringLiteral(R"({"app_data": {"source": "camera", "rotation": %1}})").arg(c.rotation);
        const RtcProducer p = RtcProducer::fromJson(jsonObject(text.toUtf8().constData()));
        EXPECT_EQ(p.rotation(), c.expected) << c.rotation;
        // A refused angle is removed from appData, not merely read as 0. Since rotation() gives 0
        // for both a real 0 and a refused 45, the presence of the key is what tells them apart.
        EXPECT_EQ(p.appData->contains("rotation"), c.expected != 0 || QString(c.rotation) == "0") << c.rotation;
    }

    const RtcProducer camera = RtcProducer::fromJson(jsonObject(R"({"app_data": {"source": "camera", "rotation": 0}})"));
    // An update is merged key by key: source stays, rotation goes from 0 to 90 and the unknown key
    // extra is added.
    const RtcProducer turned = camera.withMetadata(jsonObject(R"({"rotation": 90, "extra": true})"));
    EXPECT_EQ(turned.appData->value("source").toString(), "camera");
    EXPECT_EQ(turned.rotation(), 90);
    EXPECT_TRUE(turned.appData->value("extra").toBool());
    // An unacceptable rotation in an update keeps the one there was.
    EXPECT_EQ(turned.withMetadata(jsonObject(R"({"rotation": 33})")).rotation(), 90);
}

TEST(VoiceRuntime, JsonAndCopy) {
    const VoiceRuntime bare = VoiceRuntime::fromJson({});
    EXPECT_EQ(bare.profile, "conference");
    EXPECT_FALSE(bare.toJson().contains("room_id"));
    const VoiceRuntime full = VoiceRuntime::fromJson(jsonObject(R"({"active": true, "room_id": "r", "participants_count": 3,
        "speakers_count": 1, "screen_shares_count": 1, "preview": [{"user_id": "u", "username": "n"}], "profile": "stage"})"));
    // An empty first argument keeps active, and {} as the second keeps the room id. Only the sync
    // time is new.
    const VoiceRuntime synced = full.copyWith(std::nullopt, {}, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(synced.syncedAt.has_value());
    // The sync time never goes into JSON, so reading the JSON back gives a runtime without one.
    EXPECT_EQ(VoiceRuntime::fromJson(synced.toJson()), full);
    // Passing std::nullopt explicitly as the room id clears it, unlike the {} above. Swapping one
    // for the other would silently drop or keep the room.
    EXPECT_FALSE(full.copyWith(false, std::nullopt).roomId.has_value());
    EXPECT_EQ(full.copyWith(false).participantsCount, 3);
}

TEST(VoiceSyncMapper, TimestampsAndRooms) {
    ManualClock clock;
    // The zone offset is applied, so 10:00 at +02:00 becomes 08:00 UTC. The repeated c1 in the id
    // list counts once, leaving two ids.
    const VoiceSyncSnapshot snapshot = VoiceSyncMapper::fromJson(jsonObject(R"({"active_rooms": [
        {"conversation_id": "c1", "room_id": "r1", "is_current_user_participant": true, "created_by": "x",
         "voice_runtime": {"active": true, "participants_count": 2}},
        {"conversation_id": "c2"}], "all_active_conversation_ids": ["c1", "c2", "c1"],
        "sync_timestamp": "2026-01-15T10:00:00+02:00"})"),
                                                                 &clock);
    const QDateTime at(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC);
    EXPECT_EQ(snapshot.timestamp, at);
    EXPECT_EQ(snapshot.allActiveConversationIds.size(), 2);
    ASSERT_EQ(snapshot.activeRooms.size(), 2);
    EXPECT_TRUE(snapshot.activeRooms[0].isCurrentUserParticipant);
    EXPECT_EQ(snapshot.activeRooms[0].runtime.syncedAt, at);
    // A room sent without voice_runtime still gets one: inactive, with the default profile, and
    // stamped with the snapshot time like the others.
    EXPECT_FALSE(snapshot.activeRooms[1].runtime.active);
    EXPECT_EQ(snapshot.activeRooms[1].runtime.profile, "conference");
    EXPECT_EQ(snapshot.activeRooms[1].runtime.syncedAt, at);

    // A sync time that is missing, empty, unreadable or a number is replaced by the clock's time.
    // Even the wrong JSON type does not throw here.
    for (const char *text : {R"({})", R"({"sync_timestamp": ""})", R"({"sync_timestamp": "yesterday"})", R"({"sync_timestamp": 5})"})
        EXPECT_EQ(VoiceSyncMapper::fromJson(jsonObject(text), &clock).timestamp, clock.now().toUTC()) << text;
}

TEST(VoiceChannelStateMerger, KeepsTheNewerSyncedRuntime) {
    auto channel = [](const char *id, std::optional<int> syncedMinute, qint64 count) {
        Conversation c;
        c.id = id;
        VoiceRuntime r;
        r.participantsCount = count;
        if (syncedMinute) r.syncedAt = QDateTime(QDate(2026, 1, 1), QTime(12, *syncedMinute), Qt::UTC);
        c.voiceRuntime = r;
        return c;
    };
    // The pairs cover the possible choices. For a, the fresh runtime has no sync time and the
    // current one has 12:10; for b, 12:30 meets 12:20; for c, neither side was synced. The
    // differing participant counts show which side won.
    const QList<Conversation> fresh{channel("a", std::nullopt, 0), channel("b", 30, 5), channel("c", std::nullopt, 1)};
    // With no current channels there is nothing to merge, and the fresh runtime passes through
    // unchanged.
    EXPECT_EQ(VoiceChannelStateMerger::mergeRuntimeFromLocal(fresh, {}).at(0).voiceRuntime->participantsCount, 0);
    const QList<Conversation> current{channel("a", 10, 7), channel("b", 20, 9), channel("c", std::nullopt, 4)};
    const QList<Conversation> merged = VoiceChannelStateMerger::mergeRuntimeFromLocal(fresh, current);
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].voiceRuntime->participantsCount, 7);  // synced runtime kept over the reload
    EXPECT_EQ(merged[1].voiceRuntime->participantsCount, 5);  // the fresh one was synced later
    EXPECT_EQ(merged[2].voiceRuntime->participantsCount, 1);  // nothing synced to keep
}

TEST(MediaConfig, DefaultsPresetsAndLevels) {
    EXPECT_EQ(MediaConfig::fromJson({}), MediaConfig::defaults());
    // An empty list counts as not given and brings back the default video presets. A list with
    // even one entry replaces the defaults entirely, so audio ends up with a single preset.
    const MediaConfig mixed = MediaConfig::fromJson(jsonObject(R"({"video": [], "audio": [{"quality": "high", "max_bitrate": 48000}]})"));
    EXPECT_EQ(mixed.video, MediaConfig::defaults().video);
    ASSERT_EQ(mixed.audio.size(), 1);
    EXPECT_EQ(mixed.audio[0], (AudioQualityPreset{MediaQualityLevel::high, 48000, false}));

    const MediaConfig lowOnly = MediaConfig::fromJson(jsonObject(R"({"video": [{"quality": "low"}]})"));
    // A preset may name only its quality; width, height and bitrate are then filled in, here with
    // 640, 360 and 500000.
    EXPECT_EQ(lowOnly.video[0], (VideoQualityPreset{MediaQualityLevel::low, 640, 360, 500000}));
    // Asking for a level that is not in the list returns a preset that is, so the caller gets low
    // here instead of a failure.
    EXPECT_EQ(lowOnly.videoPreset(MediaQualityLevel::high).level, MediaQualityLevel::low);

    // Names match in lower case only: "HIGH" is treated like an unknown word and gives medium.
    for (const char *name : {"medium", "HIGH", "", "x"}) EXPECT_EQ(mediaQualityLevelFromName(name), MediaQualityLevel::medium);
    // Media numbers must be whole. A width of 640.5 throws rather than being cut to 640, and one
    // non-object entry fails the whole configuration.
    for (const char *text : {R"({"video": [{"width": "640"}]})", R"({"video": [{"width": 640.5}]})", R"({"video": [1]})",
                             R"({"audio": {}})"})
        EXPECT_THROW(MediaConfig::fromJson(jsonObject(text)), json::JsonTypeError) << text;
}
