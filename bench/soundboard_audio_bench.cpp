// The sound editor's work on a picked 20-second file (48 kHz mono WAV, about 1.9 MB), on the real
// GStreamer decoder, as the editor asks for it:
//  - ProbeTwentySecondFile: its length and 72-point waveform (what the trim editor waits for);
//  - TrimFiveSecondsOfTwentySecondFile: a 5-second fragment from its middle cut out and written as
//    AAC in MP4 (what "Отправить" waits for before the upload starts).
// Wall time per operation, the decoding on the decoder's worker thread included.
#include "core/utils/clock.h"
#include "data/infrastructure/media/gst/gst_audio_decoder.h"
#include "data/repositories/soundboard_audio_processing_repository_impl.h"
#include "domain/use_cases/soundboard/probe_soundboard_audio_use_case.h"

#include "async_helpers.h"
#include "quiet_benchmark_main.h"
#include "wav_writer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct Workbench {
    SystemClock clock;
    QTemporaryDir folder;
    std::unique_ptr<AudioDecoder> decoder = createGstAudioDecoder();
    SoundboardAudioProcessingRepositoryImpl repository{*decoder, clock, folder.path()};
    ProbeSoundboardAudioUseCase probe{repository};
    PrepareSoundboardAudioUseCase prepare{repository};
    QString source = folder.path() + QStringLiteral("/twenty.wav");

    Workbench() {
        // A tone whose level rises and falls, so the waveform has a shape to compute.
        writeToneWav(source, 20000, 48000, [](double t) { return 0.2 + 0.6 * std::abs(std::sin(t)); });
    }
};

Workbench &bench() {
    static Workbench w;
    return w;
}

void ProbeTwentySecondFile(benchmark::State &state) {
    Workbench &w = bench();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const Result<SoundboardAudioInfo> info = runTask(w.probe.execute(w.source), 60000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (info.isFailure() || info.value().waveform.size() != ProbeSoundboardAudioUseCase::kWaveformPoints) {
            state.SkipWithError("the probe failed");
            break;
        }
        state.counters["duration_ms"] = double(info.value().duration.count());
    }
}
BENCHMARK(ProbeTwentySecondFile)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void TrimFiveSecondsOfTwentySecondFile(benchmark::State &state) {
    Workbench &w = bench();
    const SoundboardAudioSource source{w.source, QStringLiteral("twenty.wav"), QFileInfo(w.source).size(), QStringLiteral("audio/wav"),
                                       std::chrono::milliseconds(20000),
                                       SoundboardTrimRange{std::chrono::milliseconds(7500), std::chrono::milliseconds(12500)}};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const Result<PreparedSoundboardAudio> prepared = runTask(w.prepare.execute(source), 60000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (prepared.isFailure()) {
            state.SkipWithError("the trim failed");
            break;
        }
        state.counters["output_bytes"] = double(prepared.value().sizeBytes);
        QFile::remove(prepared.value().path);
    }
}
BENCHMARK(TrimFiveSecondsOfTwentySecondFile)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runQuietBenchmarks(argc, argv); }
