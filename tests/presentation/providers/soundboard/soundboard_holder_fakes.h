#pragma once

#include "data/services/soundboard/soundboard_audio_service.h"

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
    QCoro::Task<> play(SoundboardSound sound, double volume, bool muted) override {
        played << sound.id;
        lastVolume = volume;
        lastMuted = muted;
        if (failNext) {
            const SoundboardAudioException failure = *failNext;
            failNext.reset();
            throw failure;
        }
        co_return;
    }
    void stopAll() override { ++stopAllCount; }
    void updatePreferredOutput(QList<SoundboardOutputDevice> devices, std::optional<QString> selectedId) override {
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
    double lastVolume = -1;
    bool lastMuted = false;
    int stopAllCount = 0;
    bool unconfirmed = false;
};

} // namespace vintorra::testing
