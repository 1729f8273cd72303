// The in-call soundboard holder: loads of the call's catalog, plays raced against the answer limit,
// the waits the service imposes, bursts, realtime frames, and the volume settings.
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/soundboard_repository_impl.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"
#include "presentation/providers/soundboard/soundboard_audio_settings.h"
#include "presentation/providers/soundboard/soundboard_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"
#include "soundboard_holder_fakes.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Three sounds, which the row counts below rely on. "c1" carries no status and is treated as
// ready, "c2" is pending and has no address, and only "horn" has a duration, so its bursts end
// after 700 ms.
const char *const kSoundboardCatalogJson = R"({
    "bundled": [{"id": "horn", "name": "Гудок", "emoji": "📯", "duration_ms": 700, "audio_url": "http://x/horn.wav"}],
    "custom": [{"id": "c1", "name": "Кот", "emoji": "🐱", "sound_type": "custom", "audio_url": "http://x/c1"},
               {"id": "c2", "name": "Долгий", "sound_type": "custom", "status": "pending"}]})";

// The parts are a base class, so they are complete before `holder` is built from them and are
// destroyed after it. `me` is read through a lambda at each call, not captured as a value.
struct SoundboardHolderTest : ::testing::Test, SoundboardHolderParts {
    SoundboardProvider holder{SoundboardProvider::Dependencies{audio, settings, guard, load, playUseCase, stopUseCase, bus,
                                                               clock, [this] { return me; }}};

    // Scripted before any test body runs, so a plain attach() finds a catalog. Tests that need
    // another answer replace this one.
    SoundboardHolderTest() { client.replyWith("voice.soundboard.list", jsonObject(kSoundboardCatalogJson)); }

    // Attaches with the right to play, then pumps events so the load started by attaching has
    // finished when this returns.
    void attach(const char *room = "r1", std::optional<QString> space = QStringLiteral("s1")) {
        holder.attachCall(true, QString::fromUtf8(room), space);
        pumpEvents();
    }
    int requestsOf(const QString &type) const {
        int n = 0;
        for (const auto &r : client.requests()) n += r.type == type;
        return n;
    }
    // The id must be in the catalog, because the result of find() is dereferenced unchecked. Check
    // a removed sound with find() instead.
    QString reasonFor(const char *id) const { return holder.disabledReason(*holder.catalog().find(QString::fromUtf8(id))); }
    // Names come in the holder's own order, oldest burst first, so tests can compare whole lists.
    QStringList burstNamesOf(const QString &user) const {
        QStringList names;
        for (const QVariant &b : holder.burstsFor(user)) names << b.toMap().value("name").toString();
        return names;
    }
};

} // namespace

// Walks one call through its life: first attach, the same attach again, loss of the right to play,
// and detach. The signal count shows which of these steps the holder treats as a change.
TEST_F(SoundboardHolderTest, AttachLoadsTheCatalogAndTellsWhyEachSoundCannotPlay) {
    attach();
    EXPECT_EQ(holder.status(), SoundboardProvider::Status::ready);
    EXPECT_EQ(holder.soundsModel()->rowCount(), 3);
    EXPECT_EQ(client.requests().last().payload, jsonObject(R"({"space_id": "s1", "room_id": "r1"})"));
    EXPECT_EQ(audio.prefetched, (QStringList{"horn", "c1"})) << "only ready sounds are fetched ahead";
    EXPECT_EQ(reasonFor("horn"), "");
    EXPECT_EQ(reasonFor("c2"), "Звук обрабатывается");
    // Set after the load and without a new one: the reason is worked out when asked, so a sound
    // that was already prefetched can still become unplayable.
    audio.unresolvable << "c1";
    EXPECT_EQ(reasonFor("c1"), "Не настроен адрес звуков");

    QSignalSpy changed(&holder, &SoundboardProvider::changed);
    holder.attachCall(true, "r1", QStringLiteral("s1"));
    pumpEvents();
    EXPECT_EQ(changed.count(), 0) << "the same call again changes nothing";
    // No events are pumped before the count is checked, so the change has to be announced within
    // the call itself.
    holder.attachCall(false, "r1", QStringLiteral("s1"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(requestsOf("voice.soundboard.list"), 1) << "a change of the right alone does not reload";
    EXPECT_EQ(reasonFor("horn"), "Нет прав играть звуки");

    holder.detachCall();
    holder.detachCall();
    EXPECT_EQ(changed.count(), 2) << "a second detach has nothing to say";
    EXPECT_EQ(holder.status(), SoundboardProvider::Status::idle);
    EXPECT_EQ(holder.soundsModel()->rowCount(), 0);
}

// Overlapping loads are ranked by when they were asked for, not by when they finish. Without that,
// a slow old answer would overwrite a newer catalog.
TEST_F(SoundboardHolderTest, TwoLoadsOfOneRoomApplyInTheOrderAsked) {
    attach();
    // Held only after attach() has completed its own load, so exactly the two loads below are
    // waiting.
    client.holdReplies("voice.soundboard.list");
    holder.loadCatalog();
    holder.loadCatalog();
    pumpEvents();
    // Answers are made as they are let through: the later load finishes first with the fresh
    // catalog, the earlier one after it with a stale one.
    int answered = 0;
    // The counter follows the order of release, not of request: the first answer let through is
    // "fresh", the next one "stale".
    client.setHandler("voice.soundboard.list", [&answered](const auto &) {
        const char *id = ++answered == 1 ? "fresh" : "stale";
        return QJsonObject{{"payload", QJsonObject{{"bundled", QJsonArray{QJsonObject{{"id", id}}}}}}};
    });
    client.releaseNewest("voice.soundboard.list");
    pumpEvents();
    ASSERT_TRUE(holder.catalog().find("fresh"));
    client.releaseOldest("voice.soundboard.list");
    pumpEvents();
    EXPECT_TRUE(holder.catalog().find("fresh")) << "the earlier load, finishing last, must not win";
    EXPECT_FALSE(holder.catalog().find("stale"));
    EXPECT_EQ(holder.status(), SoundboardProvider::Status::ready);
}

// A failed load drops the sounds, except when the room context is unavailable and a catalog is
// already there: then the three tiles and the ready status stay. In every row the user still gets
// a message, even where the status remains ready.
TEST_F(SoundboardHolderTest, LoadFailures) {
    struct Case {
        const char *name;
        bool catalogFirst;
        const char *reply;
        SoundboardProvider::Status status;
        int soundsLeft;
    };
    const Case cases[] = {
        {"room context keeps a catalog", true, R"({"code": "ROOM_CONTEXT_UNAVAILABLE"})", SoundboardProvider::Status::ready, 3},
        {"room context without catalog", false, R"({"code": "ROOM_CONTEXT_UNAVAILABLE"})", SoundboardProvider::Status::error, 0},
        {"switched off", true, R"({"code": "SOUNDBOARD_DISABLED"})", SoundboardProvider::Status::unavailable, 0},
        {"other code", true, R"({"code": "SOUNDBOARD_FORBIDDEN"})", SoundboardProvider::Status::error, 0},
    };
    for (const Case &c : cases) {
        // All rows share one holder, and attaching to the call it already has would load nothing.
        // Detaching makes each row start from idle; in the first row it has no effect.
        holder.detachCall();
        // With `catalogFirst` the attach succeeds and the reload below meets the failure.
        // Otherwise the attach itself meets it, with no catalog to fall back on.
        client.replyWith("voice.soundboard.list", c.catalogFirst ? jsonObject(kSoundboardCatalogJson) : jsonObject(c.reply));
        attach();
        client.replyWith("voice.soundboard.list", jsonObject(c.reply));
        if (c.catalogFirst) {
            holder.loadCatalog();
            pumpEvents();
        }
        EXPECT_EQ(holder.status(), c.status) << c.name;
        EXPECT_EQ(holder.soundsModel()->rowCount(), c.soundsLeft) << c.name;
        EXPECT_FALSE(holder.errorMessage().value_or("").isEmpty()) << c.name;
    }
}

// A play does two things at once: it sounds locally and asks the service, whose answer then
// updates the catalog entry.
TEST_F(SoundboardHolderTest, PlayRunsLocallyAndAtTheServiceAndKeepsTheAnsweredSound) {
    attach();
    // The answer renames the sound, which separates the two sources: the catalog takes "Гудок 2",
    // while the burst keeps "Гудок" from the entry it was started with.
    client.replyWith("voice.soundboard.play",
                     jsonObject(R"({"sound": {"id": "horn", "name": "Гудок 2", "audio_url": "http://x/horn.wav"}})"));
    holder.play("horn");
    pumpEvents();
    EXPECT_EQ(audio.played, QStringList{"horn"});
    EXPECT_EQ(client.requests().last().payload, jsonObject(R"({"space_id": "s1", "room_id": "r1", "sound_id": "horn"})"));
    EXPECT_EQ(holder.catalog().find("horn")->name, "Гудок 2");
    EXPECT_EQ(burstNamesOf("u-me"), QStringList{"Гудок"});
    EXPECT_TRUE(holder.isPlaying());
    // The catalog's duration for "horn"; the burst is already over at exactly 700 ms.
    clock.advance(700ms);
    EXPECT_FALSE(holder.isPlaying()) << "a burst lasts as long as its sound";
}

// An empty answer is still a successful play. Merging it blindly would add a fourth tile with an
// empty id.
TEST_F(SoundboardHolderTest, AnAnswerWithoutSoundAddsNoEmptyTile) {
    attach();
    client.replyWith("voice.soundboard.play", QJsonObject{});
    holder.play("horn");
    pumpEvents();
    EXPECT_EQ(holder.soundsModel()->rowCount(), 3);
    EXPECT_FALSE(holder.catalog().find(""));
}

// Local playback and the service disagree here: the file is gone, yet the service still answers
// with the sound. The removal has to win, or the deleted tile would come back.
TEST_F(SoundboardHolderTest, ASoundGoneWith404IsNotPutBackByTheAnswer) {
    attach();
    // Fails a single play, so a retry would succeed and leave a second "c1" in `played`.
    audio.failNext = SoundboardAudioException::downloadRefused(404);
    client.replyWith("voice.soundboard.play", jsonObject(R"({"sound": {"id": "c1", "sound_type": "custom", "name": "Кот"}})"));
    holder.play("c1");
    pumpEvents();
    EXPECT_FALSE(holder.catalog().find("c1"));
    EXPECT_EQ(holder.errorMessage(), "Звук удалён");
    EXPECT_EQ(audio.played, QStringList{"c1"}) << "a gone file is not asked for again";
}

// The service has 5000 ms to answer. Until then further plays are blocked for the whole board;
// afterwards the board is free again and the answer, whenever it comes, is ignored.
TEST_F(SoundboardHolderTest, ALateAnswerIsDroppedAfterTheLimit) {
    attach();
    client.holdReplies("voice.soundboard.play");
    holder.play("horn");
    pumpEvents();
    EXPECT_EQ(reasonFor("c1"), "Звук отправляется");
    // Ignored rather than queued: no second request goes out here.
    holder.play("c1");
    pumpEvents();
    EXPECT_EQ(requestsOf("voice.soundboard.play"), 1) << "a second play waits for the first one's race";
    clock.advance(5000ms);
    pumpEvents();
    EXPECT_EQ(holder.errorMessage(), "Звук отправлен, ответ сервера задерживается");
    EXPECT_EQ(reasonFor("c1"), "");
    // The answer is made when it is let through, so it can be scripted this late. Its id is new to
    // the catalog, so applying it by mistake would show.
    client.replyWith("voice.soundboard.play", jsonObject(R"({"sound": {"id": "late"}})"));
    client.release("voice.soundboard.play");
    pumpEvents();
    EXPECT_FALSE(holder.catalog().find("late"));
}

// The wait is shown in whole seconds, rounded up: 3200 ms reads as 4, and after 1000 ms the
// remaining 2200 ms reads as 3.
TEST_F(SoundboardHolderTest, CooldownCountsDownAndStopsItsTimer) {
    attach();
    client.replyWith("voice.soundboard.play", jsonObject(R"({"code": "SOUNDBOARD_COOLDOWN", "retry_after_ms": 3200})"));
    holder.play("horn");
    pumpEvents();
    EXPECT_EQ(reasonFor("horn"), "Подождите 4с");
    EXPECT_EQ(holder.errorMessage(), "Подожди немного.");
    // Created after the play, so the signals of the play itself are not counted.
    QSignalSpy changed(&holder, &SoundboardProvider::changed);
    // Gives five signals: countdown ticks at 250, 500, 750 and 1000 ms, plus the end of the 700 ms
    // burst of "horn".
    clock.advance(1000ms);
    EXPECT_EQ(reasonFor("horn"), "Подождите 3с");
    EXPECT_EQ(changed.count(), 5) << "a refresh every 250 ms while the wait runs, and the burst that ended";
    // Brings the total to 3500 ms, past the 3200 ms wait, so the timer should have stopped by
    // itself.
    clock.advance(2500ms);
    EXPECT_EQ(reasonFor("horn"), "");
    const int settled = changed.count();
    clock.advance(2000ms);
    EXPECT_EQ(changed.count(), settled) << "the countdown stops once no wait is left";
}

// Each code has its own effect: not found removes just that sound, while forbidden takes away the
// right to play for the whole board.
TEST_F(SoundboardHolderTest, PlayFailuresChangeWhatTheCodeNames) {
    attach();
    client.replyWith("voice.soundboard.play", jsonObject(R"({"code": "SOUNDBOARD_NOT_FOUND"})"));
    holder.play("c1");
    pumpEvents();
    EXPECT_FALSE(holder.catalog().find("c1"));
    client.replyWith("voice.soundboard.play", jsonObject(R"({"code": "SOUNDBOARD_FORBIDDEN"})"));
    holder.play("horn");
    pumpEvents();
    EXPECT_FALSE(holder.canPlay());
    // The clock has not moved since either play, so no burst could have run out by itself.
    EXPECT_TRUE(holder.isPlaying()) << "a failed play keeps its burst";
}

// A third burst of the same user pushes out the oldest, so "one" is gone while "two" and "three"
// remain.
TEST_F(SoundboardHolderTest, BurstsKeepTheLatestTwoPerUser) {
    attach();
    struct Frame {
        const char *user;
        const char *name;
    };
    for (const Frame &f : {Frame{"u-ann", "one"}, Frame{"u-ann", "two"}, Frame{"u-ann", "three"}}) {
        SoundboardPlayReceivedEvent::Fields fields;
        fields.roomId = "r1";
        fields.soundId = "horn";
        fields.name = f.name;
        fields.triggeredByUserId = f.user;
        bus.emit(SoundboardPlayReceivedEvent(fields));
    }
    // Frames emitted on the bus reach the holder through the event loop, so nothing can be checked
    // before this.
    pumpEvents();
    EXPECT_EQ(burstNamesOf("u-ann"), (QStringList{"two", "three"}));
    clock.advance(1400ms);
    EXPECT_TRUE(burstNamesOf("u-ann").isEmpty()) << "without a duration a burst lasts 1400 ms";
}

// Only frames of the attached room sent by someone else are played. An own frame is an echo of a
// play that already sounded locally, and playing it would double the sound.
TEST_F(SoundboardHolderTest, PlayFramesOfOthersPlayHereAndOwnOrForeignOnesDoNot) {
    attach();
    const auto frame = [](const char *room, const char *user, const char *sound) {
        SoundboardPlayReceivedEvent::Fields f;
        f.roomId = room;
        f.triggeredByUserId = user;
        f.soundId = sound;
        return SoundboardPlayReceivedEvent(f);
    };
    bus.emit(frame("r1", "u-me", "horn"));
    bus.emit(frame("r2", "u-ann", "horn"));
    pumpEvents();
    EXPECT_TRUE(audio.played.isEmpty());
    // A sound missing from the catalog is still played. With neither a name nor an entry to look
    // up, its burst shows the id as name and a note as emoji.
    bus.emit(frame("r1", "u-ann", "unknown"));
    bus.emit(frame("r1", "u-bob", "horn"));
    pumpEvents();
    EXPECT_EQ(audio.played, (QStringList{"unknown", "horn"}));
    // value(0) yields an empty map when there is no burst, so a missing one fails the checks below
    // instead of crashing.
    const QVariantMap unknown = holder.burstsFor("u-ann").value(0).toMap();
    EXPECT_EQ(unknown.value("name"), "unknown");
    EXPECT_EQ(unknown.value("emoji"), "♪");
    EXPECT_EQ(burstNamesOf("u-bob"), QStringList{"Гудок"}) << "a frame without name takes the catalog's";
}

// An update is merged into the known sound: the frame for "c2" has no name, so "Долгий" stays
// while status and address change. The frame of the other space is dropped and "c1" is deleted,
// leaving two of three tiles.
TEST_F(SoundboardHolderTest, CatalogFramesOfTheSpaceChangeTheTiles) {
    attach();
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::updated, "s1",
                                           jsonObject(R"({"id": "c2", "status": "ready", "audio_url": "http://x/c2"})")));
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::added, "s-other", jsonObject(R"({"id": "x"})")));
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::deleted, "s1", std::nullopt, QStringLiteral("c1")));
    pumpEvents();
    EXPECT_EQ(reasonFor("c2"), "");
    EXPECT_EQ(holder.catalog().find("c2")->name, "Долгий");
    EXPECT_FALSE(holder.catalog().find("x"));
    EXPECT_FALSE(holder.catalog().find("c1"));
    EXPECT_EQ(holder.soundsModel()->rowCount(), 2);
}

// A busy frame blocks the sounds without any play from this side. A reconnection reloads the
// catalog, since frames may have been missed meanwhile, but only while a call is attached.
TEST_F(SoundboardHolderTest, BusyFrameAndReconnection) {
    attach();
    bus.emit(SoundboardRoomBusyEvent("r1", 1500ms));
    pumpEvents();
    EXPECT_EQ(reasonFor("horn"), "Слишком много звуков");
    EXPECT_EQ(holder.errorMessage(), "Слишком много звуков в звонке");
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    // One request from attaching and one from the reconnection.
    EXPECT_EQ(requestsOf("voice.soundboard.list"), 2);
    holder.detachCall();
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    EXPECT_EQ(requestsOf("voice.soundboard.list"), 2) << "detached, a reconnection loads nothing";
}

// Stops twice, first without a call and then within one. The final count of one local stop shows
// that the first did not even reach the audio.
TEST_F(SoundboardHolderTest, StopSilencesAndTellsTheRoom) {
    holder.stop();
    pumpEvents();
    EXPECT_EQ(requestsOf("voice.soundboard.stop"), 0) << "no room, nothing to stop";
    attach();
    holder.stop();
    pumpEvents();
    EXPECT_EQ(requestsOf("voice.soundboard.stop"), 1);
    EXPECT_EQ(audio.stopAllCount, 1);
}

// Values that cannot be read fall back one by one: the bad volume text leaves 0.8, and the mute
// flag beside it is still taken.
TEST(SoundboardSettings, VolumeAndMuteAreStoredAsText) {
    MemoryStorageRepository storage;
    storage.values.insert("soundboard.audio.volume", "loud");
    storage.values.insert("soundboard.audio.muted", "true");
    SoundboardAudioSettings settings(storage);
    runTask(settings.load());
    EXPECT_DOUBLE_EQ(settings.volume(), 0.8) << "a stored text that is no number leaves the default";
    EXPECT_TRUE(settings.muted());
    const int writes = storage.writeCount;
    // Differs from 0.8 by less than the three decimals kept in storage, so there is nothing new to
    // write.
    settings.setVolume(0.8004);
    EXPECT_EQ(storage.writeCount, writes);
    // Above the range, so it is limited to 1 before being stored.
    settings.setVolume(2);
    pumpEvents();
    EXPECT_EQ(storage.values.value("soundboard.audio.volume"), "1.000");
    settings.setMuted(false);
    pumpEvents();
    EXPECT_EQ(storage.values.value("soundboard.audio.muted"), "false");
}

// Rounding up keeps a running wait from reading as zero: 1 ms already shows 1 and 1001 ms shows 2.
// A wait that is already over, such as -5 ms, shows 0 and not a negative number.
TEST(SoundboardSettings, SecondsAreRoundedUp) {
    struct Case {
        qint64 ms;
        const char *text;
    };
    for (const Case &c : {Case{0, "0с"}, Case{1, "1с"}, Case{1000, "1с"}, Case{1001, "2с"}, Case{-5, "0с"}})
        EXPECT_EQ(SoundboardProvider::formatSeconds(std::chrono::milliseconds(c.ms)), QString::fromUtf8(c.text)) << c.ms;
}
