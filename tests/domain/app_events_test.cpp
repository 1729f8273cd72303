/*
 * Pins down the observable behaviour of the application event classes: their text form, default
 * field values and creation time. Events are built directly and queried on the spot, so no test
 * publishes one or depends on another test. The text checks compare whole strings, which means
 * that renaming a field, reordering fields or changing a unit in toString() fails here. Invite
 * tokens get a separate test because their value must stay out of that text.
 */
#include "domain/events/app_events.h"
#include "core/events/event_bus.h"

#include "async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::pumpEvents;

TEST(AppEvents, TextFormsNameTheClassAndKeyFields) {
    struct Case {
        std::shared_ptr<const AppEvent> event;
        QString text;
    };
    // Absent optional values print as null, while -1 for maxAttempts prints unchanged. In the
    // ConversationsSyncedEvent row the two-item list gives changed: 2 and the three-id set gives
    // total: 3, so swapping the two sources would be caught.
    const std::vector<Case> cases = {
        {std::make_shared<WebSocketDisconnectedEvent>(), "AppEvent(WebSocketDisconnectedEvent)"},
        {std::make_shared<AuthSessionClearedEvent>(), "AppEvent(AuthSessionClearedEvent)"},
        {std::make_shared<WebSocketConnectedEvent>(true, std::chrono::milliseconds(4200)),
         "WebSocketConnectedEvent(isReconnected: true, disconnectDuration: 4200ms)"},
        {std::make_shared<WebSocketConnectedEvent>(false),
         "WebSocketConnectedEvent(isReconnected: false, disconnectDuration: null)"},
        {std::make_shared<WebSocketReconnectingEvent>(3, -1), "WebSocketReconnectingEvent(attempt: 3, maxAttempts: -1)"},
        {std::make_shared<FileUploadConfirmedEvent>("f1"), "FileUploadConfirmedEvent(fileId: f1)"},
        {std::make_shared<FileUploadFailedEvent>("f1", "boom"), "FileUploadFailedEvent(fileId: f1, error: boom)"},
        {std::make_shared<VideoRotationDetectedEvent>(90, "s1"), "VideoRotationDetectedEvent(rotation: 90, streamId: s1)"},
        {std::make_shared<ConversationsSyncedEvent>("sp", QList<ConversationSyncItem>{{"a"}, {"b"}},
                                                    QSet<QString>{"a", "b", "c"}),
         "ConversationsSyncedEvent(spaceId: sp, changed: 2, total: 3)"},
        {std::make_shared<RightPanelOpenedEvent>(RightPanelType::memberProfile),
         "RightPanelOpenedEvent(type: RightPanelType.memberProfile)"},
        {std::make_shared<CurrentSpaceChangedEvent>(), "CurrentSpaceChangedEvent(spaceId: null)"},
        {std::make_shared<SpaceUpdatedEvent>(Space{"s1", "Team"}), "SpaceUpdatedEvent(id: s1, name: Team)"},
    };
    // Calls go through a pointer to the base class, so each row also relies on toString()
    // dispatching to the concrete event. EXPECT_EQ lets the remaining rows run after a mismatch.
    for (const auto &c : cases) EXPECT_EQ(c.event->toString(), c.text);
}

TEST(AppEvents, InviteTokensNeverReachTheTextForm) {
    const SpaceInviteDeepLinkReceivedEvent withToken("s3cr3t-token", true);
    EXPECT_FALSE(withToken.toString().contains("s3cr3t"));
    EXPECT_EQ(withToken.toString(), "SpaceInviteDeepLinkReceivedEvent(token: ***, isInitial: true)");
    // An empty token prints as nothing instead of ***, so the text still shows whether a token was
    // present.
    EXPECT_EQ(SpaceInviteDeepLinkReceivedEvent("", false).toString(),
              "SpaceInviteDeepLinkReceivedEvent(token: , isInitial: false)");
    // Checks only that the token is absent, leaving the rest of the wording free to change.
    EXPECT_FALSE(InviteClaimedEvent("guest-token").toString().contains("guest-token"));
}

TEST(AppEvents, FrameDefaultsAndDerivedValues) {
    EXPECT_FALSE(InvitationsCheckedEvent({}).hasInvitations());
    EXPECT_TRUE(InvitationsCheckedEvent({PendingInvitation{"i1", "s1", "Team"}}).hasInvitations());

    const InviteClaimedEvent claimed("t");
    EXPECT_EQ(claimed.usesCount, 0);
    EXPECT_EQ(claimed.status, "used");

    const SoundboardPlayReceivedEvent play({.roomId = "r1"});
    EXPECT_EQ(play.soundType, "bundled");
    EXPECT_EQ(play.durationMs, 0);
    // Exact floating-point comparison works here because 0.0 is a default, not a computed result.
    EXPECT_EQ(play.volumeOffsetDb, 0.0);
    EXPECT_FALSE(play.spaceId.has_value());

    const VoicePresenceUpdatedEvent presence({.conversationId = "c1"});
    EXPECT_EQ(presence.profile, "conference");
    EXPECT_EQ(SoundboardRoomBusyEvent("r").retryAfter, std::chrono::milliseconds(0));
}

TEST(AppEvents, EveryEventCarriesItsCreationTime) {
    // Must be read before the event is constructed, as it is the lower bound. Both bounds are
    // inclusive because all three readings can fall in the same millisecond.
    const QDateTime before = QDateTime::currentDateTime();
    const SeqGapDetectedEvent event;
    EXPECT_GE(event.timestamp(), before);
    EXPECT_LE(event.timestamp(), QDateTime::currentDateTime());
    EXPECT_EQ(event.timestamp().timeSpec(), Qt::LocalTime);
}
