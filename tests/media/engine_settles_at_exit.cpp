// The media engine's threads hand their late answers (a statistics reply, a promise dropped with
// its element) to the UI thread as posted events. After the last test of the run those events
// would be dropped with the application object, and the coroutines waiting for them would stay
// suspended past the end of the process, holding the transports and tracks they had: the leak
// checker rightly reports them. Before the process ends, every call pipeline is let go and what the
// engine's threads posted is run, as the running client does while its event loop turns.
#include "data/infrastructure/media/gst/gst_support.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

namespace {

class MediaEngineSettlesAtExit : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_TRUE(vintorra::testing::spinUntil([] { return vintorra::gstmedia::livePipelineCount() == 0; }))
            << "a call pipeline outlived every test";
        // A resumed coroutine may post once more (its own clean-up), so a few rounds.
        vintorra::testing::pumpEvents(10);
    }
};

[[maybe_unused]] const ::testing::Environment *const mediaEngineSettlesAtExit =
    ::testing::AddGlobalTestEnvironment(new MediaEngineSettlesAtExit);

} // namespace
