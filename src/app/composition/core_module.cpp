#include "composition/modules.h"

#include "core/config/api_config.h"
#include "composition/module_helpers.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/services/connectivity_checker_impl.h"
#include "core/services/file_cache_service.h"
#include "core/utils/clock.h"
#include "core/utils/random_source.h"
#include "data/datasources/storage/storage_adapter.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "platform/device_info_service.h"
#include "data/infrastructure/media/gst/gst_test_camera.h"
#include "platform/qt_audio_player.h"
#include "platform/qt_camera_capture.h"
#include "platform/qt_video_player.h"
#include "platform/qt_connectivity_monitor.h"
#include "platform/qt_host_resolver.h"
#include "platform/file_reveal_service.h"
#include "platform/wake_lock_service.h"
#include "presentation/services/full_screen_host.h"
#include "presentation/services/media_playback_service.h"
#include "presentation/services/network_image_cache.h"
#include "presentation/services/snack_bar_service.h"

namespace vintorra {

namespace {
// The registry hands out process-wide objects it does not own.
template <typename T>
std::shared_ptr<T> unowned(T &object) {
    return std::shared_ptr<T>(&object, [](T *) {});
}
} // namespace

void registerCoreDependencies(ServiceLocator &locator, const ApiConfig &config) {
    // The sources of time and chance every timer, delay and jitter goes through.
    locator.registerSingleton<Clock>(std::make_shared<SystemClock>());
    locator.registerSingleton<Random>(std::make_shared<SystemRandom>());

    locator.registerSingleton<EventBus>(unowned(EventBus::instance()));
    locator.registerSingleton<ApiConfig>(std::make_shared<ApiConfig>(config));
    const std::shared_ptr<ApiLogger> logger = config.logger ? config.logger : std::make_shared<ApiLogger>();
    locator.registerSingleton<ApiLogger>(logger);
    locator.registerSingleton<LoggerInterface>(std::static_pointer_cast<LoggerInterface>(logger));

    std::shared_ptr<StorageAdapter> storageAdapter = createStorageAdapter(config.isDevelopment);
    locator.registerSingleton<StorageAdapter>(storageAdapter);
    auto storage = std::make_shared<StorageRepositoryImpl>(storageAdapter);
    locator.registerSingleton<StorageRepository>(storage);
    auto seqTracker = std::make_shared<SeqTracker>(*storage);
    locator.registerSingleton<SeqTracker>(seqTracker);
    joinSessionScope<SeqTracker>(locator);
    locator.registerSingleton<WebSocketClient>(std::make_shared<WebSocketClientImpl>(
        locator.get<ApiConfig>(), locator.get<EventBus>(), *seqTracker, locator.get<Clock>()));
    // Server events reach the features through their decoders, which each area registers here.
    locator.registerSingleton<FrameRouter>(std::make_shared<FrameRouter>(locator.get<WebSocketClient>()));

    locator.registerSingleton<DeviceInfoService>(std::make_shared<DeviceInfoService>());
    locator.registerSingleton<WakeLockService>(std::make_shared<WakeLockService>());
    // The connection manager's platform seams: the system resolver behind the "no internet" versus
    // "service unavailable" diagnosis, and the system's connectivity reports.
    auto resolver = std::make_shared<QtHostResolver>();
    locator.registerSingleton<HostResolver>(resolver);
    locator.registerSingleton<ConnectivityChecker>(
        std::make_shared<ConnectivityCheckerImpl>(*resolver, locator.get<Clock>()));
    locator.registerSingleton<ConnectivityMonitor>(std::make_shared<QtConnectivityMonitor>());
    // Downloaded files and pictures are the signed-in user's: a sign-out empties both caches.
    locator.registerSingleton<FileCacheService>(std::make_shared<FileCacheService>(logger));
    joinSessionScope<FileCacheService>(locator);
    locator.registerSingleton<FileRevealServiceInterface>(std::make_shared<FileRevealService>());
    // The composer's camera: the system's, or GStreamer's test picture in the pattern given by
    // VINTORRA_TEST_CAMERA ("smpte", "red", …) for a run on a machine without one.
    if (const QString pattern = qEnvironmentVariable("VINTORRA_TEST_CAMERA"); !pattern.isEmpty())
        locator.registerSingleton<CameraCapture>(std::shared_ptr<CameraCapture>(createGstTestCamera({pattern, 640, 480})));
    else
        locator.registerSingleton<CameraCapture>(std::make_shared<QtCameraCapture>(locator.get<Clock>()));
    // Pictures by address (avatars, saved images, message media); nothing is touched before first use.
    locator.registerSingleton<NetworkImageCache>(std::make_shared<NetworkImageCache>());
    joinSessionScope<NetworkImageCache>(locator);
    // The one audio player of every audio attachment; its player is made on the first play.
    locator.registerSingleton<MediaPlaybackService>(std::make_shared<MediaPlaybackService>(
        locator.get<EventBus>(), [] { return std::make_unique<QtAudioPlayer>(); }));
    joinSessionScope<MediaPlaybackService>(locator);
    // The window's full-screen layer (viewer, player, editor) closes at sign-out.
    locator.registerSingleton<FullScreenHost>(std::make_shared<FullScreenHost>(nullptr));
    joinSessionScope<FullScreenHost>(locator);
    // The window's notices: one shown at sign-out (a download's "Сохранено:" with its path) goes.
    locator.registerSingleton<SnackBarService>(std::make_shared<SnackBarService>(locator.get<Clock>()));
    joinSessionScope<SnackBarService>(locator);
    // Each full-screen video has a player of its own, made when the screen opens.
    locator.registerSingleton<VideoPlayerFactory>(
        std::make_shared<VideoPlayerFactory>(VideoPlayerFactory{[] { return std::make_unique<QtVideoPlayer>(); }}));
}

} // namespace vintorra
