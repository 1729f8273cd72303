/*
 * Runs a method channel against handlers set in the same process: an unserved call fails with a
 * code, a served one returns the handler's result, and a plain send arrives only once events are
 * pumped. The appearance service is then driven over its own channel, first unserved and then
 * refused, and has to complete both times. Handlers capture test locals by reference, so each test
 * that sets one takes it off again with an empty handler before it ends.
 */
#include "platform/method_channel.h"
#include "platform/native_appearance_service.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::pumpEvents;
using vintorra::testing::runTask;

namespace {

TEST(MethodChannel, UnservedChannelFailsWithMissingPlugin) {
    const MethodChannel channel("test/unserved");
    try {
        runTask(channel.invokeMethod("anything"));
        FAIL();
    } catch (const MethodChannelException &e) {
        EXPECT_EQ(e.code(), "missing_plugin");
    }
}

TEST(MethodChannel, HandlerAnswersAndSendDeliversLater) {
    const MethodChannel channel("test/echo");
    QStringList seen;
    channel.setMethodCallHandler([&](const MethodCall &call) {
        seen.append(call.method);
        if (call.method == "echo") return MethodResult::success(call.arguments);
        return MethodResult::notImplemented();
    });
    EXPECT_EQ(runTask(channel.invokeMethod("echo", 42)).toInt(), 42);
    EXPECT_THROW(runTask(channel.invokeMethod("nope")), MethodChannelException);

    seen.clear();
    channel.send("echo", 1);
    EXPECT_TRUE(seen.isEmpty()) << "a send never runs inside the sender's call";
    pumpEvents();
    EXPECT_EQ(seen, QStringList{"echo"});
    channel.setMethodCallHandler({});
    EXPECT_FALSE(channel.hasHandler());
}

TEST(NativeAppearanceService, SendsTheModeAndSwallowsFailures) {
    // Unserved (the desktop host): completes without an error.
    NativeAppearanceService service;
    runTask(service.setThemeMode(ThemeMode::Dark));

    const MethodChannel channel(NativeAppearanceService::kChannelName);
    QVariantMap received;
    channel.setMethodCallHandler([&](const MethodCall &call) {
        received = call.arguments.toMap();
        // The handler records the call and then refuses it: the mode checked below proves
        // delivery, and runTask returning normally proves that the error stays inside the service.
        return MethodResult::error("boom", "refused");
    });
    runTask(service.setThemeMode(ThemeMode::Light));
    EXPECT_EQ(received.value("mode").toString(), "light");
    channel.setMethodCallHandler({});
}

} // namespace
