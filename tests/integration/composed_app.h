#pragma once

// The client's registry filled as the program fills it (the real area modules, WebSocket client and
// connection manager), over the test's clock, secure store, bus, random source and network seams.
// The registry is the process-wide one, so one composed client runs at a time.
#include "composition/module_helpers.h"
#include "composition/modules.h"
#include "composition/shutdown.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/services/file_cache_service.h"
#include "core/utils/random_source.h"
#include "data/datasources/storage/storage_adapter.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "domain/services/connectivity_checker.h"
#include "platform/device_info_service.h"
#include "platform/wake_lock_service.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/services/full_screen_host.h"
#include "presentation/services/media_playback_service.h"
#include "presentation/services/network_image_cache.h"
#include "presentation/services/snack_bar_service.h"
#include "support/async_helpers.h"
#include "support/fake_audio_player.h"
#include "support/fake_connectivity_checker.h"
#include "support/fake_connectivity_monitor.h"
#include "support/in_memory_storage_adapter.h"
#include "support/manual_clock.h"
#include "support/qml_harness.h"
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace vintorra::testing {

template <typename T>
std::shared_ptr<T> unowned(T &object) {
    return std::shared_ptr<T>(&object, [](T *) {});
}

struct ComposedApp {
    ManualClock clock;
    EventBus bus;
    SeededRandom random{5};
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    FakeConnectivityChecker checker;
    FakeConnectivityMonitor monitor;
    QTemporaryDir cacheFolder;  // where the downloaded files and pictures are kept
    ServiceLocator &locator = ServiceLocator::instance();

    // The core module's registrations, with the test's clock, store, bus and network seams.
    void registerCore(ServiceLocator &l, const ApiConfig &config) {
        l.registerSingleton<Clock>(unowned<Clock>(clock));
        l.registerSingleton<Random>(unowned<Random>(random));
        l.registerSingleton<EventBus>(unowned(bus));
        l.registerSingleton<ApiConfig>(std::make_shared<ApiConfig>(config));
        auto logger = std::make_shared<ApiLogger>();
        l.registerSingleton<ApiLogger>(logger);
        l.registerSingleton<LoggerInterface>(std::static_pointer_cast<LoggerInterface>(logger));
        l.registerSingleton<StorageAdapter>(std::static_pointer_cast<StorageAdapter>(adapter));
        auto storage = std::make_shared<StorageRepositoryImpl>(adapter);
        l.registerSingleton<StorageRepository>(storage);
        auto seq = std::make_shared<SeqTracker>(*storage);
        l.registerSingleton<SeqTracker>(seq);
        joinSessionScope<SeqTracker>(l);
        l.registerSingleton<WebSocketClient>(std::make_shared<WebSocketClientImpl>(l.get<ApiConfig>(), bus, *seq, clock));
        l.registerSingleton<FrameRouter>(std::make_shared<FrameRouter>(l.get<WebSocketClient>()));
        l.registerSingleton<DeviceInfoService>(std::make_shared<DeviceInfoService>());
        l.registerSingleton<ConnectivityChecker>(unowned<ConnectivityChecker>(checker));
        l.registerSingleton<ConnectivityMonitor>(unowned<ConnectivityMonitor>(monitor));
        l.registerSingleton<FileCacheService>(std::make_shared<FileCacheService>(nullptr, cacheFolder.path()));
        joinSessionScope<FileCacheService>(l);
        l.registerSingleton<NetworkImageCache>(std::make_shared<NetworkImageCache>(cacheFolder.path()));
        joinSessionScope<NetworkImageCache>(l);
        // The shared audio, over a stand-in of the real player.
        l.registerSingleton<MediaPlaybackService>(
            std::make_shared<MediaPlaybackService>(bus, [] { return std::make_unique<FakeAudioPlayer>(); }));
        joinSessionScope<MediaPlaybackService>(l);
        l.registerSingleton<FullScreenHost>(std::make_shared<FullScreenHost>(nullptr));
        joinSessionScope<FullScreenHost>(l);
        l.registerSingleton<WakeLockService>(std::make_shared<WakeLockService>());
        l.registerSingleton<SnackBarService>(std::make_shared<SnackBarService>(clock));
        joinSessionScope<SnackBarService>(l);
        // No update feed: a test reaches nothing beyond its loopback service.
        UpdateConfig updates;
        updates.autoCheckEnabled = false;
        l.registerSingleton<UpdateConfig>(std::make_shared<UpdateConfig>(updates));
    }

    // Fills the registry as the program does; the authentication holder starts its check here.
    void startApp(const QString &wsUrl, const std::vector<AreaModule> &areas) {
        ApiConfig config;
        config.wsUrl = wsUrl;
        // As the compiled-in configuration: a logger that keeps errors.
        config.logger = std::make_shared<ApiLogger>(LogLevel::error);
        setupDependencies(
            locator, config, [this](ServiceLocator &l, const ApiConfig &c) { registerCore(l, c); }, areas);
        runTask(locator.get<SeqTracker>().init());
    }

    // The program's composition with every area against `wsUrl`, signed in as the login page does.
    ::testing::AssertionResult startSignedIn(const QString &wsUrl, const QString &email, const QString &password) {
        startApp(wsUrl, standardAreaModules());
        AuthProvider &auth = locator.get<AuthProvider>();
        if (!spinUntil([&] { return auth.state() == AuthState::unauthenticated; }))
            return ::testing::AssertionFailure() << "the sign-in was never offered";
        runTask(auth.login(email, password));
        if (auth.state() != AuthState::authenticated) return ::testing::AssertionFailure() << "not signed in";
        return ::testing::AssertionSuccess();
    }

    // As the program ends: what is in flight fails first, then the registry goes. Waits the test
    // did not run out (the catch-up's jitter) run out here, while their owners still live.
    void endApp() {
        if (closedAsTheProgramCloses) return;
        closeConnectionsForShutdown(locator);
        clock.advance(std::chrono::minutes(1));
        locator.reset();
    }

    // Exactly as the program ends (appMain): connections closed, the registry torn down, and no
    // clock moves any more. Whatever still waits on the clock afterwards waits for good.
    void closeAsTheProgramCloses() {
        closeConnectionsForShutdown(locator);
        locator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedAsTheProgramCloses = true;
    }
    bool closedAsTheProgramCloses = false;

    // The application's pages as the root window holds them, with the snack bar, the main screen
    // asked for. False when the window did not load (its errors stay in the harness).
    bool showApplicationPages(std::unique_ptr<QmlHarness> &harness, QSize size = {1280, 800}) {
        harness = std::make_unique<QmlHarness>();
        if (!harness->loadInline(R"(
            Item {
                AppPageStack { id: pages; anchors.fill: parent; noticeRoom: notices.noticeRoom }
                SnackBarHost {
                    id: notices
                    anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                    clearance: pages.noticeClearance
                }
            })",
                                 size))
            return false;
        locator.get<Navigator>().replaceAll("/main");
        return true;
    }

    // With VINTORRA_SCREENSHOTS set, the window as it is now in the light and the dark theme
    // (`name`-light.png, `name`-dark.png) for a person to look at; the light theme stays.
    void reviewInBothThemes(QmlHarness &window, const QString &name) {
        auto &theme = locator.get<AppTheme>();
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            theme.setThemeMode(mode);
            theme.settle();
            window.settle();
            window.saveForReview(name + (mode == ThemeMode::Light ? "-light" : "-dark"));
        }
        theme.setThemeMode(ThemeMode::Light);
        theme.settle();
    }

    // Moves the clock by `total` in steps, letting what is ready on loopback run after each.
    void letTimePass(Millis total, Millis step = 500ms) {
        for (Millis passed{0}; passed < total; passed += step) {
            clock.advance(step);
            pumpEvents();
        }
    }

    // Moves the clock in steps, letting loopback I/O run after each, until `done` or `limit`.
    bool advanceUntil(const std::function<bool()> &done, Millis limit, Millis step = 500ms) {
        for (Millis passed{0}; passed <= limit; passed += step) {
            spinUntil([&] { return done(); }, 50);
            if (done()) return true;
            clock.advance(step);
            pumpEvents();
        }
        return done();
    }
};

} // namespace vintorra::testing
