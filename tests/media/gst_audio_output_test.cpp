// The call's remote sound follows the output the user picks: the device id reaches the sink of a
// sound track not yet playing, and a playing track moves to the new sink without a gap in its
// stream. The machine has no sound server, so the playing case swaps between fakesinks.
#include "data/infrastructure/media/gst/gst_media_session.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The first element inside a sink bin (the bins the engine builds from sink descriptions).
GstElement *firstInside(GstElement *sinkBin) {
    GstIterator *it = gst_bin_iterate_elements(GST_BIN(sinkBin));
    GValue item = G_VALUE_INIT;
    GstElement *found = nullptr;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) found = GST_ELEMENT(g_value_get_object(&item));
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;  // the bin still holds it
}

QString factoryOf(GstElement *element) {
    return QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(gst_element_get_factory(element))));
}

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
};

TEST_F(AudioOutputTest, ThePickedDeviceReachesTheSinkOfTheCallsSound) {
    gstmedia::GstRemoteTrack before(session, options, QStringLiteral("c1"), QStringLiteral("audio"));
    EXPECT_EQ(factoryOf(firstInside(before.outputSink())), "fakesink");

    runTask(engine.selectAudioOutput(QStringLiteral("alsa_output.usb-Headset-00.analog-stereo")));
    gstmedia::GstRemoteTrack after(session, options, QStringLiteral("c2"), QStringLiteral("audio"));
    for (gstmedia::GstRemoteTrack *track : {&before, &after}) {
        GstElement *sink = firstInside(track->outputSink());
        ASSERT_EQ(factoryOf(sink), "pulsesink");
        gchar *device = nullptr;
        g_object_get(sink, "device", &device, nullptr);
        EXPECT_STREQ(device, "alsa_output.usb-Headset-00.analog-stereo");
        g_free(device);
    }

    // A quote in the id must not end the device's value and let the rest become more elements.
    runTask(engine.selectAudioOutput(QStringLiteral("odd\" ! filesink location=/tmp/x")));
    GstElement *quoted = firstInside(before.outputSink());
    ASSERT_EQ(factoryOf(quoted), "pulsesink");
    gchar *device = nullptr;
    g_object_get(quoted, "device", &device, nullptr);
    EXPECT_STREQ(device, "odd ! filesink location=/tmp/x");
    g_free(device);
    EXPECT_EQ(GST_BIN(before.outputSink())->numchildren, 1);

    runTask(engine.selectAudioOutput(QString()));
    EXPECT_EQ(factoryOf(firstInside(before.outputSink())), "autoaudiosink") << "no device: the default output";
}

TEST_F(AudioOutputTest, APlayingSoundMovesToTheNewOutputAndGoesOn) {
    gstmedia::GstRemoteTrack track(session, options, QStringLiteral("c1"), QStringLiteral("audio"));
    GstElement *sender = gstmedia::makeBin(QStringLiteral("audiotestsrc is-live=true ! audioconvert ! opusenc ! rtpopuspay"));
    gst_object_ref_sink(sender);
    session->add(sender);
    GstPad *out = gst_element_get_static_pad(sender, "src");
    track.linkFrom(out);
    gst_object_unref(out);
    gst_element_sync_state_with_parent(sender);
    ASSERT_TRUE(spinUntil([&] { return track.framesSeen() > 5; }));
    GstElement *first = firstInside(track.outputSink());

    options.audioOutput->select(QStringLiteral("fakesink sync=false name=picked"));
    ASSERT_TRUE(spinUntil([&] { return firstInside(track.outputSink()) != first; }));
    GstElement *picked = firstInside(track.outputSink());
    EXPECT_EQ(QString::fromUtf8(GST_OBJECT_NAME(picked)), "picked");
    // The new sink is fed, and the track's own stream never stopped.
    const int seen = track.framesSeen();
    EXPECT_TRUE(spinUntil([&] {
        GstSample *sample = nullptr;
        g_object_get(picked, "last-sample", &sample, nullptr);
        if (sample) gst_sample_unref(sample);
        return sample != nullptr && track.framesSeen() > seen + 5;
    }));
    session->remove(sender);
    gst_object_unref(sender);
    track.detachFromPipeline();
}

} // namespace
