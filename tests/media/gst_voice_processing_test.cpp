// The microphone branch of the GStreamer engine carries WebRTC's voice processing exactly when the
// capture's constraints ask for it, its echo canceller fed by the call's playback, and the sound
// still flows through it.
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "support/async_helpers.h"

#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Calls `visit` with each element anywhere inside a bin and its factory's name.
void forEachInside(GstElement *bin, const std::function<void(GstElement *, const QString &)> &visit) {
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        if (GstElementFactory *factory = gst_element_get_factory(element))
            visit(element, QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

QStringList factoriesInside(GstElement *bin) {
    QStringList names;
    forEachInside(bin, [&names](GstElement *, const QString &factory) { names << factory; });
    return names;
}

// The echo probe the pipeline's echo-cancelling webrtcdsp reads; empty when none cancels echo.
QString dspProbe(GstElement *pipeline) {
    QString probe;
    forEachInside(pipeline, [&probe](GstElement *element, const QString &factory) {
        if (factory != QLatin1StringView("webrtcdsp")) return;
        gboolean echo = FALSE;
        gchar *name = nullptr;
        g_object_get(element, "echo-cancel", &echo, "probe", &name, nullptr);
        if (echo) probe = QString::fromUtf8(name);
        g_free(name);
    });
    return probe;
}

TEST(GstVoiceProcessingTest, TheMicrophoneIsProcessedOnlyWhenTheConstraintsAskForIt) {
    gstmedia::GstMediaOptions options;
    options.testSources = true;
    options.audioSink = QStringLiteral("fakesink sync=true");
    gstmedia::GstWebRtcEngine engine(options);
    struct Case {
        const char *name;
        QJsonValue audio;
        bool processed;
        bool echoCancellation;
        bool noiseSuppression;
        bool autoGainControl;
    };
    const Case cases[] = {
        {"a bare capture", true, false, false, false, false},
        {"a device without processing", QJsonObject{{"deviceId", "test"}}, false, false, false, false},
        {"everything off", QJsonObject{{"noiseSuppression", false}, {"autoGainControl", false}}, false, false, false, false},
        {"the call's microphone",
         QJsonObject{{"echoCancellation", true}, {"noiseSuppression", true}, {"autoGainControl", true}}, true, true, true, true},
        {"echo cancellation alone", QJsonObject{{"echoCancellation", QJsonObject{{"exact", true}}}}, true, true, false, false},
        {"noise suppression as an exact constraint", QJsonObject{{"noiseSuppression", QJsonObject{{"exact", true}}}}, true, false,
         true, false},
        {"gain control as an ideal constraint", QJsonObject{{"autoGainControl", QJsonObject{{"ideal", true}}}}, true, false, false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MediaStreamPtr stream = runTask(engine.getUserMedia(QJsonObject{{"audio", c.audio}}));
        ASSERT_EQ(stream->audioTracks().size(), 1);
        auto *track = dynamic_cast<gstmedia::GstLocalTrack *>(stream->audioTracks().first().get());
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(factoriesInside(track->session()->pipeline()).contains("webrtcdsp"), c.processed);
        const MediaTrackSettings settings = track->settings();
        EXPECT_EQ(settings.noiseSuppression, c.noiseSuppression);
        EXPECT_EQ(settings.autoGainControl, c.autoGainControl);
        EXPECT_EQ(settings.echoCancellation, c.echoCancellation);
        // The canceller reads the far end from the probe of the playback the call's remote sound goes to.
        EXPECT_EQ(dspProbe(track->session()->pipeline()),
                  c.echoCancellation ? track->echoProbe() : QString());
        if (c.echoCancellation) {
            EXPECT_TRUE(track->echoReference()->echoProbeNames().contains(track->echoProbe()));
            gstmedia::GstRemoteTrack remote(track->session(), engine.options(), QStringLiteral("c1"), QStringLiteral("audio"));
            EXPECT_EQ(remote.playback(), track->echoReference()) << "the canceller hears another playback than the call's";
        }
        // The test tone reaches the level meter behind the processing.
        EXPECT_TRUE(spinUntil([&] { return track->level() > 0.0; })) << "no sound came through";
        runTask(track->stop());
    }
}

} // namespace

// A microphone being switched is captured anew while the old capture still runs: the new capture
// has its own echo canceller, on a probe of its own. A third capture beside both still starts, only
// without one; a stopped capture's probe serves the next.
TEST(GstVoiceProcessingTest, AMicrophoneCapturedAnewBesideTheOldOneCancelsEchoToo) {
    gstmedia::GstMediaOptions options;
    options.testSources = true;
    options.audioSink = QStringLiteral("fakesink sync=true");
    gstmedia::GstWebRtcEngine engine(options);
    const QJsonObject constraints{{"audio", QJsonObject{{"echoCancellation", true}, {"noiseSuppression", true}}}};
    const auto capture = [&] {
        const MediaStreamPtr stream = runTask(engine.getUserMedia(constraints));
        return std::dynamic_pointer_cast<gstmedia::GstLocalTrack>(stream->audioTracks().first());
    };
    const std::shared_ptr<gstmedia::GstLocalTrack> first = capture();
    const std::shared_ptr<gstmedia::GstLocalTrack> second = capture();
    ASSERT_TRUE(first && second);
    // (The settings hold what was applied, as an optional: compared, not tested for presence.)
    EXPECT_EQ(first->settings().echoCancellation, true);
    EXPECT_EQ(second->settings().echoCancellation, true) << "the capture replacing the microphone has no echo cancellation";
    EXPECT_NE(first->echoProbe(), second->echoProbe());
    QStringList cancellersProbes;
    forEachInside(first->session()->pipeline(), [&cancellersProbes](GstElement *element, const QString &factory) {
        if (factory != QLatin1StringView("webrtcdsp")) return;
        gchar *name = nullptr;
        g_object_get(element, "probe", &name, nullptr);
        cancellersProbes << QString::fromUtf8(name);
        g_free(name);
    });
    EXPECT_TRUE(cancellersProbes.contains(first->echoProbe()) && cancellersProbes.contains(second->echoProbe()))
        << cancellersProbes.join(' ').toStdString();
    const std::shared_ptr<gstmedia::GstLocalTrack> third = capture();
    EXPECT_EQ(third->settings().echoCancellation, false) << "a probe serves two cancellers";
    EXPECT_TRUE(spinUntil([&] { return first->level() > 0.0 && second->level() > 0.0 && third->level() > 0.0; }))
        << "a capture did not start";

    const QString firstsProbe = first->echoProbe();
    runTask(first->stop());
    const std::shared_ptr<gstmedia::GstLocalTrack> fourth = capture();
    EXPECT_EQ(fourth->settings().echoCancellation, true) << "the stopped capture kept its probe";
    EXPECT_EQ(fourth->echoProbe(), firstsProbe);
    EXPECT_TRUE(spinUntil([&] { return fourth->level() > 0.0; }));
    runTask(second->stop());
    runTask(third->stop());
    runTask(fourth->stop());
}
