/*
 * Checks RtcMediaService on top of the real MediasoupRtcMediaClient, with a fake engine, fake
 * devices and a hand-driven clock beneath it. The fixture initialises the service and creates both
 * transports, so a test can go straight to consuming, producing or video. Operations that wait for
 * the engine are started as Pending, then completed by the fake at a chosen moment, which makes
 * overlaps and late answers repeatable. The tests count change notifications and check what
 * remains after a reset or dispose.
 */
#include "data/infrastructure/media/mediasoup_rtc_media_client.h"
#include "domain/services/rtc_media_service.h"

#include "async_helpers.h"
#include "fake_media.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The order of the members matters: the client is built from the four objects above it and the
// service from the client. Destruction runs in reverse, so the service goes first.
struct RtcMediaServiceTest : ::testing::Test {
    RecordingLogger logger;
    ManualClock clock;
    FakeWebRtcEngine engine;
    FakeDeviceFactory devices;
    MediasoupRtcMediaClient client{logger, clock, engine, devices};
    RtcMediaService service{client};
    int notifications = 0;

    RtcMediaServiceTest() {
        QObject::connect(&service, &RtcMediaService::changed, [this] { ++notifications; });
        // None of this setup raises a notification, which is why tests can expect a count of
        // exactly 1 after their first action.
        runTask(service.initialize(R"({"codecs": []})"));
        const SfuTransportParameters p{"t", "{}", "[]", "{}"};
        TransportConnectHandler connect = [](QJsonObject) -> QCoro::Task<> { co_return; };
        // Both handlers finish at once and stand in for the server's replies.
        TransportProduceHandler produce = [](QString, QJsonObject, std::optional<QJsonObject>) -> QCoro::Task<QString> {
            co_return QStringLiteral("p");
        };
        runTask(service.createSendTransport(p, connect, produce));
        runTask(service.createRecvTransport(p, connect));
    }

    // Consumes and lets the transport deliver the consumer.
    void consumeNow(const QString &consumerId, const QString &producerId) {
        // The consume call can't finish until the transport delivers the consumer, so it is
        // started first, the delivery follows, and then it must be done. Waiting for it right away
        // would leave nobody to deliver.
        Pending<void> consume(service.consume(consumerId, "audio", "u2", producerId, "{}"));
        devices.last->recv->deliverConsumer();
        EXPECT_TRUE(consume.done());
        // Fetching the value passes on an exception from the call, which would otherwise go
        // unnoticed.
        consume.value();
    }
};

} // namespace

TEST_F(RtcMediaServiceTest, RemoteStreamsByProducer) {
    consumeNow("c1", "p1");
    EXPECT_EQ(notifications, 1);
    const MediaStreamPtr first = service.remoteStreams().value("p1");
    // Streams are kept by producer id, not consumer id, so a second consumer of p1 replaces the
    // first entry and the map still has one.
    consumeNow("c2", "p1");
    EXPECT_NE(service.remoteStreams().value("p1"), first);  // the later stream wins
    EXPECT_EQ(service.remoteStreams().size(), 1);

    // The track is picked up before the removal, since the map can't lead to it afterwards.
    const MediaTrackPtr track = service.remoteStreams().value("p1")->tracks().first();
    service.removeRemoteStream("p1");
    // Events are run before the check so that queued work of the removal can finish and stop the
    // track.
    pumpEvents();
    EXPECT_TRUE(track->isStopped());
    EXPECT_TRUE(service.remoteStreams().isEmpty());
    const int before = notifications;
    // Removing an unknown producer is harmless but still notifies once.
    service.removeRemoteStream("nothing");
    EXPECT_EQ(notifications, before + 1);
}

TEST_F(RtcMediaServiceTest, AConsumeThatEndsAfterDisposeStoresNothing) {
    Pending<void> consume(service.consume("c1", "audio", "u2", "p1", "{}"));
    auto recv = devices.last->recv;  // the engine's teardown drops its own reference
    runTask(service.dispose());
    // Counted after the disposal, so that its own notifications do not disturb the check below.
    const int before = notifications;
    recv->deliverConsumer();  // too late: the engine no longer waits for it
    // Moving the clock lets a consume that still waits on a timer come to its end. It must finish
    // without storing a stream or notifying.
    clock.advance(10s);
    EXPECT_TRUE(consume.done());
    EXPECT_TRUE(service.remoteStreams().isEmpty());
    EXPECT_EQ(notifications, before);

    // Guarded operations do nothing once disposed; the renderer is refused.
    runTask(service.produceAudio());
    runTask(service.toggleAudio(false));
    runTask(service.reset());
    runTask(service.dispose());
    EXPECT_EQ(notifications, before);
    try {
        runTask(service.ensureLocalVideoRenderer());
        // Reached when no exception came. FAIL records the failure and returns, so the catch block
        // below does not swallow it.
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "RtcMediaService is disposed");
    }
}

TEST_F(RtcMediaServiceTest, ResetNotifiesOnceAndTheNextCameraGetsANewRenderer) {
    runTask(service.reset());
    EXPECT_EQ(notifications, 1);

    runTask(service.initialize(R"({})"));
    runTask(service.startLocalVideo());
    VideoRenderer *first = service.localRenderer();
    ASSERT_NE(first, nullptr);
    // The renderer must show the stream the service itself holds, or the local preview would
    // display something else.
    EXPECT_EQ(first->source(), service.localStream());
    runTask(service.reset());
    EXPECT_EQ(service.localRenderer(), nullptr);
    // The camera starts again directly after the reset, with no further initialize, and must get a
    // renderer tied to the new local stream.
    runTask(service.startLocalVideo());
    ASSERT_NE(service.localRenderer(), nullptr);
    EXPECT_EQ(service.localRenderer()->source(), service.localStream());
}

TEST_F(RtcMediaServiceTest, OverlappingRendererRequestsShareOneInitialisation) {
    // The fake engine now parks renderer set-up until the test completes it, which opens the
    // window for a second request.
    engine.holdRenderers = true;
    Pending<VideoRenderer *> first(service.ensureLocalVideoRenderer());
    Pending<VideoRenderer *> second(service.ensureLocalVideoRenderer());
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(second.done());
    // One parked set-up for two requests shows that the second joined the first. Completing it
    // finishes both, and they receive the same renderer.
    ASSERT_EQ(engine.rendererHolds.size(), 1);
    engine.rendererHolds[0]->complete(true);
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(second.done());
    EXPECT_EQ(first.value(), second.value());
}

TEST_F(RtcMediaServiceTest, DisposalDuringRendererInitIsReportedToTheWaiter) {
    engine.holdRenderers = true;
    Pending<VideoRenderer *> waiting(service.ensureLocalVideoRenderer());
    runTask(service.dispose());
    // The set-up succeeds, but after the disposal. The waiting caller must get an error instead of
    // a renderer that belongs to a disposed service, and nothing may be kept.
    engine.rendererHolds[0]->complete(true);
    ASSERT_TRUE(waiting.failed());
    try {
        waiting.value();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "RtcMediaService disposed during renderer init");
    }
    EXPECT_EQ(service.localRenderer(), nullptr);
}

TEST_F(RtcMediaServiceTest, TransportFailureAndQualityChangesReachTheHolder) {
    int failures = 0;
    service.onTransportFailure = [&] { ++failures; };
    devices.last->recv->events.connectionStateChange("failed");
    EXPECT_EQ(failures, 1);
    // Taken before both quality samples: the values 1 and, a second later, 100000 together raise
    // exactly one notification.
    const int before = notifications;
    client.evaluateRemoteQuality("u", "c", 1);
    clock.advance(1s);
    client.evaluateRemoteQuality("u", "c", 100000);
    EXPECT_EQ(notifications, before + 1);
    runTask(service.dispose());
    // The same event as above, but after the disposal it must no longer reach the holder, so the
    // count stays at 1.
    devices.last->recv->events.connectionStateChange("failed");
    EXPECT_EQ(failures, 1);
}

TEST_F(RtcMediaServiceTest, ProducersClosedByTheServiceAreGoneLocally) {
    Pending<void> produce(service.produceAudio());
    // The producer id comes from this delivery. Closing by that id then reports the kind, "audio",
    // notifies once and clears the stored id.
    devices.last->send->deliverProducer("a1");
    ASSERT_TRUE(produce.done());
    const int before = notifications;
    EXPECT_EQ(service.closeProducersClosedByService({"a1"}), QStringList{"audio"});
    EXPECT_EQ(notifications, before + 1);
    EXPECT_FALSE(service.audioProducerId().has_value());
}
