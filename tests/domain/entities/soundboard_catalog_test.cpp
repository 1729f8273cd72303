// The soundboard's records as the service sends them, and the catalog changes the holders make
// (patches from realtime frames, upserts and removals).
#include "core/utils/json_reader.h"
#include "domain/entities/soundboard_catalog.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

namespace {

// The name is derived from the id, so "c2" gives "name-c2", and a case can tell a kept name from a
// replaced one. Fields not set here keep the record's own defaults.
SoundboardSound soundNamed(const char *id, SoundboardSoundType type = SoundboardSoundType::custom) {
    SoundboardSound sound;
    sound.id = QString::fromUtf8(id);
    sound.name = QStringLiteral("name-") + sound.id;
    sound.type = type;
    return sound;
}

// Keeps the order of the sounds, so comparing the result checks their places in the list as well
// as which ones are there.
QStringList idsOf(const QList<SoundboardSound> &sounds) {
    QStringList ids;
    for (const SoundboardSound &sound : sounds) ids << sound.id;
    return ids;
}

} // namespace

// Of three entries only b1 remains; the number and the sound without an id are skipped one by one.
// An absent custom list is empty, while absent limits stay unset.
TEST(SoundboardCatalogRead, SkipsNonMapsAndSoundsWithoutId) {
    const auto catalog = SoundboardCatalog::fromJson(jsonObject(R"({"bundled": [{"id": "b1"}, 5, {"name": "no id"}]})"));
    EXPECT_EQ(idsOf(catalog.bundled), QStringList{"b1"});
    EXPECT_TRUE(catalog.custom.isEmpty());
    EXPECT_FALSE(catalog.limits);
}

// Skipping covers only entries that are not objects or have no id. A list or limits of the wrong
// type throws, and so does a wrong field inside an entry: a missing id drops one sound, but an id
// of 7 fails the whole catalog.
TEST(SoundboardCatalogRead, WrongKindsFailTheWholeReply) {
    for (const char *json : {R"({"bundled": {}})", R"({"custom": "x"})", R"({"limits": []})",
                             R"({"custom": [{"id": "c1", "duration_ms": "5"}]})", R"({"custom": [{"id": 7}]})"})
        EXPECT_THROW(SoundboardCatalog::fromJson(jsonObject(json)), json::JsonTypeError) << json;
}

TEST(SoundboardCatalogRead, SoundFieldsAndTheirDefaults) {
    // sound_id serves as the id when there is no id key. "Custom" with a capital is not recognised
    // and gives bundled, the unknown status "processing" gives ready, and 1999.9 ms is cut to
    // 1999.
    const auto sound = SoundboardSound::fromJson(jsonObject(
        R"({"sound_id": "s1", "sound_type": "Custom", "status": "processing", "duration_ms": 1999.9,
            "volume_offset_db": -3.5})"));
    EXPECT_EQ(sound.id, "s1");
    EXPECT_EQ(sound.type, SoundboardSoundType::bundled);
    EXPECT_EQ(sound.status, SoundboardSoundStatus::ready);
    EXPECT_EQ(sound.durationMs, 1999);
    EXPECT_DOUBLE_EQ(sound.volumeOffsetDb, -3.5);
    EXPECT_FALSE(sound.audioUrl);

    // A null sound does not fail the playback. It becomes a default sound with an empty id, so
    // that emptiness is what a caller has to check.
    const auto playback = SoundboardPlayback::fromJson(jsonObject(R"({"sound": null})"));
    EXPECT_TRUE(playback.sound.id.isEmpty());
    EXPECT_EQ(playback.sound.status, SoundboardSoundStatus::ready);
}

TEST(SoundboardCatalogRead, LimitsTakeTheSecondKeyOnlyForAbsentOrNull) {
    struct Case {
        const char *json;
        std::optional<qint64> maxCustom;
        QStringList mimeTypes;
    };
    // The fallback key is read only if the first is absent or null. A first key of the wrong type
    // blocks it: "20" gives no limit although custom_max_count holds 20, and a plain text under
    // allowed_mime_types gives an empty list despite mime_types. Within a list, empty texts and
    // non-texts are dropped one by one.
    const Case cases[] = {
        {R"({"max_custom_sounds": null, "custom_max_count": 20})", 20, {}},
        {R"({"max_custom_sounds": "20", "custom_max_count": 20})", std::nullopt, {}},
        {R"({"max_custom_sounds": 7.9})", 7, {}},
        {R"({"allowed_mime_types": ["audio/mp4", "", 3]})", std::nullopt, {"audio/mp4"}},
        {R"({"allowed_mime_types": "audio/mp4", "mime_types": ["audio/wav"]})", std::nullopt, {}},
        {R"({"mime_types": ["audio/wav"]})", std::nullopt, {"audio/wav"}},
    };
    for (const Case &c : cases) {
        const auto limits = SoundboardLimits::fromJson(jsonObject(c.json));
        EXPECT_EQ(limits.maxCustomSounds, c.maxCustom) << c.json;
        EXPECT_EQ(limits.allowedMimeTypes, c.mimeTypes) << c.json;
    }
}

TEST(SoundboardCatalogChanges, CacheKeyPrefersChecksumThenAssetKeyThenId) {
    struct Case {
        SoundboardSoundType type;
        std::optional<QString> checksum;
        std::optional<QString> assetKey;
        QString expected;
    };
    // An empty checksum counts as none, so the key moves on to the asset key and then to the id. A
    // bundled sound goes by its id even when it has a checksum.
    const Case cases[] = {
        {SoundboardSoundType::custom, QStringLiteral("abc"), QStringLiteral("k/1"), QStringLiteral("abc")},
        {SoundboardSoundType::custom, QString(), QStringLiteral("k/1"), QStringLiteral("k/1")},
        {SoundboardSoundType::custom, QString(), std::nullopt, QStringLiteral("s1")},
        {SoundboardSoundType::bundled, QStringLiteral("abc"), std::nullopt, QStringLiteral("s1")},
    };
    for (const Case &c : cases) {
        SoundboardSound sound = soundNamed("s1", c.type);
        sound.checksum = c.checksum;
        sound.audioAssetKey = c.assetKey;
        EXPECT_EQ(sound.cacheKey(), c.expected);
    }
}

TEST(SoundboardCatalogChanges, UpsertReplacesInPlaceOrAppendsToTheListOfItsType) {
    SoundboardCatalog catalog;
    catalog.bundled = {soundNamed("b1", SoundboardSoundType::bundled)};
    catalog.custom = {soundNamed("c1"), soundNamed("c2"), soundNamed("c3")};

    struct Case {
        const char *name;
        SoundboardSound sound;
        QStringList bundled;
        QStringList custom;
    };
    // Shares its id with the c2 already in the catalog and differs only in name, so the ids alone
    // cannot show that it was replaced; the name is looked up after the loop.
    SoundboardSound renamed = soundNamed("c2");
    renamed.name = QStringLiteral("renamed");
    // c1 is in the custom list but now claims to be bundled. Only the list of the sound's type is
    // searched, so it is appended to bundled while the old custom entry stays, and the id then
    // occurs twice.
    SoundboardSound moved = soundNamed("c1", SoundboardSoundType::bundled);
    const Case cases[] = {
        {"known custom id keeps its place", renamed, {"b1"}, {"c1", "c2", "c3"}},
        {"new custom id goes last", soundNamed("c9"), {"b1"}, {"c1", "c2", "c3", "c9"}},
        {"a sound whose type changed stays in its old list too", moved, {"b1", "c1"}, {"c1", "c2", "c3"}},
    };
    // Each case starts from the same catalog, which works because upsert returns a changed copy.
    for (const Case &c : cases) {
        const SoundboardCatalog next = catalog.upsert(c.sound);
        EXPECT_EQ(idsOf(next.bundled), c.bundled) << c.name;
        EXPECT_EQ(idsOf(next.custom), c.custom) << c.name;
    }
    EXPECT_EQ(catalog.upsert(renamed).find("c2")->name, "renamed");
    EXPECT_EQ(catalog.custom.size(), 3) << "the receiver is left unchanged";
    // Removing an unknown id is not an error and gives an equal catalog.
    EXPECT_EQ(catalog.remove("nobody"), catalog);
    // all() lists the bundled sounds before the custom ones, each list in its own order.
    EXPECT_EQ(idsOf(catalog.remove("c2").all()), (QStringList{"b1", "c1", "c3"}));
}

TEST(SoundboardCatalogChanges, PatchTakesPresentKeysAndKeepsTheRest) {
    // The base sound has both a failed status and a reason, so the cases can show when the reason
    // is kept, replaced or cleared.
    SoundboardSound failed = soundNamed("c1");
    failed.status = SoundboardSoundStatus::failed;
    failed.failReason = QStringLiteral("too loud");
    failed.emoji = QStringLiteral("🎺");
    failed.durationMs = 1200;
    failed.audioUrl = QStringLiteral("http://x/a");

    struct Case {
        const char *json;
        QString id;
        QString name;
        QString emoji;
        SoundboardSoundStatus status;
        std::optional<QString> failReason;
        std::optional<QString> audioUrl;
    };
    // A status of ready clears the reason even though the patch says nothing about fail_reason. A
    // null status reads as ready and clears it too, while leaving status out keeps both. An empty
    // sound_id does not overwrite c1. A null emoji becomes empty text and a null audio_url becomes
    // absent.
    const Case cases[] = {
        {R"({"id": "c1", "status": "ready"})", "c1", "name-c1", "🎺", SoundboardSoundStatus::ready, std::nullopt, "http://x/a"},
        {R"({"sound_id": "", "name": "new"})", "c1", "new", "🎺", SoundboardSoundStatus::failed, "too loud", "http://x/a"},
        {R"({"emoji": null, "audio_url": null})", "c1", "name-c1", "", SoundboardSoundStatus::failed, "too loud", std::nullopt},
        {R"({"status": null})", "c1", "name-c1", "🎺", SoundboardSoundStatus::ready, std::nullopt, "http://x/a"},
        {R"({"status": "failed", "fail_reason": "clipped"})", "c1", "name-c1", "🎺", SoundboardSoundStatus::failed, "clipped", "http://x/a"},
    };
    for (const Case &c : cases) {
        const SoundboardSound merged = SoundboardSound::fromJsonPatch(jsonObject(c.json), failed);
        EXPECT_EQ(merged.id, c.id) << c.json;
        EXPECT_EQ(merged.name, c.name) << c.json;
        EXPECT_EQ(merged.emoji, c.emoji) << c.json;
        EXPECT_EQ(merged.status, c.status) << c.json;
        EXPECT_EQ(merged.failReason, c.failReason) << c.json;
        EXPECT_EQ(merged.audioUrl, c.audioUrl) << c.json;
        // No patch here names the duration or the type, so both must come from the base. Filling
        // them with the reader's defaults would turn this custom sound into a bundled one.
        EXPECT_EQ(merged.durationMs, 1200) << c.json;
        EXPECT_EQ(merged.type, SoundboardSoundType::custom) << c.json;
    }
    // With no earlier sound to patch, absent keys take the defaults of a plain reading, so the
    // type is bundled here and not custom.
    const SoundboardSound fresh = SoundboardSound::fromJsonPatch(jsonObject(R"({"id": "n1", "name": "x"})"), std::nullopt);
    EXPECT_EQ(fresh.type, SoundboardSoundType::bundled);
    EXPECT_EQ(fresh.name, "x");
}
