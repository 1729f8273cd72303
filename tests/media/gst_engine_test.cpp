// The GStreamer engine's own plumbing, without an SFU: webrtcbin's promise answers as the engine
// reads them, and a call pipeline that goes away once its last user lets go.
#include "data/infrastructure/media/gst/gst_media_session.h"
#include "data/infrastructure/media/gst/gst_sfu_client.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "data/infrastructure/media/mediasoup_client_base.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct Outcome {
    QString text;  // "ok", "ok with <fields>" or the failure's text
};

Outcome outcomeOf(std::function<void(GstPromise *)> start) {
    try {
        GstStructure *reply = runTask(gstmedia::awaitPromise(std::move(start)));
        const QString text = reply ? QStringLiteral("ok with %1").arg(gst_structure_n_fields(reply)) : QStringLiteral("ok");
        if (reply) gst_structure_free(reply);
        return {text};
    } catch (const MediaEngineError &e) {
        return {QString::fromStdString(e.what())};
    }
}

} // namespace

TEST(GstEngineTest, APromiseIsReadAsItWasAnswered) {
    gstmedia::ensureGstInitialised();
    struct Case {
        const char *name;
        std::function<void(GstPromise *)> start;
        QString expected;
    };
    const Case cases[] = {
        // Setting a description answers with an empty reply: that is success.
        {"empty reply", [](GstPromise *p) { gst_promise_reply(p, nullptr); }, "ok"},
        {"reply", [](GstPromise *p) { gst_promise_reply(p, gst_structure_new("answer", "sdp", G_TYPE_STRING, "v=0", nullptr)); },
         "ok with 1"},
        {"error reply",
         [](GstPromise *p) {
             GError *error = g_error_new_literal(g_quark_from_static_string("test"), 1, "bad description");
             gst_promise_reply(p, gst_structure_new("reply", "error", G_TYPE_ERROR, error, nullptr));
             g_error_free(error);
         },
         "bad description"},
        {"interrupted", [](GstPromise *p) { gst_promise_interrupt(p); }, "the operation was interrupted"},
        // webrtcbin going away drops the promise unanswered: the waiter must not wait forever.
        {"dropped unanswered", [](GstPromise *) {}, "the operation was interrupted"},
        {"answered later from another thread",
         [](GstPromise *p) {
             gst_promise_ref(p);
             g_thread_unref(g_thread_new("answer", [](gpointer data) -> gpointer {
                 auto *promise = static_cast<GstPromise *>(data);
                 gst_promise_reply(promise, nullptr);
                 gst_promise_unref(promise);
                 return nullptr;
             }, p));
         },
         "ok"},
    };
    for (const Case &c : cases) EXPECT_EQ(outcomeOf(c.start).text, c.expected) << c.name;
}

// Every element of a call posts state messages to the pipeline's bus; the pipeline (and the
// elements' threads) must still go with the session's last user.
TEST(GstEngineTest, TheCallPipelineGoesWithItsLastUser) {
    gstmedia::ensureGstInitialised();
    const int before = gstmedia::livePipelineCount();
    {
        const std::shared_ptr<gstmedia::GstMediaSession> session = gstmedia::GstMediaSession::acquire();
        EXPECT_EQ(gstmedia::GstMediaSession::acquire(), session);
        EXPECT_EQ(gstmedia::livePipelineCount(), before + 1);
        GstElement *branch = gstmedia::makeBin(QStringLiteral("audiotestsrc is-live=true num-buffers=5 ! level ! fakesink async=false"));
        gst_object_ref_sink(branch);
        session->add(branch);
        gst_element_sync_state_with_parent(branch);
        pumpEvents();
        session->remove(branch);
        gst_object_unref(branch);
    }
    EXPECT_EQ(gstmedia::livePipelineCount(), before);
}

// webrtcbin answers on its own thread and the answer reaches the waiter through a later turn of the
// event loop. A transport that closes must not leave its operations waiting for that turn: at the
// end of a call (or of the program) it may never come, and the suspended operation would keep its
// frame and the transport with it for good.
TEST(GstEngineTest, ClosingATransportEndsWhatWebrtcbinWasStillToAnswer) {
    gstmedia::ensureGstInitialised();
    const int before = gstmedia::livePipelineCount();
    {
        auto transport = std::make_shared<gstmedia::GstSendTransport>(gstmedia::GstMediaOptions{},
                                                                      SfuTransportOptions{QStringLiteral("t1"), {}, {}, {}},
                                                                      SfuTransportEvents{}, QJsonObject{}, nullptr);
        Pending<QList<SfuStatsReport>> asked(transport->statsFor(1, true));
        ASSERT_FALSE(asked.done()) << "webrtcbin's answer comes through the event loop";
        transport->close();
        ASSERT_TRUE(asked.done()) << "still waiting for an answer of a closed transport";
        ASSERT_TRUE(asked.failed());
        EXPECT_THROW(asked.value(), MediaEngineError);
        // Its late answer, if any, finds nobody waiting and is let go.
        pumpEvents();
    }
    EXPECT_EQ(gstmedia::livePipelineCount(), before);
}

// Views of a capture come and go while it runs (a tile, a full-screen page, a preview): each takes
// its pictures through a branch of its own off the capture. Neither a branch joining nor one
// leaving may stop the capture for the views and the call that stay (a branch not yet running, or
// already stopped, refuses the picture the capture is handing it, and the capture takes that as
// the end of the stream).
TEST(GstEngineTest, ViewsComingAndGoingNeverStopACaptureForTheOthers) {
    gstmedia::ensureGstInitialised();
    gstmedia::GstMediaOptions options;
    options.testSources = true;
    options.audioSink = QStringLiteral("fakesink");
    gstmedia::GstWebRtcEngine engine(options);
    const MediaStreamPtr camera = runTask(engine.getUserMedia(QJsonObject{{"video", true}}));
    ASSERT_EQ(camera->videoTracks().size(), 1);
    const std::unique_ptr<VideoRenderer> staying = engine.createVideoRenderer();
    runTask(staying->initialize());
    staying->setSource(camera);
    ASSERT_TRUE(spinUntil([&] { return staying->frames()->published() > 0; })) << "the first view shows nothing";

    for (int i = 0; i < 150; ++i) {
        const std::unique_ptr<VideoRenderer> passing = engine.createVideoRenderer();
        runTask(passing->initialize());
        passing->setSource(camera);
        if (i % 3 == 0) spinUntil([&] { return passing->frames()->published() > 0; }, 200);
        runTask(passing->dispose());
    }
    const qint64 before = staying->frames()->published();
    EXPECT_TRUE(spinUntil([&] { return staying->frames()->published() > before + 5; }))
        << "the capture stopped for the view that stayed";
    staying->setSource(nullptr);
    runTask(camera->videoTracks().first()->stop());
}
