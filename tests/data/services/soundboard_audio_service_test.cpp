// Local playback of soundboard sounds: which addresses are fetched, how the cache names and keeps
// files, downloads that fail, stall or run too long, the output route, and the player's gain. The
// last case plays a generated WAV on GStreamer into a fakesink (the machine has no sound server).
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/infrastructure/media/gst/gst_sound_player.h"
#include "data/services/soundboard/soundboard_audio_service_impl.h"

#include "async_helpers.h"
#include "fake_http_server.h"
#include "manual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Keeps the last value of each setting for the tests to read and makes no sound. It counts as
// playing from construction until stop(), whether or not open() was called.
struct RecordedSoundPlayer final : SoundPlayer {
    QString device;
    // No case expects a negative percentage, so -1 shows that the volume was never set.
    double percent = -1;
    QString path;
    bool stopped = false;
    void setAudioDevice(const QString &name) override { device = name; }
    void setVolumePercent(double p) override { percent = p; }
    void setLooping(bool) override {}
    // Finishes without suspending, so a play() that reaches the player is not held up by it. The
    // start and end positions are dropped, as is the looping flag above.
    QCoro::Task<> open(QString file, std::optional<qint64>, std::optional<qint64>) override {
        path = file;
        co_return;
    }
    void stop() override { stopped = true; }
    bool isPlaying() const override { return !stopped; }
};

// Hands each player over to the caller and keeps only a count, which is how tests prove that
// nothing was played. Tests change `offered` to make outputs appear or vanish.
struct RecordingPlayerFactory final : SoundPlayerFactory {
    QList<SoundPlayerDevice> offered{{"auto", "Default"}};
    int created = 0;
    std::unique_ptr<SoundPlayer> create() override {
        ++created;
        return std::make_unique<RecordedSoundPlayer>();
    }
    QList<SoundPlayerDevice> devices() override { return offered; }
};

// The 500 ms length is below the 800 ms minimum that the player lifetime check relies on. Tests
// that play several sounds give each its own id.
SoundboardSound soundAt(const QString &url, const char *id = "s1") {
    SoundboardSound sound;
    sound.id = QString::fromUtf8(id);
    sound.audioUrl = url;
    sound.durationMs = 500;
    return sound;
}

// `audio` stands last because its initializer calls options(), which reads `folder`, and takes the
// factory, clock and logger. It is therefore also destroyed first, while all of those still exist.
struct SoundboardAudioTest : ::testing::Test {
    QTemporaryDir folder;
    ManualClock clock;
    ApiLogger logger;
    RecordingPlayerFactory players;
    FakeHttpServer http;
    SoundboardAudioServiceImpl::Options options() {
        SoundboardAudioServiceImpl::Options o;
        o.cacheFolder = folder.path() + "/soundboard_cache";
        // 64 KiB lets the small bodies of a few thousand bytes through and stops the 1 MiB one.
        o.maxDownloadBytes = 64 * 1024;
        return o;
    }
    SoundboardAudioServiceImpl audio{options(), players, clock, logger};

    // The cast holds because the service gets its players from RecordingPlayerFactory alone. The
    // pointer is borrowed from the service, and it can be null, so check it where a player is not
    // certain.
    const RecordedSoundPlayer *latest() const { return static_cast<const RecordedSoundPlayer *>(audio.latestPlayer()); }
    // Folders are left out of the list, and a cache folder that does not exist yet gives an empty
    // one.
    QStringList cacheFiles() const { return QDir(folder.path() + "/soundboard_cache").entryList(QDir::Files | QDir::NoDotAndDotDot); }
};

} // namespace

TEST(SoundboardAudioRules, VolumePercent) {
    struct Case {
        double volume;
        double offset;
        double percent;
    };
    // The offset is in decibels and multiplies the volume by 10^(offset / 20): -6 gives 0.5012, so
    // 50.12 percent, and 6 gives 199.53. The volume is first limited to 0..1, so 1.5 counts as 100
    // percent, and the result stops at 200, where 20 dB would ask for 1000.
    for (const Case &c : {Case{0.8, 0, 80}, Case{1.0, -6, 50.12}, Case{1.5, 0, 100}, Case{1.0, 20, 200}, Case{1.0, 6, 199.53},
                          Case{-1, 0, 0}})
        EXPECT_NEAR(soundboardVolumePercent(c.volume, c.offset), c.percent, 0.01) << c.volume << " " << c.offset;
}

TEST(SoundboardAudioRules, DeviceMatching) {
    struct Case {
        const char *description;
        const char *name;
        const char *preferredId;
        const char *preferredLabel;
        bool matches;
    };
    // Ids match the device name without regard to case. Labels are trimmed, lowercased and matched
    // when either text contains the other, as the second and third cases show. An empty
    // description or label must match nothing, although an empty string is contained in every
    // string.
    const Case cases[] = {
        {"  USB Headset ", "alsa.usb", "x", "usb headset", true},
        {"Built-in Audio Analog Stereo", "alsa.pci", "x", "Analog Stereo", true},
        {"Stereo", "alsa.pci", "x", "Built-in Analog Stereo", true},
        {"Headset", "alsa.usb", "ALSA.USB", "", true},
        {"Headset", "alsa.usb", "other", "", false},
        {"", "alsa.usb", "other", "Headset", false},
        {"Speakers", "alsa.pci", "other", "Headset", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(soundboardAudioDeviceMatches(c.description, c.name, c.preferredId, c.preferredLabel), c.matches)
            << c.description << " / " << c.preferredLabel;
}

TEST_F(SoundboardAudioTest, OnlyWebAddressesResolve) {
    struct Case {
        SoundboardSoundType type;
        std::optional<QString> url;
        std::optional<QString> key;
        QString base;
        std::optional<QString> expected;
    };
    // A custom sound ignores its asset key. A bundled one uses the key as it is when it is a full
    // web address, and otherwise needs a base, joined with exactly one slash however many either
    // side has. The http or https rule applies to the joined result too, so a file: base gives
    // nothing.
    const Case cases[] = {
        {SoundboardSoundType::custom, std::nullopt, QStringLiteral("https://cdn/x.m4a"), {}, std::nullopt},
        {SoundboardSoundType::bundled, std::nullopt, QStringLiteral("https://cdn/x.m4a"), {}, QStringLiteral("https://cdn/x.m4a")},
        {SoundboardSoundType::bundled, std::nullopt, QStringLiteral("/sounds/x.m4a"), {}, std::nullopt},
        {SoundboardSoundType::bundled, std::nullopt, QStringLiteral("//sounds/x.m4a"), QStringLiteral("https://cdn/base//"),
         QStringLiteral("https://cdn/base/sounds/x.m4a")},
        {SoundboardSoundType::custom, QStringLiteral(" http://h/a "), std::nullopt, {}, QStringLiteral("http://h/a")},
        {SoundboardSoundType::custom, QStringLiteral("file:///etc/passwd"), std::nullopt, {}, std::nullopt},
        {SoundboardSoundType::bundled, std::nullopt, QStringLiteral("ftp://h/x"), {}, std::nullopt},
        {SoundboardSoundType::bundled, std::nullopt, QStringLiteral("x.m4a"), QStringLiteral("file:///tmp"), std::nullopt},
    };
    for (const Case &c : cases) {
        // The base address is an option fixed at construction, so each case builds a service of
        // its own.
        SoundboardAudioServiceImpl::Options o = options();
        o.soundsBaseUrl = c.base;
        SoundboardAudioServiceImpl service(o, players, clock, logger);
        SoundboardSound sound;
        sound.id = "s";
        sound.type = c.type;
        sound.audioUrl = c.url;
        sound.audioAssetKey = c.key;
        const auto resolved = service.resolveUrl(sound);
        EXPECT_EQ(resolved ? std::optional<QString>(resolved->toString()) : std::nullopt, c.expected)
            << c.url.value_or("-").toStdString() << " " << c.key.value_or("-").toStdString();
    }
}

TEST_F(SoundboardAudioTest, CacheNamesAreSafeAndAHashOfTheKey) {
    EXPECT_FALSE(SoundboardAudioServiceImpl::safeCacheName(""));
    const QString a = *SoundboardAudioServiceImpl::safeCacheName("bundled/horn:1");
    // This key already looks like the cleaned form of the first one. Only the suffix after the
    // dash, derived from the original key, keeps the two files apart.
    const QString b = *SoundboardAudioServiceImpl::safeCacheName("bundled_horn_1");
    EXPECT_TRUE(a.startsWith("bundled_horn_1-")) << a.toStdString();
    EXPECT_NE(a, b) << "keys that differ only in replaced characters keep files of their own";
    // Without slashes or a leading dot, a key cannot lead out of the cache folder or make a hidden
    // file.
    const QString up = *SoundboardAudioServiceImpl::safeCacheName("../../x");
    EXPECT_FALSE(up.contains('/'));
    EXPECT_FALSE(up.startsWith('.'));
}

TEST_F(SoundboardAudioTest, PlaysFromTheCacheWithOneDownloadPerFile) {
    http.route("GET", "/a.wav", {200, {}, QByteArray(2000, 'w')});
    const SoundboardSound sound = soundAt(http.url("/a.wav").toString());
    // Both prefetches are started before the event loop is waited on, so the second finds the
    // first still under way and has to share its request.
    Pending<void> first(audio.prefetch(sound));
    Pending<void> second(audio.prefetch(sound));
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(http.requestsTo("/a.wav").size(), 1);
    EXPECT_EQ(cacheFiles().size(), 1);
    runTask(audio.play(sound, 0.5, false));
    EXPECT_EQ(http.requestsTo("/a.wav").size(), 1) << "a cached file is played without a download";
    ASSERT_TRUE(latest());
    EXPECT_NEAR(latest()->percent, 50, 0.01);
    EXPECT_EQ(QFile(latest()->path).size(), 2000);
    EXPECT_EQ(audio.livePlayers(), 1);
    // The 500 ms sound is raised to 800 and the grace adds 800, so the player goes at 1600 ms.
    // Stepping to 1599 and then by 1 pins the exact moment without real waiting.
    clock.advance(1599ms);
    EXPECT_EQ(audio.livePlayers(), 1);
    clock.advance(1ms);
    EXPECT_EQ(audio.livePlayers(), 0) << "a short sound's player lives 800 ms and a grace of 800 ms";

    runTask(audio.play(sound, 0.5, true));
    EXPECT_EQ(players.created, 1) << "muted, nothing plays";
}

TEST_F(SoundboardAudioTest, FailedDownloadsLeaveNoFile) {
    http.route("GET", "/gone", {403, {}, "denied"});
    http.route("GET", "/huge", {200, {}, {}, true, std::nullopt, std::nullopt, FakeHttpServer::Then::close, 1024 * 1024});
    // Turns the outcome into one value: the HTTP status of a SoundboardAudioException, -1 if it
    // carries none, 0 for another exception, and nullopt when play() succeeds.
    const auto refused = [&](const char *path) -> std::optional<int> {
        try {
            runTask(audio.play(soundAt(http.url(path).toString(), path), 1, false));
        } catch (const SoundboardAudioException &e) {
            return e.statusCode().value_or(-1);
        } catch (const std::exception &) {
            return 0;
        }
        return std::nullopt;
    };
    EXPECT_EQ(refused("/gone"), 403);
    // The 0 shows that exceeding the cap arrives as a different exception type from a refused
    // status.
    EXPECT_EQ(refused("/huge"), 0) << "a body above the size cap is stopped";
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(", ").toStdString();
    EXPECT_EQ(players.created, 0);
}

TEST_F(SoundboardAudioTest, AStalledServerTimesOutAndBlocksNothingAfterwards) {
    http.route("GET", "/stall", {200, {}, QByteArray(4000, 's'), true, std::nullopt, 100, FakeHttpServer::Then::stall});
    http.route("GET", "/ok", {200, {}, QByteArray(100, 'o')});
    Pending<void> stalled(audio.play(soundAt(http.url("/stall").toString(), "stall"), 1, false));
    // Waits until the server has seen the request, so that the download is really in progress
    // before the other sound is tried.
    ASSERT_TRUE(spinUntil([&] { return !http.requestsTo("/stall").isEmpty(); }));
    pumpEvents();
    EXPECT_FALSE(stalled.done());
    runTask(audio.play(soundAt(http.url("/ok").toString(), "ok"), 1, false));
    EXPECT_EQ(players.created, 1) << "another sound plays while one download stalls";
    // The timeout runs on the manual clock, so 30 s pass at once. The single file left in the
    // cache afterwards belongs to "/ok"; the stalled download leaves none.
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return stalled.done(); }));
    EXPECT_EQ(cacheFiles().size(), 1);
}

TEST_F(SoundboardAudioTest, OnlyARegularFileCountsAsCached) {
    http.route("GET", "/a.wav", {200, {}, QByteArray(10, 'w')});
    const SoundboardSound sound = soundAt(http.url("/a.wav").toString());
    // Puts a folder under the very name the download would get, so a plain check that the path
    // exists would take it for a cached file.
    QDir().mkpath(folder.path() + "/soundboard_cache/" + *SoundboardAudioServiceImpl::safeCacheName(sound.cacheKey()));
    // Whether play() throws here is left open. What counts is that the download was tried and no
    // player was created.
    try {
        runTask(audio.play(sound, 1, false));
    } catch (const std::exception &) {
    }
    EXPECT_EQ(http.requestsTo("/a.wav").size(), 1) << "a folder in the file's place is no cached sound";
    EXPECT_EQ(players.created, 0) << "and nothing plays it";
}

TEST_F(SoundboardAudioTest, TheCallOutputIsFoundAmongThePlayersOutputs) {
    http.route("GET", "/a.wav", {200, {}, QByteArray(10, 'w')});
    const SoundboardSound sound = soundAt(http.url("/a.wav").toString());
    // The preference is given again after each change to `offered`, so the service can look for
    // the output in the new list. "call-1" is no id the players know, so the match rests on the
    // label.
    audio.updatePreferredOutput({{"call-1", "USB Headset"}}, QStringLiteral("call-1"));
    runTask(audio.play(sound, 1, false));
    EXPECT_TRUE(latest()->device.isEmpty()) << "only \"auto\" offered: the default output, not unconfirmed";
    EXPECT_FALSE(audio.outputUnconfirmed());

    // The description contains "USB Headset", which is enough for a match, and the player must
    // then receive this device's own name.
    players.offered << SoundPlayerDevice{"alsa.usb", "USB Headset Analog Stereo"};
    audio.updatePreferredOutput({{"call-1", "USB Headset"}}, QStringLiteral("call-1"));
    runTask(audio.play(sound, 1, false));
    EXPECT_EQ(latest()->device, "alsa.usb");

    // Now there are real outputs to choose from but none fits. Unlike the list holding only
    // "auto", this must throw and not fall back to the default.
    players.offered = {{"auto", "Default"}, {"alsa.pci", "Speakers"}};
    audio.updatePreferredOutput({{"call-1", "USB Headset"}}, QStringLiteral("call-1"));
    try {
        runTask(audio.play(sound, 1, false));
        ADD_FAILURE() << "an output that is not found must not play elsewhere";
    } catch (const SoundboardAudioException &e) {
        EXPECT_TRUE(e.outputUnavailable());
    }
    EXPECT_TRUE(audio.outputUnconfirmed());
}

namespace {
// Builds a 16-bit mono PCM file in memory: a 44-byte header and then the samples. For 400 ms that
// is 3200 samples, or 6400 bytes.
QByteArray soundboardTestWav(int ms) {
    const int rate = 8000;
    const int samples = rate * ms / 1000;
    QByteArray pcm(samples * 2, '\0');
    // The byte order is converted explicitly because WAV is little-endian whatever the host. A
    // step of 0.3 radians at 8000 Hz is a tone of about 382 Hz.
    for (int i = 0; i < samples; ++i) qToLittleEndian<qint16>(qint16(8000 * std::sin(i * 0.3)), pcm.data() + 2 * i);
    QByteArray wav("RIFF");
    const auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    // Format block of 16 bytes: PCM, one channel, sample rate, bytes per second, bytes per frame,
    // bits per sample. The comma operator runs the calls left to right, which fixes the field
    // order.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    wav.append("data");
    u32(pcm.size());
    return wav + pcm;
}
} // namespace

TEST_F(SoundboardAudioTest, GStreamerPlayerReachesPlayingOnTheChosenSink) {
    const QString path = folder.path() + "/tone.wav";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(soundboardTestWav(400));
    file.close();
    // With sync=true the sink consumes the tone at its real pace. Without it, 400 ms could be used
    // up at once and the isPlaying() check below might come too late.
    const auto factory = createGstSoundPlayerFactory("fakesink sync=true");
    EXPECT_EQ(factory->devices().value(0).name, "auto");
    std::unique_ptr<SoundPlayer> player = factory->create();
    // Set before open() and above 100, so the pipeline has to start with amplification already
    // requested.
    player->setVolumePercent(150);
    Pending<void> opened(player->open(path));
    ASSERT_TRUE(spinUntil([&] { return opened.done(); }));
    opened.value();
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    EXPECT_FALSE(player->isPlaying());

    std::unique_ptr<SoundPlayer> broken = factory->create();
    // A missing file must end the awaited task with a failure, not leave it pending.
    Pending<void> failing(broken->open(folder.path() + "/missing.wav"));
    ASSERT_TRUE(spinUntil([&] { return failing.done(); }));
    EXPECT_TRUE(failing.failed());
}
