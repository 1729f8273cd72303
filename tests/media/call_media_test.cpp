#include "call_media_fixture.h"

#include "core/utils/task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QThread>

#include <gst/gst.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QStringList threadNames() {
    QStringList names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : task);
    }
    return names;
}

// GStreamer's system clock keeps one thread for the process once anything waited on it; it
// belongs to GStreamer, not to a call.
int threadCount() { return int(threadNames().size() - threadNames().count(QStringLiteral("GstSystemClock"))); }

// After a teardown GStreamer's idle pool threads may linger for a while; they are not ours.
int settledThreadCount() {
    gst_task_cleanup_all();
    g_thread_pool_stop_unused_threads();
    return threadCount();
}

// Runs a function on the UI thread ahead of everything posted at normal priority (as GStreamer's
// threads post their hand-overs): a test can act between a streaming thread's event and the UI
// thread's answer to it.
class AheadOfPostedWork : public QObject {
public:
    explicit AheadOfPostedWork(std::function<void()> work) : m_work(std::move(work)) {}
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority); }

protected:
    bool event(QEvent *e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        m_work();
        return true;
    }

private:
    std::function<void()> m_work;
};

struct FirstPadWatch {
    std::atomic<bool> *seen;
    AheadOfPostedWork *work;
    GstPad **pad;
};
// On GStreamer's thread: the first new source pad sets the work going.
void leaveOnFirstPad(GstElement *, GstPad *pad, gpointer data) {
    auto *watch = static_cast<FirstPadWatch *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || watch->seen->exchange(true)) return;
    *watch->pad = GST_PAD(gst_object_ref(pad));
    watch->work->post();
}
void freeFirstPadWatch(gpointer data, GClosure *) { delete static_cast<FirstPadWatch *>(data); }

// Whether a streaming thread of the call pipeline is held at a blocked pad.
bool anyPadHeld() {
    bool held = false;
    GstIterator *elements = gst_bin_iterate_recurse(GST_BIN(gstmedia::GstMediaSession::acquire()->pipeline()));
    GValue item = G_VALUE_INIT;
    while (!held && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GstIterator *pads = gst_element_iterate_pads(GST_ELEMENT(g_value_get_object(&item)));
        GValue pad = G_VALUE_INIT;
        while (!held && gst_iterator_next(pads, &pad) == GST_ITERATOR_OK) {
            held = gst_pad_is_blocking(GST_PAD(g_value_get_object(&pad)));
            g_value_reset(&pad);
        }
        g_value_unset(&pad);
        gst_iterator_free(pads);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return held;
}
QCoro::Task<QString> failWithTransportGone() {
    throw MediaEngineError(QStringLiteral("transport not found"));
    co_return {};
}

struct CallMediaTest : CallMediaFixture {
    std::unique_ptr<CallParty> ann = party(QStringLiteral("ann"), 440.0);
    std::unique_ptr<CallParty> bob = party(QStringLiteral("bob"), 660.0);

    // Ann opens the room and sends her microphone and camera.
    void annSends() {
        setUp(*ann, runTask(ann->voice->createRoom(QStringLiteral("conv-1"))));
        runTask(ann->media->produceAudio(), 20000);
        runTask(ann->media->produceVideo(0), 20000);
        ASSERT_TRUE(ann->media->audioProducerId().has_value());
        ASSERT_TRUE(ann->media->videoProducerId().has_value());
    }

    QJsonObject lastFrame(CallParty &p, const QString &type) {
        for (auto it = p.frames.crbegin(); it != p.frames.crend(); ++it)
            if (it->value("type").toString() == type) return it->value("payload").toObject();
        return {};
    }
};

} // namespace

TEST_F(CallMediaTest, SoundAndPictureGoThroughTheSfu) {
    const int threadsBefore = settledThreadCount();
    annSends();
    const QString audioId = *ann->media->audioProducerId();
    const QString videoId = *ann->media->videoProducerId();

    setUp(*bob, runTask(bob->voice->joinRoom(ann->roomId)));
    ASSERT_EQ(bob->media->remoteStreams().size(), 2);

    // Bob hears Ann's 440 Hz tone and sees her 640×360 picture.
    gstmedia::GstRemoteTrack *sound = remoteTrack(*bob, audioId);
    gstmedia::GstRemoteTrack *picture = remoteTrack(*bob, videoId);
    ASSERT_TRUE(sound && picture);
    double share = 0;
    QObject::connect(sound, &gstmedia::GstTrackBase::samplesArrived, sound, [&](const QByteArray &pcm) {
        share = std::max(share, toneShare(pcm, 440.0));
    });
    EXPECT_TRUE(within(10000, [&] { return share > 0.5 && picture->framesSeen() > 10; }))
        << "tone share " << share << ", frames " << picture->framesSeen();
    EXPECT_EQ(picture->settings().width, 640);
    EXPECT_EQ(picture->settings().height, 360);
    EXPECT_LT(toneShare(QByteArray(9600, '\0'), 440.0), 0.01);

    // Paused on the service, the sound stops; resumed, it comes back.
    runTask(ann->media->toggleAudio(false));
    runTask(ann->voice->pauseProducer(audioId));
    ASSERT_TRUE(within(5000, [&] { return !lastFrame(*bob, "voice.producer_paused").isEmpty(); }));
    EXPECT_EQ(lastFrame(*bob, "voice.producer_paused").value("producer_id").toString(), audioId);
    // What was on its way drains; after that, nothing of the tone is heard while it stays paused.
    within(300, [] { return false; });
    double pausedShare = 0;
    const QMetaObject::Connection listening = QObject::connect(
        sound, &gstmedia::GstTrackBase::samplesArrived, sound,
        [&](const QByteArray &pcm) { pausedShare = std::max(pausedShare, toneShare(pcm, 440.0)); });
    within(700, [] { return false; });
    QObject::disconnect(listening);
    EXPECT_LT(pausedShare, 0.1) << "the paused microphone is still heard";
    runTask(ann->media->toggleAudio(true));
    runTask(ann->voice->resumeProducer(audioId));
    const int afterPause = sound->framesSeen();
    EXPECT_TRUE(within(5000, [&] { return sound->framesSeen() > afterPause + 10; }));

    // The camera closes mid-call: its stream goes, the sound stays.
    runTask(ann->voice->closeProducer(ann->roomId, videoId));
    ASSERT_TRUE(within(5000, [&] { return !lastFrame(*bob, "voice.producer_closed").isEmpty(); }));
    bob->media->removeRemoteStream(videoId);
    EXPECT_FALSE(bob->media->remoteStreams().contains(videoId));
    const int soundNow = sound->framesSeen();
    EXPECT_TRUE(within(3000, [&] { return sound->framesSeen() > soundNow + 10; }));

    // A new camera producer reaches Bob through a second consumer, by renegotiation.
    ann->client->closeProducersClosedByService({videoId});
    bob->frames.clear();
    runTask(ann->media->produceVideo(90), 20000);
    ASSERT_TRUE(within(5000, [&] { return !lastFrame(*bob, "voice.new_producer").isEmpty(); }));
    const QJsonObject announced = lastFrame(*bob, "voice.new_producer");
    EXPECT_EQ(announced.value("app_data").toObject().value("rotation").toInt(), 90);
    consume(*bob, announced);
    gstmedia::GstRemoteTrack *second = remoteTrack(*bob, announced.value("producer_id").toString());
    ASSERT_TRUE(second);
    EXPECT_TRUE(within(10000, [&] { return second->framesSeen() > 10; }));

    // Teardown leaves no pipeline and no thread of ours.
    runTask(bob->voice->leaveRoom(bob->roomId));
    runTask(bob->media->reset());
    runTask(ann->voice->leaveRoom(ann->roomId));
    runTask(ann->media->reset());
    EXPECT_EQ(gstmedia::livePipelineCount(), 0);
    EXPECT_TRUE(within(5000, [&] { return settledThreadCount() <= threadsBefore; }))
        << "threads: " << threadNames().join(", ").toStdString() << "; before: " << threadsBefore;
}

TEST_F(CallMediaTest, RejoiningInTheSameProcessHearsAgain) {
    annSends();
    const QString audioId = *ann->media->audioProducerId();
    for (int round = 0; round < 2; ++round) {
        setUp(*bob, runTask(bob->voice->joinRoom(ann->roomId)));
        gstmedia::GstRemoteTrack *sound = remoteTrack(*bob, audioId);
        ASSERT_TRUE(sound) << "round " << round;
        double share = 0;
        QObject::connect(sound, &gstmedia::GstTrackBase::samplesArrived, sound, [&](const QByteArray &pcm) {
            share = std::max(share, toneShare(pcm, 440.0));
        });
        EXPECT_TRUE(within(10000, [&] { return share > 0.5; })) << "round " << round << " share " << share;
        runTask(bob->voice->leaveRoom(bob->roomId));
        runTask(bob->media->reset());
    }
    runTask(ann->voice->leaveRoom(ann->roomId));
    runTask(ann->media->reset());
    EXPECT_EQ(gstmedia::livePipelineCount(), 0);
}

// A stream that opens while the member leaves: its pad's streaming thread waits for the UI thread to
// link the pad, and the UI thread is the one stopping the receive transport, which waits for that
// thread. Leaving lets the waiting stream go instead of hanging. (Whether the stream's thread is
// already waiting when Bob leaves depends on GStreamer's timing, so a fault here may show only now
// and then; the rejoin test run many times showed it.)
TEST_F(CallMediaTest, LeavingWhileAStreamOpensDoesNotHang) {
    annSends();
    QJsonObject join = runTask(bob->voice->joinRoom(ann->roomId));
    const QJsonArray producers = join.value("existing_producers").toArray();
    join.insert("existing_producers", QJsonArray());
    setUp(*bob, join);

    std::atomic<bool> leaving{false};
    GstPad *opened = nullptr;
    bool left = false;
    AheadOfPostedWork leave([&] {
        // Bob leaves once the new pad's streaming thread really waits for the UI thread to link it.
        QElapsedTimer waited;
        waited.start();
        while (!gst_pad_is_blocking(opened) && waited.elapsed() < 5000) QThread::yieldCurrentThread();
        spawn([](CallParty &p, bool &done) -> QCoro::Task<> {
            // The media first: its transports close before this event returns.
            co_await p.media->reset();
            co_await p.voice->leaveRoom(p.roomId);
            done = true;
        }(*bob, left), "leave while a stream opens");
    });
    // Every receiving webrtcbin of the call: the first new pad of one makes Bob leave at once.
    QList<QPair<GstElement *, gulong>> watches;
    GstIterator *children = gst_bin_iterate_elements(GST_BIN(gstmedia::GstMediaSession::acquire()->pipeline()));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        if (QByteArray(GST_OBJECT_NAME(element)).startsWith("recv")) {
            const gulong id = g_signal_connect_data(element, "pad-added", G_CALLBACK(&leaveOnFirstPad), new FirstPadWatch{&leaving, &leave, &opened},
                                                    &freeFirstPadWatch, GConnectFlags(G_CONNECT_AFTER));
            watches.append({GST_ELEMENT(gst_object_ref(element)), id});
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    ASSERT_FALSE(watches.isEmpty());

    for (const QJsonValue &producer : producers) {
        if (leaving) break;
        try {
            consume(*bob, producer.toObject());
        } catch (...) {
            // Bob may be gone half-way through a consume; that is the point.
        }
    }
    ASSERT_TRUE(within(20000, [&] { return left; })) << "a stream of Bob's never opened, or leaving did not end";
    for (const auto &[element, id] : watches) {
        if (g_signal_handler_is_connected(element, id)) g_signal_handler_disconnect(element, id);
        gst_object_unref(element);
    }
    if (opened) gst_object_unref(opened);
    runTask(ann->voice->leaveRoom(ann->roomId));
    runTask(ann->media->reset());
    EXPECT_TRUE(within(5000, [] { return gstmedia::livePipelineCount() == 0; }));
}

// Transports, producers and consumers belong to the user who made them; nobody else may use them.
TEST_F(CallMediaTest, OthersCannotUseSomeoneElsesTransportsOrProducers) {
    annSends();
    const QJsonObject bobJoin = runTask(bob->voice->joinRoom(ann->roomId));
    auto outcome = [](auto task) {
        try {
            runTask(std::move(task));
            return QStringLiteral("ok");
        } catch (const ApiException &e) {
            return e.message();
        }
    };
    EXPECT_EQ(outcome(bob->voice->connectTransport(ann->roomId, ann->sendTransportId, QJsonObject{})), "transport not found");
    EXPECT_EQ(outcome(bob->voice->pauseProducer(*ann->media->audioProducerId())), "producer not found");
    EXPECT_EQ(outcome(bob->voice->closeProducer(ann->roomId, *ann->media->videoProducerId())), "producer not found");
    EXPECT_EQ(outcome(bob->voice->produce(ann->roomId, ann->sendTransportId, "audio", QJsonObject{})), "transport not found");
    EXPECT_EQ(outcome(bob->voice->resumeConsumer("made-up")), "consumer not found");
    // The room's state lists both, with Ann's producers.
    const RtcRoom room = runTask(bob->voice->getRoomState(ann->roomId));
    EXPECT_EQ(room.participants.size(), 2);
    runTask(bob->voice->leaveRoom(ann->roomId));
    EXPECT_TRUE(runTask(ann->voice->leaveRoom(ann->roomId)).value("room_ended").toBool());
    runTask(ann->media->reset());
}

// The service refuses a producer while the transport's encryption is still not up (the room ended
// under the set-up): the new sending branch already has buffers waiting inside webrtcbin for that
// encryption. Taking the branch down must not wait on that streaming thread; the UI thread hung
// there for good.
TEST_F(CallMediaTest, ARefusedProducerIsTakenDownBeforeTheTransportIsEncrypted) {
    const QJsonObject created = runTask(ann->voice->createRoom(QStringLiteral("conv-1")));
    ann->roomId = created.value("room_id").toString();
    runTask(ann->media->initialize(created.value("rtp_capabilities").toString()));
    // The room ends right after the transport's keys reach the service, before its encryption is up.
    RtcRepositoryImpl *voice = ann->voice.get();
    const QString room = ann->roomId, send = created.value("send_transport").toObject().value("id").toString();
    TransportConnectHandler connectThenEnd = [voice, room, send](QJsonObject dtls) -> QCoro::Task<> {
        co_await voice->connectTransport(room, send, dtls);
        co_await voice->leaveRoom(room);
    };
    bool asked = false;
    TransportProduceHandler refuse = [&asked](QString, QJsonObject, std::optional<QJsonObject>) -> QCoro::Task<QString> {
        asked = true;
        // The refusal lands once the branch's buffers wait inside webrtcbin for the encryption.
        QElapsedTimer waited;
        waited.start();
        while (!anyPadHeld() && waited.elapsed() < 5000) QThread::yieldCurrentThread();
        co_return co_await failWithTransportGone();
    };
    runTask(ann->media->createSendTransport(transportOf(created.value("send_transport").toObject()), connectThenEnd, refuse));
    Pending<void> producing(ann->media->produceAudio());
    ASSERT_TRUE(within(20000, [&] { return producing.done(); })) << "the refused producer's set-up never ended";
    EXPECT_TRUE(asked);
    EXPECT_TRUE(producing.failed());
    EXPECT_FALSE(ann->media->audioProducerId().has_value());
    runTask(ann->media->reset());
    EXPECT_TRUE(within(5000, [] { return gstmedia::livePipelineCount() == 0; }));
}
