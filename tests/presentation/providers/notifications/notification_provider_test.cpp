// The notification holder: caches filled from the service and from its frames, optimistic mutes,
// the end of a timed mute, the one key of a space's settings and the push endpoint registration.
#include "domain/events/connection_events.h"

#include "async_helpers.h"
#include "event_recorder.h"
#include "notification_holder_parts.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;
using vintorra::testing::EventRecorder;
using vintorra::testing::FakeWebSocketClient;
using vintorra::testing::jsonObject;
using vintorra::testing::ManualClock;
using vintorra::testing::pumpEvents;
using vintorra::testing::runTask;

namespace {

// Drives one notification holder through a scripted client, an event bus and a clock moved by
// hand. Replies are scripted before the call or connection that asks for them, while `frame` feeds
// in what the service pushes unasked. Both routes fill the same caches, which the tests read back
// through the holder's getters, and the recorder notes what the holder tells others over the bus.
// Bus work is queued, so a test pumps events before it reads what that work has changed.
struct NotificationHolderTest : ::testing::Test, vintorra::testing::NotificationHolderParts {
    // The bus comes from a base class, so it is built before this recorder and outlives it.
    EventRecorder events{bus};

    // `again` tells a reconnect within a session (true) from a fresh connection (false). The emit
    // only starts the holder's requests; the pump lets their replies land before the caller checks
    // anything.
    void connectNow(bool again = false) {
        bus.emit(WebSocketConnectedEvent(again));
        pumpEvents(10);
    }
    QDateTime at(int minutes) const { return minutesFromNow(minutes); }
};

TEST_F(NotificationHolderTest, MutesComeWithTheSettingsSoARestartKeepsThem) {
    // Three kinds of mute in one reply: one ending in 15 minutes, one with no end, and one that
    // ended a minute ago and names no scope.
    client.replyWith("notify.settings.get", QJsonObject{
        {"settings", jsonObject(R"({"effective_level": "ALL_MESSAGES"})")},
        {"mutes", QJsonArray{QJsonObject{{"scope", "CONVERSATION"}, {"scope_id", "c1"}, {"muted", true},
                                         {"muted_until", at(15).toString(Qt::ISODate)}},
                             QJsonObject{{"scope", "SPACE"}, {"scope_id", "s1"}, {"muted", true}},
                             QJsonObject{{"scope_id", "c-old"}, {"muted", true},
                                         {"muted_until", at(-1).toString(Qt::ISODate)}}}}});
    connectNow();
    EXPECT_TRUE(holder.isMuted("c1"));
    EXPECT_TRUE(holder.isMuted("s1"));
    EXPECT_FALSE(holder.isMuted("c-old"));  // ended before the client started
    // A message counts as muted when either its conversation or its space is: c1 is muted by
    // itself although s2 is not, and c7 in s2 has neither.
    EXPECT_TRUE(holder.messageFacts("c1", "s2", false).muted);
    EXPECT_TRUE(holder.messageFacts("c7", "s1", false).muted);  // its space is muted
    EXPECT_FALSE(holder.messageFacts("c7", "s2", false).muted);
}

TEST_F(NotificationHolderTest, ATimedMuteEndsByTheClockAndTellsItsListeners) {
    client.replyWith("notify.mute.set", QJsonObject{{"mute", QJsonObject{{"scope", "CONVERSATION"}, {"scope_id", "c1"},
                                                                         {"muted", true},
                                                                         {"muted_until", at(15).toString(Qt::ISODate)}}}});
    // 900 seconds are 15 minutes, so the request and the scripted `muted_until` agree on the end.
    ASSERT_TRUE(runTask(holder.muteConversation("c1", 900, false)));
    ASSERT_TRUE(holder.isMuted("c1"));
    ASSERT_TRUE(holder.getMuteState("c1")->until);
    const int before = holder.revision();
    // Deliver whatever the mute itself queued, then forget it; otherwise the count at the end
    // could include events from before the expiry.
    pumpEvents();
    events.clear();

    clock.advance(14min);
    EXPECT_TRUE(holder.isMuted("c1"));
    // 14 + 1 = 15 minutes: the mute is over at the very moment of its end, not just after it, and
    // its entry is gone as well.
    clock.advance(1min);
    EXPECT_FALSE(holder.isMuted("c1"));
    EXPECT_FALSE(holder.getMuteState("c1"));
    EXPECT_GT(holder.revision(), before);  // the bell and the indicator redraw without a frame
    pumpEvents();
    EXPECT_EQ(events.count("MuteUpdatedEvent"), 1);
}

TEST_F(NotificationHolderTest, ARefusedMuteOrUnmutePutsBackWhatWasThere) {
    client.replyError("notify.mute.set", "denied");
    EXPECT_FALSE(runTask(holder.muteSpace("s1", 0)));
    EXPECT_FALSE(holder.isMuted("s1"));

    // Now there is a mute to restore: the refused clear has to bring it back, where the refused
    // mute above had to go back to nothing.
    frame("notify.mute.updated", R"({"scope": "SPACE", "scope_id": "s1", "muted": true})");
    ASSERT_TRUE(holder.isMuted("s1"));
    client.replyError("notify.mute.clear", "denied");
    EXPECT_FALSE(runTask(holder.unmuteSpace("s1")));
    EXPECT_TRUE(holder.isMuted("s1"));
    // With no earlier mute to put back, a failed unmute must not leave an entry behind.
    EXPECT_FALSE(runTask(holder.unmuteSpace("never-muted")));
    EXPECT_FALSE(holder.getMuteState("never-muted"));
}

TEST_F(NotificationHolderTest, SettingsFramesKeepOneKeyPerSpace) {
    // Keys are the space id, a colon and the conversation id. The same c1 under s1 and s2 gives
    // two entries, and a frame without a space gives ":c5".
    frame("notify.settings.updated", R"({"scope": "CONVERSATION", "scope_id": "c1", "space_id": "s1",
                                         "settings": {"effective_level": "NOTHING"}})");
    frame("notify.settings.updated", R"({"scope": "CONVERSATION", "scope_id": "c1", "space_id": "s2",
                                         "settings": {"effective_level": "NOTHING"}})");
    frame("notify.settings.updated", R"({"scope": "CONVERSATION", "scope_id": "c5",
                                         "settings": {"effective_level": "NOTHING"}})");
    ASSERT_TRUE(holder.getCachedSettings("s1:c1"));
    ASSERT_TRUE(holder.getCachedSettings(":c5"));

    frame("notify.settings.updated", R"({"scope": "SPACE", "scope_id": "s1", "space_id": "s1",
                                         "settings": {"effective_level": "MENTIONS_ONLY"}})");
    // A space's own settings sit where a reader of the space looks for them.
    const auto space = holder.getCachedSettings(NotificationProvider::settingsCacheKey("s1"));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->level, NotificationLevel::mentionsOnly);
    // The space's frame is not filed under its id twice, and it drops the conversation entries of
    // s1, which may rest on the old space level. Those of s2 stay.
    EXPECT_FALSE(holder.getCachedSettings("s1:s1"));
    EXPECT_FALSE(holder.getCachedSettings("s1:c1"));
    EXPECT_TRUE(holder.getCachedSettings("s2:c1"));

    pumpEvents();
    events.clear();
    frame("notify.settings.updated", R"({"scope": "GLOBAL"})");  // no settings: still told
    frame("notify.dnd.updated", R"({})");                           // no dnd: nothing
    pumpEvents();
    // Comparing the whole list of names also catches an unexpected event from the empty quiet
    // hours frame.
    EXPECT_EQ(events.names(), QStringList{"NotificationSettingsUpdatedEvent"});
    frame("notify.dnd.updated", R"({"dnd": {"enabled": true}})");
    frame("notify.settings.updated", R"({"scope": "GLOBAL", "settings": {"effective_level": "NOTHING"}})");
    // A global change reaches further than a space's: the s2 entry that survived the s1 frame goes
    // now.
    EXPECT_FALSE(holder.getCachedSettings("s2:c1"));
    ASSERT_TRUE(holder.dndState());
    EXPECT_TRUE(holder.dndState()->enabled);  // a global frame keeps quiet hours
}

TEST_F(NotificationHolderTest, TheEndpointIsRegisteredOncePerSignInAndAgainAfterARefusal) {
    client.replyError("notify.push.endpoint.upsert", "busy");
    connectNow();
    EXPECT_EQ(client.count("notify.push.endpoint.upsert"), 1);

    client.replyWith("notify.push.endpoint.upsert", QJsonObject{});
    connectNow(true);  // the refused one is tried again
    EXPECT_EQ(client.count("notify.push.endpoint.upsert"), 2);
    connectNow(true);  // registered: not again
    EXPECT_EQ(client.count("notify.push.endpoint.upsert"), 2);

    // Signing out deactivates the endpoint and forgets that it was registered, so the next
    // connection sends the third upsert.
    runTask(holder.clearCache());
    EXPECT_EQ(client.count("notify.push.endpoint.deactivate"), 1);
    connectNow();  // the next user's session
    EXPECT_EQ(client.count("notify.push.endpoint.upsert"), 3);
    EXPECT_EQ(client.requestsOf("notify.push.endpoint.upsert").last().payload,
              jsonObject(R"({"platform": "WINDOWS", "transport": "LINUX_WS", "token": "device-1"})"));
}

TEST_F(NotificationHolderTest, SignOutForgetsEverythingAndDropsLateReplies) {
    // c1 is known before the sign-out and c2 appears only in the reply held back until after it,
    // so the two checks tell a cache left uncleared from a late reply let in.
    frame("notify.mute.updated", R"({"scope": "CONVERSATION", "scope_id": "c1", "muted": true})");
    client.holdReplies("notify.settings.get");
    bus.emit(WebSocketConnectedEvent(false));
    pumpEvents(10);
    runTask(holder.clearCache());
    client.replyWith("notify.settings.get", jsonObject(R"({"mutes": [{"scope_id": "c2", "muted": true}]})"));
    client.release("notify.settings.get");
    pumpEvents(10);
    EXPECT_FALSE(holder.isMuted("c1"));
    EXPECT_FALSE(holder.isMuted("c2"));
    EXPECT_FALSE(holder.globalSettings());
}

} // namespace
