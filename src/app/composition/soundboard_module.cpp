#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/infrastructure/media/gst/gst_audio_decoder.h"
#include "data/repositories/soundboard_audio_processing_repository_impl.h"
#include "data/repositories/soundboard_repository_impl.h"
#include "data/services/soundboard/sound_player_service.h"
#include "data/services/soundboard/soundboard_audio_service_impl.h"
#include "domain/repositories/file_repository.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/manage_soundboard_sound_use_cases.h"
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"
#include "domain/use_cases/soundboard/probe_soundboard_audio_use_case.h"
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/soundboard/rtc_soundboard_binder.h"
#include "presentation/providers/soundboard/soundboard_audio_settings.h"
#include "presentation/providers/soundboard/soundboard_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"

#include <QDir>
#include <QStandardPaths>

namespace vintorra {

// The soundboard of calls: its commands, the local players and their file cache, the volume
// settings and the in-call holder. Part of the calls area, registered after the call engine.
void registerSoundboardDependencies(ServiceLocator &locator) {
    Clock &clock = locator.get<Clock>();
    locator.registerSingleton<SoundboardRepository>(std::make_shared<SoundboardRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>()));
    registerUseCaseOn<LoadSoundboardCatalogUseCase, SoundboardRepository>(locator);
    registerUseCaseOn<PlaySoundboardSoundUseCase, SoundboardRepository>(locator);
    registerUseCaseOn<StopSoundboardPlaybackUseCase, SoundboardRepository>(locator);
    registerUseCaseOn<UpdateSoundboardSoundUseCase, SoundboardRepository>(locator);
    registerUseCaseOn<DeleteSoundboardSoundUseCase, SoundboardRepository>(locator);
    // The file repository comes from the profile area, which may register after this one.
    locator.registerFactory<UploadSoundboardSoundUseCase>([&locator] {
        return std::make_shared<UploadSoundboardSoundUseCase>(locator.get<FileRepository>(), locator.get<SoundboardRepository>());
    });

    // The sound editor's probe and trim, on the local decoder; trimmed copies go to the temporary folder.
    if (!locator.isRegistered<AudioDecoder>())
        locator.registerSingleton<AudioDecoder>(std::shared_ptr<AudioDecoder>(createGstAudioDecoder().release()));
    locator.registerSingleton<SoundboardAudioProcessingRepository>(std::make_shared<SoundboardAudioProcessingRepositoryImpl>(
        locator.get<AudioDecoder>(), clock, QDir::tempPath()));
    registerUseCaseOn<ProbeSoundboardAudioUseCase, SoundboardAudioProcessingRepository>(locator);
    registerUseCaseOn<PrepareSoundboardAudioUseCase, SoundboardAudioProcessingRepository>(locator);

    // The local players come with the call sounds, registered by the calls area before this one.
    if (!locator.isRegistered<SoundboardAudioService>()) {
        SoundboardAudioServiceImpl::Options options;
        options.soundsBaseUrl = locator.get<ApiConfig>().soundboardBundledCdnBase;
        options.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/soundboard_cache");
        locator.registerSingleton<SoundboardAudioService>(std::make_shared<SoundboardAudioServiceImpl>(
            options, locator.get<SoundPlayerFactory>(), clock, locator.get<ApiLogger>()));
    }
    locator.registerSingleton<SoundboardAudioSettings>(std::make_shared<SoundboardAudioSettings>(locator.get<StorageRepository>()));
    locator.registerSingleton<SoundboardPlaybackGuard>(std::make_shared<SoundboardPlaybackGuard>(clock));
    locator.registerSingleton<SoundboardProvider>(std::make_shared<SoundboardProvider>(SoundboardProvider::Dependencies{
        locator.get<SoundboardAudioService>(), locator.get<SoundboardAudioSettings>(), locator.get<SoundboardPlaybackGuard>(),
        locator.get<LoadSoundboardCatalogUseCase>(), locator.get<PlaySoundboardSoundUseCase>(),
        locator.get<StopSoundboardPlaybackUseCase>(), locator.get<EventBus>(), clock, [&locator]() -> std::optional<QString> {
            if (!locator.isRegistered<CurrentUserSource>()) return std::nullopt;
            const std::optional<User> user = locator.get<CurrentUserSource>().currentUser();
            if (!user) return std::nullopt;
            return user->userId;
        }}));
    joinSessionScope<SoundboardProvider>(locator);

    // The holder follows the user's call from start-up on; the spaces and conversations areas are
    // registered before the calls area, and a registry without them binds direct calls only.
    locator.registerSingleton<RtcSoundboardBinder>(std::make_shared<RtcSoundboardBinder>(RtcSoundboardBinder::Sources{
        locator.get<RtcProvider>(), locator.get<SoundboardProvider>(), locator.find<ConversationsProvider>(),
        locator.find<SpacesProvider>(), locator.find<SpaceTagsProvider>()}));
}

} // namespace vintorra
