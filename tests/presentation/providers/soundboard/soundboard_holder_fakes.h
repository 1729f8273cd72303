/*
 * Lets soundboard tests run the real repository, use cases, settings and guard with only fakes
 * underneath. A test scripts the client, sets fields on the recording audio and moves the manual
 * clock, then reads back what was recorded. The parts are built from one another, so their
 * declaration order is also their build order.
 */
#pragma once

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/soundboard_repository_impl.h"
#include "data/services/soundboard/soundboard_audio_service.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"
#include "presentation/providers/soundboard/soundboard_audio_settings.h"
#include "presentation/providers/soundboard/soundboard_playback_guard.h"

#include "fake_websocket_client.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"

#include <QStringList>

#include <optional>

namespace vintorra::testing {

// Local playback as the holder sees it: every play is recorded; a play fails with what
// `failNext` holds, or waits until the test opens it when `holdPlays` is set.
class RecordingSoundboardAudio final : public SoundboardAudioService {
public:
    bool canResolve(const SoundboardSound &sound) const override { return !unresolvable.contains(sound.id); }
    QCoro::Task<> prefetch(SoundboardSound sound) override {
        prefetched << sound.id;
        co_return;
    }
    // Records the call before deciding its outcome, so a failed play still shows up in `played`.
    // The exception is kept in the returned task and reaches the caller when it awaits.
    QCoro::Task<> play(SoundboardSound sound, double volume, bool muted) override {
        played << sound.id;
        lastVolume = volume;
        lastMuted = muted;
        if (failNext) {
            // Copied out first, because the reset destroys the stored exception. Clearing it makes
            // the failure one-shot: the next play succeeds.
            const SoundboardAudioException failure = *failNext;
            failNext.reset();
            throw failure;
        }
        co_return;
    }
    QCoro::Task<QString> localFile(SoundboardSound sound) override {
        if (!canResolve(sound)) throw SoundboardAudioException::noAddress();
        co_return QStringLiteral("/sounds/") + sound.id;
    }
    void stopAll() override { ++stopAllCount; }
    void updatePreferredOutput(QList<SoundboardOutputDevice> devices, std::optional<QString> selectedId) override {
        // No selection is recorded as an empty string, so `routes` gains one entry per call.
        routes << selectedId.value_or(QString());
        lastDevices = devices;
        unconfirmed = false;
    }
    bool outputUnconfirmed() const override { return unconfirmed; }

    QStringList unresolvable;
    QStringList prefetched;
    QStringList played;
    QStringList routes;
    QList<SoundboardOutputDevice> lastDevices;
    std::optional<SoundboardAudioException> failNext;
    // Stays at -1 until the first play, which tells an untouched recorder from a play at volume 0.
    double lastVolume = -1;
    bool lastMuted = false;
    int stopAllCount = 0;
    bool unconfirmed = false;
};

// The in-call holder's collaborators over an in-memory WebSocket client and storage.
struct SoundboardHolderParts {
    ManualClock clock;
    FakeWebSocketClient client;
    ApiConfig config;
    ApiLogger logger;
    EventBus bus;
    MemoryStorageRepository storage;
    RecordingSoundboardAudio audio;
    // Must stay below client, config and logger and above the use cases, since members are
    // initialised in declaration order.
    SoundboardRepositoryImpl repository{client, config, logger};
    LoadSoundboardCatalogUseCase load{repository};
    PlaySoundboardSoundUseCase playUseCase{repository};
    StopSoundboardPlaybackUseCase stopUseCase{repository};
    SoundboardAudioSettings settings{storage};
    SoundboardPlaybackGuard guard{clock};
    std::optional<QString> me = QStringLiteral("u-me");
};

} // namespace vintorra::testing
