/*
 * Exercises the start of the program in its two halves: setupDependencies fills the service
 * locator from a core function and a list of area modules, and runStartupSteps then works through
 * a list of named steps. Most tests put small logging functions in place of the real modules or
 * steps and compare the log, so what is checked is order and fault tolerance rather than the
 * services themselves. The locator is a single shared instance, which the fixture empties after
 * each test so that no registration leaks into the next.
 */
#include "core/config/api_config.h"
#include "composition/modules.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "data/repositories/chat_settings_repository_impl.h"
#include "domain/repositories/storage_repository.h"
#include "presentation/navigation/desktop_deep_link_handler.h"
#include "presentation/navigation/session_state_source.h"
#include "presentation/navigation/space_list_source.h"
#include "presentation/providers/messages/chat_settings_provider.h"
#include "startup_sequence.h"
#include "support/async_helpers.h"
#include "support/memory_storage_repository.h"

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::Pending;
using vintorra::testing::pumpEvents;
using vintorra::testing::runTask;

namespace {

// A step that finishes only when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    void release() {
        // Set before the signal goes out, so a coroutine resumed by it, or one that starts waiting
        // later, already finds the gate open.
        open = true;
        Q_EMIT opened();
    }
    QCoro::Task<> wait() {
        // Without the check, a wait begun after release() would suspend for a signal that has
        // already been sent and never finish.
        if (!open) co_await qCoro(this, &Gate::opened);
    }
    bool open = false;
signals:
    void opened();
};

class StartupSequenceTest : public ::testing::Test {
protected:
    void TearDown() override { ServiceLocator::instance().reset(); }
};

TEST_F(StartupSequenceTest, ModulesRegisterInTheirFixedOrder) {
    QStringList calls;
    std::vector<AreaModule> modules;
    for (const AreaModule &real : standardAreaModules()) {
        // Keeps the real names and their order but swaps the bodies for logging. The name is
        // captured by value because the function runs after the loop variable is gone.
        modules.push_back({real.name, [&calls, name = real.name](ServiceLocator &) { calls.append(name); }});
    }
    auto &locator = ServiceLocator::instance();
    setupDependencies(locator, ApiConfig{},
                      [&](ServiceLocator &l, const ApiConfig &) {
                          calls.append("core");
                          // The logging modules register nothing, so the bus has to come from the
                          // core function.
                          l.registerSingleton<EventBus>(std::make_shared<EventBus>());
                      },
                      modules);
    EXPECT_EQ(calls, (QStringList{"core", "accounts", "users", "spaces", "messages", "conversations", "calls",
                                  "notifications", "presence", "appearance", "platform", "memes", "integrations"}));
    // The desktop deep-link handler is registered after the modules, on the registry's bus.
    ASSERT_TRUE(locator.isRegistered<DesktopDeepLinkHandler>());
    // Registering doesn't start the handler; that is left to the DesktopDeepLinkHandler.initialize
    // step.
    EXPECT_FALSE(locator.get<DesktopDeepLinkHandler>().isInitialized());
}

TEST_F(StartupSequenceTest, AModuleMissingItsDependenciesDoesNotStopTheOthers) {
    QStringList calls;
    auto &locator = ServiceLocator::instance();
    setupDependencies(
        locator, ApiConfig{},
        [](ServiceLocator &l, const ApiConfig &) { l.registerSingleton<EventBus>(std::make_shared<EventBus>()); },
        {{"broken", [&](ServiceLocator &l) {
              // Logged before the failing lookup, so the list proves that the module was entered
              // and not skipped.
              calls.append("broken");
              l.get<QObject>();  // never registered
          }},
         {"next", [&](ServiceLocator &) { calls.append("next"); }}});
    EXPECT_EQ(calls, (QStringList{"broken", "next"}));
    // The start screens still have something to read.
    EXPECT_TRUE(locator.isRegistered<SessionStateSource>());
    // Neither module above registers this source or the session one, so both must come from
    // setupDependencies itself.
    EXPECT_TRUE(locator.isRegistered<SpaceListSource>());
    EXPECT_TRUE(locator.isRegistered<DesktopDeepLinkHandler>());
}

TEST_F(StartupSequenceTest, StepsComeInTheirFixedOrderAndOnlyPushLinksAreNotAwaited) {
    // Just the names and the awaited flags are read and no step is run, so an empty locator is
    // enough.
    const auto steps = standardStartupSteps(ServiceLocator::instance(), {});
    QStringList names;
    QStringList started;
    for (const auto &s : steps) {
        names.append(s.name);
        if (!s.awaited) started.append(s.name);
    }
    EXPECT_EQ(names, (QStringList{"SeqTracker.init", "FileUploadService.init", "BadgeCoordinator.loadBadgePreference",
                                  "initFileLogging", "LocalNotifications.init", "AppUpdateProvider.initialize",
                                  "AppearanceProvider.loadSettings", "ChatSettingsProvider.loadSettings",
                                  "PushDeepLinkHandler.initialize", "DesktopDeepLinkHandler.initialize",
                                  "SpaceInviteJoinProvider.initialize", "routeLaunchNotification"}));
    EXPECT_EQ(started, QStringList{"PushDeepLinkHandler.initialize"});
}

// The Enter key's stored choice is in effect from the start: its step reads it.
TEST_F(StartupSequenceTest, TheChatSettingsStepReadsTheStoredEnterChoice) {
    auto &locator = ServiceLocator::instance();
    auto storage = std::make_shared<vintorra::testing::MemoryStorageRepository>();
    // Stored before the provider exists, so the check for "send" below also shows that building
    // the provider doesn't read the storage.
    storage->values.insert("chat_enter_key_behavior", "newline");
    locator.registerSingleton<StorageRepository>(storage);
    locator.registerSingleton<ChatSettingsRepository>(std::make_shared<ChatSettingsRepositoryImpl>(*storage));
    locator.registerSingleton<ChatSettingsProvider>(std::make_shared<ChatSettingsProvider>(locator.get<ChatSettingsRepository>()));
    ASSERT_EQ(locator.get<ChatSettingsProvider>().enterKeyBehaviorName(), "send");

    for (StartupStep &step : standardStartupSteps(locator, {})) {
        // The other steps belong to services this test doesn't register, so they are passed over.
        if (step.name != "ChatSettingsProvider.loadSettings") continue;
        // A step may carry an empty function, as "missing" does in the next test; calling that
        // would throw std::bad_function_call or the like instead of failing with a clear message.
        ASSERT_TRUE(step.run) << "the chat settings exist in this client";
        runTask(step.run());
    }
    EXPECT_EQ(locator.get<ChatSettingsProvider>().enterKeyBehaviorName(), "newline");
}

TEST_F(StartupSequenceTest, AnAwaitedStepHoldsBackTheNextButAStartedOneDoesNot) {
    QStringList log;
    // The log and both gates are captured by reference, and the background step resumes after the
    // run itself is done, so they are declared ahead of the run and outlive it.
    Gate first;
    Gate background;
    std::vector<StartupStep> steps;
    steps.push_back({"first", true, [&]() -> QCoro::Task<> {
                         log.append("first begins");
                         co_await first.wait();
                         log.append("first ends");
                     }});
    steps.push_back({"background", false, [&]() -> QCoro::Task<> {
                         log.append("background begins");
                         co_await background.wait();
                         log.append("background ends");
                     }});
    // An empty function is passed over: it adds nothing to the log and doesn't fail the run.
    steps.push_back({"missing", true, {}});
    steps.push_back({"failing", true, [&]() -> QCoro::Task<> {
                         log.append("failing");
                         throw std::runtime_error("boom");
                         // Never reached, but it makes the lambda a coroutine, so the exception
                         // ends up in the returned task instead of leaving the call directly.
                         co_return;
                     }});
    steps.push_back({"last", true, [&]() -> QCoro::Task<> {
                         log.append("last");
                         co_return;
                     }});
    Pending<void> run(runStartupSteps(std::move(steps)));
    pumpEvents();
    // With events processed and the first gate still closed, no later step may have begun, not
    // even the one that isn't awaited.
    EXPECT_EQ(log, QStringList{"first begins"});
    first.release();
    ASSERT_TRUE(vintorra::testing::spinUntil([&] { return run.done(); }));
    EXPECT_FALSE(run.failed()) << "a failing step does not stop the start";
    // The run is done while "background ends" is still absent: the runner started that step and
    // went on without it.
    EXPECT_EQ(log, (QStringList{"first begins", "first ends", "background begins", "failing", "last"}));
    background.release();
    // Five entries are logged so far, so the sixth can come just from the released background
    // step.
    ASSERT_TRUE(vintorra::testing::spinUntil([&] { return log.size() == 6; }));
    EXPECT_EQ(log.last(), "background ends");
}

// The order of the keys is part of the expected text; the first argument fills WS_URL and the
// second UPDATE_URL.
TEST(StartupEnvironment, LineEndsWithTheEmptyCdnBase) {
    EXPECT_EQ(environmentLine("ws://127.0.0.1:1/ws", "http://127.0.0.1:1/u.json", ""),
              "[AppEnvironment] ENV=production, WS_URL=ws://127.0.0.1:1/ws, UPDATE_URL=http://127.0.0.1:1/u.json, "
              "SOUNDBOARD_BUNDLED_CDN_BASE=");
}

} // namespace

#include "startup_sequence_test.moc"
