// Notification settings, mutes and do-not-disturb as read from the service: the defaults of every
// missing or null key, the conversation's own level, the schedule, and the text forms.
#include "core/utils/json_reader.h"
#include "domain/entities/notification_settings.h"
#include "domain/entities/push_token_info.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

namespace {

// A missing key, a null and, for effective_level, an unknown word must all lead to the same
// record: "LOUD" reads as allMessages instead of failing. Not every default is off, since
// previewEnabled and ringAllDevices start true and calls ring always.
TEST(NotificationSettingsReading, MissingAndNullKeysGiveTheDefaults) {
    const char *const fixtures[] = {
        R"({})",
        R"({"effective_level": "LOUD"})",
        R"({"effective_level": null, "muted": null, "muted_until": null, "suppress_mentions_when_muted": null,
            "preview_enabled": null, "call_ring_policy": null, "allow_break_dnd": null, "ring_all_devices": null,
            "dnd": null, "conversation": null})",
    };
    for (const char *fixture : fixtures) {
        const NotificationSettings s = NotificationSettings::fromJson(jsonObject(fixture));
        EXPECT_EQ(s.level, NotificationLevel::allMessages) << fixture;
        EXPECT_FALSE(s.conversationLevel) << fixture;
        EXPECT_FALSE(s.muted) << fixture;
        EXPECT_FALSE(s.mutedUntil) << fixture;
        EXPECT_FALSE(s.suppressMentionsWhenMuted) << fixture;
        EXPECT_TRUE(s.previewEnabled) << fixture;
        EXPECT_EQ(s.callRingPolicy, CallRingPolicy::always) << fixture;
        EXPECT_FALSE(s.allowBreakDnd) << fixture;
        EXPECT_TRUE(s.ringAllDevices) << fixture;
        // A null dnd gives the same value as a default-built DndState, so code using the settings
        // has no absent case to handle here.
        EXPECT_EQ(s.dnd, DndState{}) << fixture;
    }
}

// The effective level and the conversation's own level are read separately. The own level keeps
// three situations apart: a conversation object with no level gives nullopt, a null level gives
// allMessages, and a known word gives that level.
TEST(NotificationSettingsReading, WireValuesAreReadExactly) {
    struct Case {
        const char *json;
        NotificationLevel level;
        std::optional<NotificationLevel> own;
        CallRingPolicy ring;
    };
    // Words match by exact case. In the third row effective_level "nothing" falls back to
    // allMessages while the conversation's "NOTHING" is understood; in the last, "never" falls
    // back to always, although "NEVER" in the second row gives never.
    const Case cases[] = {
        {R"({"effective_level": "MENTIONS_ONLY", "conversation": {}})", NotificationLevel::mentionsOnly, std::nullopt,
         CallRingPolicy::always},
        {R"({"effective_level": "NOTHING", "conversation": {"level": null}, "call_ring_policy": "NEVER"})",
         NotificationLevel::nothing, NotificationLevel::allMessages, CallRingPolicy::never},
        {R"({"effective_level": "nothing", "conversation": {"level": "NOTHING"}, "call_ring_policy": "WHEN_NOT_DND"})",
         NotificationLevel::allMessages, NotificationLevel::nothing, CallRingPolicy::whenNotDnd},
        {R"({"conversation": {"level": "MENTIONS_ONLY"}, "call_ring_policy": "never"})", NotificationLevel::allMessages,
         NotificationLevel::mentionsOnly, CallRingPolicy::always},
    };
    for (const Case &c : cases) {
        const NotificationSettings s = NotificationSettings::fromJson(jsonObject(c.json));
        EXPECT_EQ(s.level, c.level) << c.json;
        EXPECT_EQ(s.conversationLevel, c.own) << c.json;
        EXPECT_EQ(s.callRingPolicy, c.ring) << c.json;
    }
}

// An unknown word falls back to a default, but a value of another JSON type throws. One bad
// element is enough to fail the whole reading: in [1, "2"] the valid 1 does not save the list, and
// 1.5 is refused rather than cut to 1.
TEST(NotificationSettingsReading, AWrongKindFails) {
    const char *const fixtures[] = {
        R"({"muted": "yes"})",
        R"({"effective_level": 3})",
        R"({"dnd": {"schedule": {"weekdays": [1, "2"]}}})",
        R"({"dnd": {"schedule": {"weekdays": [1.5]}}})",
    };
    for (const char *fixture : fixtures)
        EXPECT_THROW(NotificationSettings::fromJson(jsonObject(fixture)), json::JsonTypeError) << fixture;
}

// Nearly every field here differs from its default, so a key that toJson forgot would come back as
// the default and break the equality.
TEST(NotificationSettingsReading, SettingsSurviveTheirOwnJson) {
    const NotificationSettings s = NotificationSettings::fromJson(jsonObject(R"({
        "effective_level": "MENTIONS_ONLY", "muted": true, "muted_until": "2030-05-01T10:15:00.000",
        "suppress_mentions_when_muted": true, "preview_enabled": false, "call_ring_policy": "WHEN_NOT_DND",
        "allow_break_dnd": true, "ring_all_devices": false,
        "dnd": {"enabled": true, "indefinite": true, "timezone": "Europe/Moscow",
                "schedule": {"enabled": true, "weekdays": [1, 5], "allow_calls": true}}})"));
    EXPECT_EQ(NotificationSettings::fromJson(s.toJson()), s);
    ASSERT_TRUE(s.dnd.schedule);
    // The schedule in the fixture names no times and no zone, so these are its defaults. Its zone
    // stays UTC even though the surrounding dnd says Europe/Moscow: the schedule does not inherit
    // it.
    EXPECT_EQ(s.dnd.schedule->startTime, "22:00");
    EXPECT_EQ(s.dnd.schedule->endTime, "09:00");
    EXPECT_EQ(s.dnd.schedule->timezone, "UTC");
    EXPECT_EQ(s.dnd.schedule->weekdays, (QList<qint64>{1, 5}));
    // An absent until is printed as the word null. The muted_until that was set does not appear in
    // this text.
    EXPECT_EQ(s.toString(),
              "NotificationSettings(level: NotificationLevel.mentionsOnly, muted: true, dnd: DndState(enabled: true, "
              "indefinite: true, until: null))");
    EXPECT_EQ(s.dnd.schedule->toString(), "DndSchedule(enabled: true, 22:00-09:00, tz: UTC)");
}

TEST(MuteStateReading, DefaultsAndTheEndOfATimedMute) {
    const MuteState bare = MuteState::fromJson(jsonObject(R"({"scope": "space", "scope_id": null})"));
    EXPECT_EQ(bare.scope, MuteScope::conversation);  // only "SPACE" is a space
    EXPECT_EQ(bare.scopeId, "");
    EXPECT_FALSE(bare.muted);
    EXPECT_FALSE(bare.until);

    // Qt reads ISO text without an offset as local time. The ends in the cases carry no offset
    // either, so the comparison does not hang on the machine's zone as long as both sides are read
    // alike.
    const QDateTime now = QDateTime::fromString("2030-05-01T10:00:00", Qt::ISODate);
    struct Case {
        const char *json;
        bool activeNow;
    };
    // The end itself no longer counts as muted: at 10:00 a mute until 10:15 is active, while one
    // until exactly 10:00 is over. Without an end, the muted flag alone decides.
    const Case cases[] = {
        {R"({"scope": "SPACE", "scope_id": "s1", "muted": true})", true},
        {R"({"scope_id": "c1", "muted": true, "muted_until": "2030-05-01T10:15:00"})", true},
        {R"({"scope_id": "c1", "muted": true, "muted_until": "2030-05-01T10:00:00"})", false},
        {R"({"scope_id": "c1", "muted": true, "muted_until": "2030-05-01T09:59:00"})", false},
        {R"({"scope_id": "c1", "muted": false})", false},
    };
    for (const Case &c : cases) {
        const MuteState mute = MuteState::fromJson(jsonObject(c.json));
        EXPECT_EQ(mute.isActiveAt(now), c.activeNow) << c.json;
        // Mutes whose time has passed must survive JSON too, so writing one may not drop its end
        // or its flag.
        EXPECT_EQ(MuteState::fromJson(mute.toJson()), mute) << c.json;
    }
}

// Ten characters are still printed whole. The longer token is cut to its first ten, "6f1c2b1e-8",
// followed by three dots, which keeps the full token out of the text form.
TEST(PushTokenInfoText, LongTokensAreCut) {
    EXPECT_EQ((PushTokenInfo{"WINDOWS", "LINUX_WS", "0123456789"}).toString(),
              "PushTokenInfo(platform: WINDOWS, transport: LINUX_WS, token: 0123456789)");
    EXPECT_EQ((PushTokenInfo{"WINDOWS", "LINUX_WS", "6f1c2b1e-8d0a-4c55-9c1e-0b9a7f3e2d11"}).toString(),
              "PushTokenInfo(platform: WINDOWS, transport: LINUX_WS, token: 6f1c2b1e-8...)");
}

} // namespace
