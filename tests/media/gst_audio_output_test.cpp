// The call's remote sound plays mixed on the output the user picks: the device id reaches the
// mix's sink, every voice is heard in the one mix that passes the echo probe, a voice that leaves
// takes nothing else with it, and the playing mix moves to a new sink and goes on. The machine has
// no sound server, so the mix is read from appsinks put in as outputs.
#include "data/infrastructure/media/gst/gst_media_session.h"
#include "data/infrastructure/media/gst/gst_playback.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "support/async_helpers.h"
#include "support/log_capture.h"
#include "tone_share.h"

#include <gst/app/gstappsink.h>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The first element inside a sink bin (the bins the engine builds from sink descriptions).
GstElement *firstInside(GstElement *sinkBin) {
    if (!sinkBin) return nullptr;
    GstIterator *it = gst_bin_iterate_elements(GST_BIN(sinkBin));
    GValue item = G_VALUE_INIT;
    GstElement *found = nullptr;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) found = GST_ELEMENT(g_value_get_object(&item));
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;  // the bin still holds it
}

QString factoryOf(GstElement *element) {
    if (!element) return {};
    return QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(gst_element_get_factory(element))));
}

QString deviceOf(GstElement *element) {
    gchar *device = nullptr;
    g_object_get(element, "device", &device, nullptr);
    const QString out = QString::fromUtf8(device ? device : "");
    g_free(device);
    return out;
}

// What a consumer's pad would carry: a tone, Opus-encoded in RTP, live.
struct Voice {
    GstElement *bin = nullptr;
    std::shared_ptr<gstmedia::GstMediaSession> session;
    Voice(const std::shared_ptr<gstmedia::GstMediaSession> &s, gstmedia::GstRemoteTrack &track, double hz) : session(s) {
        bin = gstmedia::makeBin(QStringLiteral("audiotestsrc is-live=true volume=0.3 freq=%1 ! audioconvert ! opusenc ! rtpopuspay").arg(hz));
        gst_object_ref_sink(bin);
        session->add(bin);
        GstPad *out = gst_element_get_static_pad(bin, "src");
        track.linkFrom(out);
        gst_object_unref(out);
        gst_element_sync_state_with_parent(bin);
    }
    ~Voice() {
        session->remove(bin);
        gst_object_unref(bin);
    }
};

struct AudioOutputTest : ::testing::Test {
    gstmedia::GstMediaOptions options = [] {
        gstmedia::ensureGstInitialised();
        gstmedia::GstMediaOptions o;
        o.testSources = true;
        o.audioSink = QStringLiteral("fakesink sync=false");
        o.audioOutput = std::make_shared<gstmedia::GstAudioOutput>(o.audioSink);
        return o;
    }();
    gstmedia::GstWebRtcEngine engine{options};
    std::shared_ptr<gstmedia::GstMediaSession> session = gstmedia::GstMediaSession::acquire();

    // The mix as the output `name` (an appsink put in as the sink) got it over the last fifth of a second.
    QByteArray heard;
    QString heardOn;
    QByteArray recentMix(GstElement *sinkBin, const QString &name) {
        GstElement *sink = firstInside(sinkBin);
        if (!sink || QString::fromUtf8(GST_OBJECT_NAME(sink)) != name) return {};
        if (heardOn != name) heard.clear();
        heardOn = name;
        while (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0)) {
            GstMapInfo map;
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                heard.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
        heard = heard.right(48000 / 5 * 2);
        return heard;
    }
    static QString appsinkOutput(const QString &name) {
        return QStringLiteral("appsink name=%1 sync=true max-buffers=40 drop=true").arg(name);
    }
};

// The sink each picked device id makes (the machine has no sound server to open them on).
TEST_F(AudioOutputTest, ThePickedDeviceIsTheOutputOfTheCallsSound) {
    const auto chosenSink = [&](const QString &deviceId) {
        runTask(engine.selectAudioOutput(deviceId));
        GstElement *bin = GST_ELEMENT(gst_object_ref_sink(gstmedia::makeBin(options.audioOutput->sink())));
        GstElement *sink = firstInside(bin);
        const QString out = QStringLiteral("%1 [%2] of %3")
                                .arg(factoryOf(sink), factoryOf(sink) == "pulsesink" ? deviceOf(sink) : QString())
                                .arg(GST_BIN(bin)->numchildren);
        gst_object_unref(bin);
        return out;
    };
    EXPECT_EQ(chosenSink("alsa_output.usb-Headset-00.analog-stereo"), "pulsesink [alsa_output.usb-Headset-00.analog-stereo] of 1");
    // A quote in the id must not end the device's value and let the rest become more elements.
    EXPECT_EQ(chosenSink("odd\" ! filesink location=/tmp/x"), "pulsesink [odd ! filesink location=/tmp/x] of 1");
    EXPECT_EQ(chosenSink(""), "autoaudiosink [] of 1") << "no device: the default output";
    EXPECT_EQ(chosenSink("default"), "autoaudiosink [] of 1");
}

TEST_F(AudioOutputTest, EveryVoicePlaysInOneMixThatMovesToTheNewOutputAndGoesOn) {
    LogCapture log;
    std::weak_ptr<gstmedia::GstPlayback> playback;
    {
        options.audioOutput->select(appsinkOutput("first"));
        gstmedia::GstRemoteTrack low(session, options, QStringLiteral("c1"), QStringLiteral("audio"));
        auto high = std::make_unique<gstmedia::GstRemoteTrack>(session, options, QStringLiteral("c2"), QStringLiteral("audio"));
        playback = low.playback();
        auto lowVoice = std::make_unique<Voice>(session, low, 440.0);
        auto highVoice = std::make_unique<Voice>(session, *high, 660.0);

        // Both voices in the one output, behind the one echo probe the microphone's canceller reads.
        EXPECT_TRUE(spinUntil([&] {
            const QByteArray mix = recentMix(low.outputSink().get(), "first");
            return toneShare(mix, 440.0) > 0.2 && toneShare(mix, 660.0) > 0.2;
        })) << "the first output does not carry both voices";
        ASSERT_EQ(playback.lock()->echoProbeNames().size(), 2);
        for (const QString &name : playback.lock()->echoProbeNames()) {
            GstElement *probe = gst_bin_get_by_name(GST_BIN(session->pipeline()), name.toUtf8().constData());
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(factoryOf(probe), "webrtcechoprobe");
            gst_object_unref(probe);
        }

        // The user picks another output while they talk: the mix goes on there.
        options.audioOutput->select(appsinkOutput("second"));
        EXPECT_TRUE(spinUntil([&] {
            const QByteArray mix = recentMix(low.outputSink().get(), "second");
            return toneShare(mix, 440.0) > 0.2 && toneShare(mix, 660.0) > 0.2;
        })) << "the second output does not carry both voices";

        // An output that cannot be opened is refused: the mix stays where it plays.
        options.audioOutput->select(QStringLiteral("filesink location=/nonexistent-folder/sound.raw"));
        EXPECT_TRUE(log.contains("the sound output cannot be opened"));
        const QByteArray stillHeard = [&] {
            QByteArray mix;
            heard.clear();
            spinUntil([&] { return (mix = recentMix(low.outputSink().get(), "second")).size() >= 48000 / 5 * 2; });
            return mix;
        }();
        EXPECT_GT(toneShare(stillHeard, 440.0), 0.2) << "a refused output took the sound away";
        log.clear();

        // One voice leaves (its sender is gone, then its transport takes the branch out): the other
        // goes on alone. A source still pushing into a branch already taken out would be an error of
        // the test's making: in a call the transport's own pad goes with the transport.
        highVoice.reset();
        high->detachFromPipeline();
        high.reset();
        EXPECT_TRUE(spinUntil([&] {
            const QByteArray mix = recentMix(low.outputSink().get(), "second");
            return toneShare(mix, 440.0) > 0.8 && toneShare(mix, 660.0) < 0.05;
        })) << "the remaining voice stopped, or the one that left is still heard";
        const int framesSeen = low.framesSeen();
        EXPECT_TRUE(spinUntil([&] { return low.framesSeen() > framesSeen + 5; }));
        lowVoice.reset();
        low.detachFromPipeline();
    }
    EXPECT_TRUE(playback.expired()) << "the playback outlived the call's sound";
    EXPECT_FALSE(log.contains("GStreamer:")) << log.joined().toStdString();
}

} // namespace
