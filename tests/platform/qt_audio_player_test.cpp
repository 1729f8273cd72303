#include "platform/qt_audio_player.h"

#include "support/async_helpers.h"
#include "support/fake_http_server.h"

#include <QSignalSpy>
#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// A mono 16-bit PCM WAV of a 440 Hz tone.
QByteArray toneWav(int milliseconds) {
    constexpr int kRate = 8000;
    const int samples = kRate * milliseconds / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / kRate)), pcm.data() + 2 * i);
    auto le32 = [](quint32 v) { QByteArray b(4, Qt::Uninitialized); qToLittleEndian(v, b.data()); return b; };
    auto le16 = [](quint16 v) { QByteArray b(2, Qt::Uninitialized); qToLittleEndian(v, b.data()); return b; };
    QByteArray wav = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(kRate) +
                     le32(kRate * 2) + le16(2) + le16(16) + "data" + le32(pcm.size());
    return wav + pcm;
}

} // namespace

// The real player: a short generated tone served over HTTP is opened, plays, reports its length
// and comes to its end; an address that serves no sound fails its opening.
TEST(QtAudioPlayerSmoke, PlaysAGeneratedToneToItsEnd) {
    FakeHttpServer http;
    http.route("GET", "/tone.wav", {200, {{"Content-Type", "audio/wav"}}, toneWav(250)});
    http.route("GET", "/not-sound", {200, {{"Content-Type", "audio/wav"}}, QByteArray("this is not a sound file")});

    QtAudioPlayer player;
    QSignalSpy completed(&player, &AudioPlayer::completedChanged);
    QSignalSpy playing(&player, &AudioPlayer::playingChanged);
    QSignalSpy duration(&player, &AudioPlayer::durationChanged);
    runTask(player.open(http.url("/tone.wav")), 20000);
    ASSERT_TRUE(spinUntil([&] { return !completed.isEmpty() && completed.last().at(0).toBool(); }, 20000));
    ASSERT_FALSE(playing.isEmpty());
    EXPECT_TRUE(playing.first().at(0).toBool());
    EXPECT_FALSE(player.isPlaying());
    ASSERT_FALSE(duration.isEmpty());
    EXPECT_NEAR(static_cast<double>(duration.last().at(0).toLongLong()), 250, 60);

    EXPECT_THROW(runTask(player.open(http.url("/not-sound")), 20000), std::runtime_error);
    // QMediaPlayer stays in its playing state after the error: the player must not say it plays,
    // nor start to on the next play.
    pumpEvents();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(playing.last().at(0).toBool());
    player.playOrPause();
    pumpEvents();
    EXPECT_FALSE(player.isPlaying());
}
