#pragma once

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/soundboard_repository_impl.h"
#include "data/services/soundboard/soundboard_audio_service_impl.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"
#include "presentation/providers/soundboard/soundboard_audio_settings.h"
#include "presentation/providers/soundboard/soundboard_playback_guard.h"
#include "presentation/providers/soundboard/soundboard_provider.h"

#include "memory_storage_repository.h"
#include "watched_sound_players.h"

#include <QTemporaryDir>

namespace vintorra::testing {

// A call member's in-call soundboard over the member's own connection, composed as the soundboard
// area composes it, playing on watched real players into a fakesink. Whoever hands the member's
// soundboard frames to `bus` decides how they arrive.
struct MemberSoundboard {
    MemberSoundboard(WebSocketClient &ws, const ApiConfig &config, Clock &clock, EventBus &bus, const QString &userId)
        : repository(ws, config, logger),
          audio(SoundboardAudioServiceImpl::Options{QString(), cache.path()}, players, clock, logger),
          guard(clock),
          holder(SoundboardProvider::Dependencies{audio, settings, guard, load, play, stop, bus, clock,
                                                  [userId] { return std::optional<QString>(userId); }}) {}

    ApiLogger logger{LogLevel::error};
    QTemporaryDir cache;
    WatchedSoundPlayers players;
    MemoryStorageRepository storage;
    SoundboardRepositoryImpl repository;
    SoundboardAudioServiceImpl audio;
    SoundboardAudioSettings settings{storage};
    SoundboardPlaybackGuard guard;
    LoadSoundboardCatalogUseCase load{repository};
    PlaySoundboardSoundUseCase play{repository};
    StopSoundboardPlaybackUseCase stop{repository};
    SoundboardProvider holder;
};

} // namespace vintorra::testing
