// Probing and trimming picked sound files on GStreamer: files the tests write themselves, decoded
// for real (the decoder runs on its own threads; the event loop only waits for it).
#include "data/infrastructure/media/gst/gst_audio_decoder.h"
#include "data/repositories/soundboard_audio_processing_repository_impl.h"
#include "domain/use_cases/soundboard/probe_soundboard_audio_use_case.h"

#include "async_helpers.h"
#include "manual_clock.h"
#include "wav_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// Each initializer reads members above it: the repository takes the decoder, the clock and the
// folder's path, and both use cases take the repository. Keep that order when adding members.
// Destruction runs the other way, so the repository is gone before the decoder, and the temporary
// folder is removed last.
class SoundboardAudioProcessingTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<AudioDecoder> decoder = createGstAudioDecoder();
    SoundboardAudioProcessingRepositoryImpl repository{*decoder, clock, folder.path() + "/tmp"};
    ProbeSoundboardAudioUseCase probe{repository};
    PrepareSoundboardAudioUseCase prepare{repository};

    // `level` maps seconds to loudness and may be left empty. A failed write is recorded with
    // EXPECT because ASSERT returns without a value and so cannot stand in a function that returns
    // one; the test then goes on with the path.
    QString wav(const QString &name, int ms, const std::function<double(double)> &level = {}, int rate = 16000) {
        const QString path = folder.path() + "/" + name;
        EXPECT_TRUE(writeToneWav(path, ms, rate, level));
        return path;
    }
    // Name and size come from the disk, but the duration is the caller's claim and the type is
    // "audio/wav" whatever the extension, so a test can also describe a file that is not audio.
    SoundboardAudioSource source(const QString &path, std::optional<SoundboardTrimRange> range,
                                 std::chrono::milliseconds duration) {
        return SoundboardAudioSource{path, QFileInfo(path).fileName(), QFileInfo(path).size(), "audio/wav", duration, range};
    }
};

// Microseconds let a case sit one unit past the 150 ms tolerance; millisecond literals convert
// without loss.
SoundboardTrimRange rangeOf(std::chrono::microseconds start, std::chrono::microseconds end) { return {start, end}; }

} // namespace

// The known file: 3210 ms, silent for its first second and loud after it, so the waveform's shape
// is known too.
TEST_F(SoundboardAudioProcessingTest, ProbeGivesTheLengthAnd72NormalisedPoints) {
    const QString path = wav("known.wav", 3210, [](double t) { return t < 1.0 ? 0.0 : 0.8; });
    const Result<SoundboardAudioInfo> info = runTask(probe.execute(path));
    ASSERT_TRUE(info.isSuccess()) << info.error().message().toStdString();
    EXPECT_NEAR(double(info.value().duration.count()), 3210.0, 20.0);
    const QList<double> &points = info.value().waveform;
    // The count has to hold before first() and last() are read. In equal steps a point covers 3210
    // / 72, about 45 ms, so roughly the first 22 fall in the silent second.
    ASSERT_EQ(points.size(), 72);
    // The loud part is written at 0.8, yet the peak must be 1.0: points are scaled to the file's
    // own maximum.
    EXPECT_DOUBLE_EQ(*std::max_element(points.cbegin(), points.cend()), 1.0);
    EXPECT_LT(points.first(), 0.01) << "the silent start draws flat";
    EXPECT_GT(points.last(), 0.9);
}

TEST_F(SoundboardAudioProcessingTest, TrimWritesAacInMp4OfTheFragmentAndProbesAgain) {
    // At 48 kHz one AAC frame is 21 ms, so the encoder's frame rounding stays well inside the bound.
    const QString path = wav("My Sound (1).wav", 6000, {}, 48000);
    const Result<PreparedSoundboardAudio> prepared = runTask(prepare.execute(source(path, rangeOf(1000ms, 3500ms), 6000ms)), 30000);
    ASSERT_TRUE(prepared.isSuccess()) << prepared.error().message().toStdString();
    const PreparedSoundboardAudio &file = prepared.value();
    // This is the display name, built from the cleaned base and the new extension. The file on
    // disk has a longer name, with a `_soundboard_` part after the same base.
    EXPECT_EQ(file.fileName, "My_Sound_1.m4a");
    EXPECT_EQ(file.mimeType, "audio/mp4");
    EXPECT_TRUE(QFileInfo(file.path).fileName().startsWith("My_Sound_1_soundboard_"));
    EXPECT_TRUE(file.path.endsWith(".m4a"));
    EXPECT_EQ(file.sizeBytes, QFileInfo(file.path).size());
    QFile written(file.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // An MP4 file starts with a four-byte box size followed by the box type, so the size is
    // skipped and the type compared.
    EXPECT_EQ(written.read(8).mid(4, 4), "ftyp") << "an MPEG-4 container";

    const Result<SoundboardAudioInfo> again = runTask(probe.execute(file.path));
    ASSERT_TRUE(again.isSuccess()) << again.error().message().toStdString();
    // 3500 - 1000 leaves 2500 ms, measured on the written file and not taken from the request.
    EXPECT_NEAR(double(again.value().duration.count()), 2500.0, 50.0);
    EXPECT_EQ(again.value().waveform.size(), 72);
}

TEST_F(SoundboardAudioProcessingTest, RangeThatKeepsTheWholeFileLeavesItUntouched) {
    const QString path = wav("whole.wav", 2000);
    const struct {
        const char *why;
        SoundboardTrimRange range;
    } cases[] = {
        {"all of it", rangeOf(0ms, 2000ms)},
        {"150 ms in at both ends", rangeOf(150ms, 1850ms)},
        {"an end 150 ms short of the file's", rangeOf(0ms, 1850ms)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const Result<PreparedSoundboardAudio> prepared = runTask(prepare.execute(source(path, c.range, 2000ms)));
        ASSERT_TRUE(prepared.isSuccess());
        // Comparing the whole struct shows that the source path, name, type and size come back as
        // they were given, with no copy made.
        EXPECT_EQ(prepared.value(), (PreparedSoundboardAudio{path, "whole.wav", "audio/wav", QFileInfo(path).size()}));
    }
    EXPECT_FALSE(QFileInfo::exists(folder.path() + "/tmp")) << "nothing was trimmed";
}

TEST_F(SoundboardAudioProcessingTest, BadInputIsRefusedBeforeTheDecoder) {
    const QString path = wav("short.wav", 1000);
    // Each case spoils one field and keeps the others acceptable, so the message tells which check
    // answered. The last one passes the claimed 1000 ms by a single millisecond.
    const struct {
        const char *why;
        SoundboardAudioSource input;
        QString message;
    } cases[] = {
        {"blank path", {"  ", "a.wav", 10, "audio/wav", 1000ms, {}}, "Путь к файлу обязателен"},
        {"blank name", {path, " ", 10, "audio/wav", 1000ms, {}}, "Имя файла обязательно"},
        {"empty file", {path, "a.wav", 0, "audio/wav", 1000ms, {}}, "Файл пустой"},
        {"end at start", {path, "a.wav", 10, "audio/wav", 1000ms, rangeOf(400ms, 400ms)}, "Некорректный фрагмент аудио"},
        {"negative start", {path, "a.wav", 10, "audio/wav", 1000ms, rangeOf(-1ms, 400ms)}, "Некорректный фрагмент аудио"},
        {"end beyond the file", {path, "a.wav", 10, "audio/wav", 1000ms, rangeOf(0ms, 1001ms)}, "Некорректный фрагмент аудио"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const Result<PreparedSoundboardAudio> prepared = runTask(prepare.execute(c.input));
        ASSERT_TRUE(prepared.isFailure());
        EXPECT_EQ(prepared.error().message(), c.message);
    }
    EXPECT_EQ(runTask(probe.execute(" ")).error().message(), "Путь к файлу обязателен");
}

TEST_F(SoundboardAudioProcessingTest, UnreadableFilesFailWithTheDecodersText) {
    QFile garbage(folder.path() + "/noise.mp3");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    // Closing flushes the buffered bytes, so the decoder meets 4096 bytes of garbage and not an
    // empty file.
    garbage.close();
    for (const QString &path : {garbage.fileName(), folder.path() + "/missing.wav"}) {
        SCOPED_TRACE(path.toStdString());
        const Result<SoundboardAudioInfo> info = runTask(probe.execute(path));
        ASSERT_TRUE(info.isFailure());
        EXPECT_TRUE(info.error().message().startsWith("Unexpected error probing sound: ")) << info.error().message().toStdString();
    }
    // A duration of 0 does not trigger the "end beyond the file" refusal, although 900 ms is more
    // than 0. The request gets past the input checks, and the failure carries the preparing
    // prefix.
    const Result<PreparedSoundboardAudio> trimmed =
        runTask(prepare.execute(source(garbage.fileName(), rangeOf(500ms, 900ms), 0ms)));
    ASSERT_TRUE(trimmed.isFailure());
    EXPECT_TRUE(trimmed.error().message().startsWith("Unexpected error preparing sound: "));
    EXPECT_TRUE(QDir(folder.path() + "/tmp").isEmpty()) << "a failed trim leaves no partial file";
}

TEST_F(SoundboardAudioProcessingTest, AFileAboveTheCeilingIsNotDecoded) {
    const QString path = folder.path() + "/huge.wav";
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over is the smallest size to be refused. The content is no valid WAV, so the exact
    // message also shows that the size was checked before any decoding could fail.
    ASSERT_TRUE(huge.resize(ProbeSoundboardAudioUseCase::kSourceSizeCeiling + 1));  // sparse
    huge.close();
    EXPECT_EQ(runTask(probe.execute(path)).error().message(), "Исходный файл слишком большой");
}

TEST(SoundboardTrimRangeTest, WholeFileToleranceIsExactTo150Ms) {
    using std::chrono::microseconds;
    // The full length is 10 s, and each end may be off by 150,000 us inclusive. The end counts in
    // both directions: 9,849,999 and 10,150,001 are each 150,001 away and differ, while 10,150,000
    // does not.
    const struct {
        microseconds start, end;
        bool differs;
    } cases[] = {
        {0us, 10'000'000us, false},
        {150'000us, 9'850'000us, false},
        {150'001us, 10'000'000us, true},
        {0us, 9'849'999us, true},
        {0us, 10'150'000us, false},
        {0us, 10'150'001us, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rangeOf(c.start, c.end).differsFromFull(10s), c.differs) << c.start.count() << ".." << c.end.count();
}

TEST(SoundboardTrimRangeTest, TrimmedFilesAreNamedFromAReadableBase) {
    // Folders are cut at either kind of slash and only the last extension goes, so "a.b.mp3"
    // leaves "a.b" and then "a_b". A leading dot starts no extension, outer underscores are
    // trimmed, and a name with nothing usable left becomes "sound".
    const std::pair<const char *, const char *> cases[] = {
        {"My Sound (1).mp3", "My_Sound_1"}, {"Звук.wav", "sound"}, {".hidden", "hidden"},
        {"a.b.mp3", "a_b"}, {"C:\\music\\drum-1.ogg", "drum-1"}, {"/x/__odd__.wav", "odd"},
    };
    for (const auto &[name, base] : cases) EXPECT_EQ(SoundboardAudioProcessingRepositoryImpl::baseName(name), base) << name;
}
