// The wait after a registration for the service to accept the invitations that waited for the new
// account: it hears the decoded notice, never the raw frames.
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "domain/use_cases/auth/wait_for_invitation_activation_use_case.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/fake_websocket_client.h"
#include "support/frame_decoders.h"
#include "support/json_helpers.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Members are built in the order written, and the use case comes last because it takes the
// decoder, bus, logger and clock by reference. The frame decoders sit on the client, so a pushed
// frame passes through them before the use case hears of it.
struct WaitForInvitationActivationTest : ::testing::Test {
    FakeWebSocketClient client;
    FrameDecoders decoders{client};
    EventBus bus;
    EventRecorder events{bus};
    ApiLogger logger;
    ManualClock clock;
    WaitForInvitationActivationUseCase useCase{decoders.invitations, bus, logger, clock};

    void push(const char *frame) { client.pushEvent(jsonObject(frame)); }
};

} // namespace

TEST_F(WaitForInvitationActivationTest, TheFirstNoticeInTheWaitIsPublishedOnce) {
    // The wait is started before the frames are pushed, so that the notices fall inside it.
    Pending<Result<void>> wait(useCase.execute());
    push(R"({"type": "space.created", "payload": {"space_id": "s1"}})");
    push(R"({"type": "space.invitations_accepted", "payload": {"accepted_count": 2, "space_ids": ["s1", "s2"]}})");
    push(R"({"type": "space.invitations_accepted", "payload": {"accepted_count": 5}})");
    // All three frames are already in when the event loop runs. The space.created frame must not
    // end the wait, and the second notice, with count 5, must not be published.
    pumpEvents();
    ASSERT_TRUE(wait.done());
    EXPECT_TRUE(wait.value().isSuccess());
    EXPECT_EQ(events.texts(), QStringList{"InvitationsActivatedEvent(acceptedCount: 2, spaceIds: s1,s2)"});

    // Once the wait is over, later notices are not its business.
    push(R"({"type": "space.invitations_accepted", "payload": {"accepted_count": 1}})");
    clock.advance(20s);
    pumpEvents();
    EXPECT_EQ(events.texts().size(), 1);
}

TEST_F(WaitForInvitationActivationTest, TenQuietSecondsEndTheWaitWithoutAnEvent) {
    Pending<Result<void>> wait(useCase.execute());
    // The limit is approached from below: after 9 seconds the wait still runs, and one more second
    // makes 10 and ends it as a success.
    clock.advance(9s);
    pumpEvents();
    EXPECT_FALSE(wait.done());
    clock.advance(1s);
    pumpEvents();
    ASSERT_TRUE(wait.done());
    EXPECT_TRUE(wait.value().isSuccess());
    EXPECT_TRUE(events.texts().isEmpty());
}

TEST_F(WaitForInvitationActivationTest, AnUnreadableNoticeIsDroppedAndTheWaitGoesOn) {
    LogCapture log;
    Pending<Result<void>> wait(useCase.execute());
    // The count is text where a number is needed, and the next frame has no payload at all. Each
    // is dropped with one log line, hence the count of 2.
    push(R"({"type": "space.invitations_accepted", "payload": {"accepted_count": "two"}})");
    push(R"({"type": "space.invitations_accepted"})");
    pumpEvents();
    EXPECT_FALSE(wait.done());
    EXPECT_EQ(log.count("FrameRouter: dropped"), 2);

    // A valid notice still gets through, so the two dropped ones neither ended the wait nor broke
    // the listening.
    push(R"({"type": "space.invitations_accepted", "payload": {"accepted_count": 1, "space_ids": ["s3"]}})");
    pumpEvents();
    ASSERT_TRUE(wait.done());
    EXPECT_EQ(events.texts(), QStringList{"InvitationsActivatedEvent(acceptedCount: 1, spaceIds: s3)"});
}
