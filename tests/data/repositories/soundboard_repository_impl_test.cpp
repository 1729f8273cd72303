// The "voice.soundboard." requests: what each sends, how errors in a reply are told apart (the
// error map), and what the use cases refuse before anything is sent.
#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/soundboard_repository_impl.h"
#include "domain/entities/soundboard_exception.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"

#include "api_failure.h"
#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::failureOf;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::runTask;

namespace {

// The repository is built from the members above it and the use cases from the repository, so the
// order of declaration matters.
struct SoundboardRequests : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    ApiConfig config;
    SoundboardRepositoryImpl repository{client, config, logger};
    LoadSoundboardCatalogUseCase load{repository};
    PlaySoundboardSoundUseCase play{repository};
    StopSoundboardPlaybackUseCase stop{repository};
};

} // namespace

TEST_F(SoundboardRequests, EachOperationSendsItsPayloadWithTheRequestTimeOut) {
    // An empty room id is treated like a missing one, so the payload is an empty object and has no
    // "room_id": "".
    runTask(load.execute(std::nullopt, QString()));
    runTask(load.execute(QStringLiteral("s1"), QStringLiteral("r1")));
    runTask(play.execute("r1", "b1", std::nullopt));
    runTask(play.execute("r1", "b1", QStringLiteral("s1")));
    // The same holds for an empty space id when stopping: the key is left out.
    runTask(stop.execute("r1", QString()));
    // Registering fails when the reply carries no sound, as RepliesWithoutPayload shows. failureOf
    // takes up that failure, because only the recorded request matters here. The offset of 0 is
    // sent as a value.
    failureOf(repository.registerSound("s1", "f1", "Horn", "📯", 0));
    // Without an offset the key is absent from the update, unlike the 0 sent when registering, so
    // "not given" and "zero" stay distinct for the server.
    failureOf(repository.updateSound("s1", "c1", "Horn", "📯", std::nullopt));
    failureOf(repository.updateSound("s1", "c1", "Horn", "📯", -2.5));
    EXPECT_EQ(runTask(repository.deleteSound("s1", "c1")), "c1") << "a reply without id confirms the requested one";

    struct Case {
        const char *type;
        const char *payload;
    };
    const Case cases[] = {
        {"voice.soundboard.list", R"({})"},
        {"voice.soundboard.list", R"({"space_id": "s1", "room_id": "r1"})"},
        {"voice.soundboard.play", R"({"room_id": "r1", "sound_id": "b1"})"},
        {"voice.soundboard.play", R"({"space_id": "s1", "room_id": "r1", "sound_id": "b1"})"},
        {"voice.soundboard.stop", R"({"room_id": "r1"})"},
        {"voice.soundboard.sound.register",
         R"({"space_id": "s1", "media_file_id": "f1", "name": "Horn", "emoji": "📯", "volume_offset_db": 0.0})"},
        {"voice.soundboard.sound.update", R"({"space_id": "s1", "sound_id": "c1", "name": "Horn", "emoji": "📯"})"},
        {"voice.soundboard.sound.update",
         R"({"space_id": "s1", "sound_id": "c1", "name": "Horn", "emoji": "📯", "volume_offset_db": -2.5})"},
        {"voice.soundboard.sound.delete", R"({"space_id": "s1", "sound_id": "c1"})"},
    };
    // Stops the test on a wrong count, because the rows are matched to the requests by position.
    ASSERT_EQ(client.requests().size(), std::size(cases));
    for (qsizetype i = 0; i < client.requests().size(); ++i) {
        const auto &sent = client.requests().at(i);
        EXPECT_EQ(sent.type, cases[i].type);
        EXPECT_EQ(sent.payload, jsonObject(cases[i].payload)) << cases[i].type;
        EXPECT_EQ(sent.timeout, config.requestTimeout) << cases[i].type;
    }
}

TEST_F(SoundboardRequests, ErrorMap) {
    struct Case {
        const char *payload;
        const char *kind;  // "SoundboardException", "UnknownApiException" or "" for no error
        const char *message;
        std::optional<qint64> retryAfterMs;
        // Whether the soundboard is unavailable and whether a retry makes sense are separate
        // answers: INTERNAL is retryable without being unavailable, and a cooldown is neither
        // although it carries a waiting time.
        bool unavailable;
        bool retryable;
    };
    // The text comes from "error" or "message" when one is sent, otherwise from a fixed sentence
    // for the code, and failing that it is "Soundboard error". A fractional wait is cut and not
    // rounded, so 1500.9 gives 1500. With an empty code an "error" text is an unknown failure, but
    // a "sound" key beside it, even a null one, makes the reply pass as a success.
    const Case cases[] = {
        {R"({"code": "SOUNDBOARD_COOLDOWN", "retry_after_ms": 2500})", "SoundboardException", "Подожди немного.", 2500, false, false},
        {R"({"code": "SOUNDBOARD_ROOM_BUSY", "error": "busy here"})", "SoundboardException", "busy here", std::nullopt, false, false},
        {R"({"code": "SOUNDBOARD_ROOM_BUSY", "message": "from message"})", "SoundboardException", "from message", std::nullopt, false, false},
        {R"({"code": "SOUNDBOARD_DISABLED"})", "SoundboardException", "Soundboard error", std::nullopt, true, true},
        {R"({"code": "INTERNAL"})", "SoundboardException", "Soundboard error", std::nullopt, false, true},
        {R"({"code": "RTC_UNAVAILABLE"})", "SoundboardException", "Сервис временно недоступен.", std::nullopt, true, true},
        {R"({"code": "ROOM_CONTEXT_UNAVAILABLE"})", "SoundboardException", "Контекст звонка временно недоступен.", std::nullopt, false, true},
        {R"({"code": "FailedPrecondition"})", "SoundboardException", "Soundboard error", std::nullopt, true, true},
        {R"({"code": "SOUNDBOARD_NOT_FOUND", "retry_after_ms": 1500.9})", "SoundboardException", "Звук не найден.", 1500, false, false},
        {R"({"code": "", "error": "plain"})", "UnknownApiException", "plain", std::nullopt, false, false},
        {R"({"code": "", "error": "plain", "sound": null})", "", "", std::nullopt, false, false},
        {R"({"error": ""})", "", "", std::nullopt, false, false},
        {R"({})", "", "", std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        const QJsonObject payload = jsonObject(c.payload);
        // Looks at the first character: an empty kind marks the rows that must not throw.
        if (!*c.kind) {
            EXPECT_NO_THROW(SoundboardRepositoryImpl::throwIfError(payload)) << c.payload;
            continue;
        }
        try {
            SoundboardRepositoryImpl::throwIfError(payload);
            // Reached only if nothing was thrown. It records the failure without ending the test,
            // so the remaining rows still run.
            ADD_FAILURE() << "no error for " << c.payload;
        } catch (const ApiException &e) {
            EXPECT_EQ(e.kindName(), c.kind) << c.payload;
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.payload;
            EXPECT_EQ(e.isRetryable(), c.retryable) << c.payload;
            // Only a SoundboardException has these two properties, so in the UnknownApiException
            // row the columns for them are not compared.
            if (const auto *sb = dynamic_cast<const SoundboardException *>(&e)) {
                EXPECT_EQ(sb->unavailable(), c.unavailable) << c.payload;
                EXPECT_EQ(sb->retryAfter() ? std::optional<qint64>(sb->retryAfter()->count()) : std::nullopt, c.retryAfterMs)
                    << c.payload;
            }
        }
    }
    // A code that is a number is not skipped as if it were missing; reading it throws.
    EXPECT_THROW(SoundboardRepositoryImpl::throwIfError(jsonObject(R"({"code": 5})")), std::exception);
}

TEST_F(SoundboardRequests, CooldownReachesTheUseCaseResultWithItsTests) {
    client.replyWith("voice.soundboard.play", jsonObject(R"({"code": "SOUNDBOARD_COOLDOWN", "retry_after_ms": 2500})"));
    const auto result = runTask(play.execute("r1", "b1", std::nullopt));
    ASSERT_TRUE(result.isFailure());
    // The use case must hand on the exception with its own type, or the cast gives null and
    // callers lose the waiting time. The result is kept in a variable because the pointer refers
    // to the error it returned.
    const auto *error = dynamic_cast<const SoundboardException *>(&result.error());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isCooldown());
    EXPECT_FALSE(error->isRoomBusy());
    EXPECT_EQ(error->retryAfter(), std::chrono::milliseconds(2500));
}

TEST_F(SoundboardRequests, RepliesWithoutPayload) {
    // A handler supplies the whole reply, so returning an empty object leaves out "payload"
    // itself, which replyWith would have filled in.
    client.setHandler("voice.soundboard.list", [](const auto &) { return QJsonObject{}; });
    client.setHandler("voice.soundboard.play", [](const auto &) { return QJsonObject{}; });
    client.setHandler("voice.soundboard.sound.register", [](const auto &) { return QJsonObject{}; });
    const auto catalog = runTask(load.execute(QStringLiteral("s1")));
    ASSERT_TRUE(catalog.isSuccess());
    EXPECT_TRUE(catalog.value().isEmpty());
    // Missing limits stay unset, so a caller can tell "not sent" from limits that were sent.
    EXPECT_FALSE(catalog.value().limits);
    // Playing tolerates a reply without a sound and returns one with an empty id, whereas
    // registering below treats the same gap as an error.
    const auto played = runTask(play.execute("r1", "b1", std::nullopt));
    ASSERT_TRUE(played.isSuccess());
    EXPECT_TRUE(played.value().sound.id.isEmpty());
    const auto missing = failureOf(repository.registerSound("s1", "f1", "n", "e", 0));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message(), "Soundboard response missing sound");
}

TEST_F(SoundboardRequests, AReplyOfTheWrongShapeIsAnUnknownFailureWithItsText) {
    // Text stands where the bundled sounds are expected. The failure has to mention the key, so
    // that the message shows which part of the reply could not be read.
    client.replyWith("voice.soundboard.list", jsonObject(R"({"bundled": "nope"})"));
    const auto result = runTask(load.execute(QStringLiteral("s1")));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().kindName(), "UnknownApiException");
    EXPECT_TRUE(result.errorMessage().contains("bundled")) << result.errorMessage().toStdString();
}

TEST_F(SoundboardRequests, BlankIdsFailBeforeSending) {
    struct Case {
        const char *room;
        const char *sound;
        const char *field;
    };
    // Blanks alone count as empty. When both ids are missing, the room is the one named, so it is
    // checked before the sound.
    const Case cases[] = {{"  ", "b1", "room_id"}, {"r1", " ", "sound_id"}, {"", "", "room_id"}};
    for (const Case &c : cases) {
        const auto result = runTask(play.execute(c.room, c.sound, std::nullopt));
        ASSERT_TRUE(result.isFailure());
        // The cast makes sure the refusal is a ValidationException, distinct from an error the
        // server might have sent.
        const auto *validation = dynamic_cast<const ValidationException *>(&result.error());
        ASSERT_NE(validation, nullptr);
        EXPECT_EQ(validation->message(), QStringLiteral("Required field missing: ") + QString::fromUtf8(c.field));
    }
    // Stopping refuses a blank room as well; the check below then covers this call together with
    // the plays above.
    EXPECT_TRUE(runTask(stop.execute(" ", std::nullopt)).isFailure());
    EXPECT_TRUE(client.requests().isEmpty());
}
