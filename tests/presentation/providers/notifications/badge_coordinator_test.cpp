// The application badge: the user's stored preference, which spaces count (a muted space and one
// whose level is "nothing" do not), what recomputes it and what asks for fresh activity.
#include "data/repositories/space_activity_repository_impl.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "platform/app_badge_service.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/notifications/badge_coordinator.h"

#include "async_helpers.h"
#include "fake_connection_manager.h"
#include "memory_storage_repository.h"
#include "notification_holder_parts.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;
using namespace vintorra::testing;

namespace {

// What the badge was last told: a count, or cleared (-1).
struct RecordingBadge final : AppBadgeService {
    // Stays empty until the coordinator passes a setting on, so "never told" differs from "told
    // off".
    std::optional<bool> enabled;
    QList<qint64> shown;
    void applyEnabled(bool on) override { enabled = on; }
    void setCount(qint64 count) override { shown << count; }
    void clear() override { shown << -1; }
};

// Members are built in declaration order, after the base that supplies the client, bus, clock and
// holder. Each one must therefore come after those it is given, with the coordinator last.
struct BadgeCoordinatorTest : ::testing::Test, NotificationHolderParts {
    SpaceActivityRepositoryImpl activityRepo{client, config, logger};
    LoadSpaceActivityUseCase loadActivity{activityRepo};
    FakeConnectionManager connection;
    CrossSpaceActivityProvider activity{bus, loadActivity, connection, clock};
    MemoryStorageRepository storage;
    RecordingBadge badge;
    BadgeCoordinator coordinator{activity, badge, bus, holder, storage};

    void SetUp() override {
        // Four spaces with 1, 10, 100 and 1000 unread messages: the badge's sum tells which counted.
        client.replyWith("space.activity_summary", jsonObject(R"({"spaces": [
            {"space_id": "a", "unread_count": 1}, {"space_id": "b", "unread_count": 10},
            {"space_id": "c", "unread_count": 100}, {"space_id": "d", "unread_count": 1000}]})"));
    }
    // The load alone isn't enough: the loop has to run before the coordinator has reacted and the
    // badge shows the new sum.
    void reloadActivity() {
        runTask(activity.loadActivity());
        pumpEvents();
    }
    // Gives -2 if the badge was never told anything, which no count and no clear (-1) can produce.
    qint64 lastShown() const { return badge.shown.isEmpty() ? -2 : badge.shown.last(); }
    // A frame as the router hands it over; the holder's events reach the coordinator after it.
    void pushed(const char *type, const char *payload) {
        frame(type, payload);
        pumpEvents();
    }
};

TEST_F(BadgeCoordinatorTest, OnlyTheStoredTextFalseTurnsTheBadgeOff) {
    // The comparison is exact: "False" and the empty text leave the badge on, as does a missing
    // entry.
    const struct {
        std::optional<QString> stored;
        bool enabled;
    } cases[] = {{std::nullopt, true}, {"true", true}, {"false", false}, {"False", true}, {"", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>").toStdString());
        // Absent means that the key is removed. Writing an empty text is a case of its own.
        if (c.stored) runTask(storage.write(BadgeCoordinator::kBadgeEnabledKey, *c.stored));
        else runTask(storage.remove(BadgeCoordinator::kBadgeEnabledKey));
        runTask(coordinator.loadBadgePreference());
        EXPECT_EQ(coordinator.badgeEnabled(), c.enabled);
        EXPECT_EQ(badge.enabled, c.enabled);
        // Makes the coordinator show a sum under the new preference: 1 + 10 + 100 + 1000 = 1111
        // when on, a clear when off.
        reloadActivity();
        EXPECT_EQ(lastShown(), c.enabled ? 1111 : -1);
    }
}

TEST_F(BadgeCoordinatorTest, MutedSpacesAndSpacesSetToNothingAreLeftOut) {
    reloadActivity();
    EXPECT_EQ(lastShown(), 1111);

    pushed("notify.mute.updated", R"({"scope": "SPACE", "scope_id": "b", "muted": true})");
    // Muting b takes its 10 off at once, with no reload of the activity: 1111 - 10 = 1101.
    EXPECT_EQ(lastShown(), 1101);
    // A conversation's mute or level plays no part.
    pushed("notify.mute.updated", R"({"scope": "CONVERSATION", "scope_id": "conversation-in-a", "muted": true})");
    EXPECT_EQ(lastShown(), 1101);
    // A space's own level beats the global one, both ways.
    pushed("notify.settings.updated", R"({"scope": "SPACE", "scope_id": "c", "space_id": "c",
                                        "settings": {"effective_level": "NOTHING"}})");
    // Space c goes out through its level, not a mute: 1101 - 100 = 1001.
    EXPECT_EQ(lastShown(), 1001);
    pushed("notify.settings.updated", R"({"scope": "SPACE", "scope_id": "d", "space_id": "d",
                                        "settings": {"effective_level": "ALL_MESSAGES"}})");
    pushed("notify.settings.updated", R"({"scope": "GLOBAL", "scope_id": "", "settings": {"effective_level": "NOTHING"}})");
    // The global change forgot the spaces' own settings; only what the service says again counts.
    EXPECT_EQ(lastShown(), 0);
    pushed("notify.settings.updated", R"({"scope": "SPACE", "scope_id": "d", "space_id": "d",
                                        "settings": {"effective_level": "MENTIONS_ONLY"}})");
    // Any unread message of d counts again, not just mentions: the level only decides whether the
    // space is included.
    EXPECT_EQ(lastShown(), 1000);

    // Lifting the space's mute brings it back at once.
    pushed("notify.mute.updated", R"({"scope": "SPACE", "scope_id": "b", "muted": false})");
    EXPECT_EQ(lastShown(), 1000);  // b follows the global "nothing"
}

TEST_F(BadgeCoordinatorTest, ATimedSpaceMuteCountsAgainWhenItEnds) {
    // The ISO format drops fractions of a second, so the mute ends no later than the 15 minutes
    // the clock is advanced below. The temporary behind constData() lives until pushed() returns.
    pushed("notify.mute.updated", QStringLiteral(R"({"scope": "SPACE", "scope_id": "d", "muted": true,
                                                  "mute": {"scope": "SPACE", "scope_id": "d", "muted": true,
                                                           "muted_until": "%1"}})")
                                     .arg(minutesFromNow(15).toString(Qt::ISODate))
                                     .toUtf8()
                                     .constData());
    reloadActivity();
    // The mute arrived before the first load and still applies to it: d's 1000 is missing from the
    // sum.
    EXPECT_EQ(lastShown(), 111);
    // No frame follows here, so the mute's end by itself must bring the sum back to 1111.
    clock.advance(15min);
    pumpEvents();
    EXPECT_EQ(lastShown(), 1111);
}

TEST_F(BadgeCoordinatorTest, ActivityFramesOfASpaceAskForFreshCounts) {
    // A refresh needs one of the first four types together with a space_id that is a non-empty
    // string. A missing, empty or numeric id is ignored, and so is an edit, which doesn't change
    // the counts.
    const struct {
        const char *frame;
        bool refreshes;
    } cases[] = {
        {R"({"type": "message.new", "payload": {"space_id": "a"}})", true},
        {R"({"type": "conversation.read", "payload": {"space_id": "a"}})", true},
        {R"({"type": "conversation.unread_counts.updated", "payload": {"space_id": "a"}})", true},
        {R"({"type": "voice.presence_updated", "payload": {"space_id": "a"}})", true},
        {R"({"type": "message.new", "payload": {"conversation_id": "c1"}})", false},
        {R"({"type": "message.new", "payload": {"space_id": ""}})", false},
        {R"({"type": "message.new", "payload": {"space_id": 5}})", false},
        {R"({"type": "message.edited", "payload": {"space_id": "a"}})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        // The requests add up over the loop, so each case looks at its own difference.
        const int before = client.count("space.activity_summary");
        coordinator.handleServerFrame(jsonObject(c.frame));
        // The request waits for the debounce to run out, so without this step a refreshing frame
        // would seem to do nothing.
        clock.advance(CrossSpaceActivityProvider::kDebounce);
        pumpEvents();
        EXPECT_EQ(client.count("space.activity_summary") - before, c.refreshes ? 1 : 0);
    }
}

TEST_F(BadgeCoordinatorTest, SignOutClearsTheBadge) {
    reloadActivity();
    // Makes sure a count is showing first, so that the -1 below can only come from the sign-out.
    ASSERT_EQ(lastShown(), 1111);
    runTask(coordinator.resetForSignOut());
    EXPECT_EQ(lastShown(), -1);
}

} // namespace
