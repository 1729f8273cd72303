/*
 * Checks how the provider refreshes the portrait effect's support and state, and when it follows
 * camera changes. A scripted service counts the calls and can hold or fail its support query,
 * which keeps a refresh open while the test acts on the provider. The bus supplies the camera
 * switch, and the service's signal reports a changed effect without a refresh.
 */
#include "domain/events/call_events.h"
#include "domain/services/video_effects_service.h"
#include "presentation/providers/video_effects_provider.h"

#include "async_helpers.h"

#include <gtest/gtest.h>
// After the Qt headers: moc cannot read the C++ library headers this pulls in when they come first.
#include "core/utils/completer.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// A platform that does report the portrait effect; answers held until the test releases them.
class HeldEffects : public VideoEffectsService {
    Q_OBJECT
public:
    // The query is counted before it can wait or fail, so held and failed ones are included. An
    // empty hold answers without waiting.
    QCoro::Task<bool> isPortraitEffectSupported() override {
        ++supportQueries;
        if (hold) co_await hold->wait();
        if (fail) throw std::runtime_error("camera gone");
        co_return supported;
    }
    QCoro::Task<bool> isPortraitEffectActive() override { co_return active; }
    QCoro::Task<> startObserving() override {
        ++observeCalls;
        co_return;
    }
    QCoro::Task<> stopObserving() override {
        ++stopCalls;
        co_return;
    }
    void report(bool on) { Q_EMIT portraitEffectActiveChanged(on); }
    std::optional<Completer<bool>> hold;
    bool supported = true, active = true, fail = false;
    int supportQueries = 0, observeCalls = 0, stopCalls = 0;
};

} // namespace

TEST(VideoEffectsProvider, NoopServiceNotifiesTwicePerRefreshAndNeverActivates) {
    EventBus bus;
    NoopVideoEffectsService service;
    VideoEffectsProvider provider(bus, service);
    int notifications = 0;
    QObject::connect(&provider, &VideoEffectsProvider::changed, [&] { ++notifications; });
    runTask(provider.refresh());
    // One notification when the refresh starts and one when it ends, even though support and state
    // stay false.
    EXPECT_EQ(notifications, 2);
    EXPECT_FALSE(provider.portraitSupported());
    EXPECT_FALSE(provider.portraitActive());
    EXPECT_FALSE(provider.isRefreshing());
}

TEST(VideoEffectsProvider, OneRefreshAtATimeAndCameraSwitchRefreshes) {
    EventBus bus;
    HeldEffects service;
    service.hold = Completer<bool>();
    VideoEffectsProvider provider(bus, service);
    Pending<void> first(provider.refresh());
    Pending<void> second(provider.refresh());
    // A refresh requested during another returns at once and sends no query of its own.
    EXPECT_TRUE(second.done());
    EXPECT_EQ(service.supportQueries, 1);
    // The first refresh resumes inside this call, which is why its results are checked without
    // pumping.
    service.hold->complete(true);
    EXPECT_TRUE(first.done());
    EXPECT_TRUE(provider.portraitSupported());
    EXPECT_TRUE(provider.portraitActive());
    EXPECT_EQ(service.observeCalls, 1);

    // Removes the hold, so the refresh caused by the camera switch is answered directly.
    service.hold.reset();
    bus.emit(VideoInputDeviceChangedEvent());
    pumpEvents();
    EXPECT_EQ(service.supportQueries, 2);

    service.report(false);
    EXPECT_FALSE(provider.portraitActive());
}

TEST(VideoEffectsProvider, AFailingRefreshClearsTheFlagAndFails) {
    EventBus bus;
    HeldEffects service;
    service.fail = true;
    VideoEffectsProvider provider(bus, service);
    // The error reaches the caller, but the refreshing flag must still be cleared, or later
    // refreshes would be turned away as duplicates.
    EXPECT_THROW(runTask(provider.refresh()), std::runtime_error);
    EXPECT_FALSE(provider.isRefreshing());
    provider.dispose();
    EXPECT_EQ(service.stopCalls, 1);
    bus.emit(VideoInputDeviceChangedEvent());
    pumpEvents();
    // Still the one query of the failed refresh: after dispose() a camera switch no longer starts
    // another.
    EXPECT_EQ(service.supportQueries, 1);
}

#include "video_effects_provider_test.moc"
