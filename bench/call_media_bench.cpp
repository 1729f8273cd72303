// Call media against a real mediasoup SFU (through the devservice's voice family on loopback):
//  - JoinToFirstRemoteAudio: from sending "voice.join" to the first decoded buffer of a remote
//    microphone (transports, DTLS, consume, resume and the jitter buffer included);
//  - AcceptToFirstRemoteAudio: two members with their call state holders; from the callee's
//    accept to the first decoded buffer of the other's microphone, on each side (median of 20);
//  - SoundboardTapToPlayOnOtherMember: two members in one room, each with the in-call soundboard
//    holder; from A's tap on a built-in sound to B's local player reaching playing (the play
//    command, the service's frame to the room, B's holder, its cached file and a GStreamer player
//    into a fakesink); median of 10, one every 2.1 s as the service's cooldown allows;
//  - CpuPerConsumed720pStream: this process's CPU while it receives and decodes one 1280×720 VP8
//    stream, minus its idle CPU; the stream is produced by a child process (this program with
//    --produce), so its encoding does not count;
//  - FourRemote720pStreamsInTiles: four 1280×720 cameras (four child processes) received through
//    the SFU (the devservice a program of its own here) and drawn by four stream views in a 1280×720 window (a real one under Xvfb when
//    DISPLAY is set): this process's CPU above idle, pictures drawn per second per view, pictures
//    decoded and dropped, and the UI thread's time per window frame (goal under 8 ms): its part
//    of each frame (animations, polish and sync; mean and longest), the sync alone, and all its
//    CPU time over the frames.
// Needs scripts/build-sfu (the SFU folder is VINTORRA_SFU_DIR or <build>/sfu).
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/infrastructure/media/gst/gst_sfu_client.h"
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "data/infrastructure/media/mediasoup_rtc_media_client.h"
#include "data/repositories/rtc_repository_impl.h"
#include "data/repositories/storage_repository_impl.h"
#include "dev_service.h"
#include "data/datasources/websocket/voice_frame_decoder.h"
#include "data/services/call_sound_service.h"

#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/connect_rtc_transport_use_case.h"
#include "domain/use_cases/rtc/consume_rtc_media_use_case.h"
#include "domain/use_cases/rtc/create_rtc_room_use_case.h"
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"
#include "domain/use_cases/rtc/join_voice_channel_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "domain/use_cases/rtc/list_voice_participants_use_case.h"
#include "domain/use_cases/rtc/produce_rtc_media_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_consumer_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_producer_use_case.h"
#include "platform/wake_lock_service.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/widgets/calls/rtc_stream_renderer.h"
#include "support/async_helpers.h"
#include "support/in_memory_storage_adapter.h"
#include "support/member_soundboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QJsonDocument>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>

#include <pthread.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <iostream>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// One signed-in member with a media stack of its own. The fields are built from top to bottom, the
// repository over the socket and the media client over the engine and the device factory, so they
// are torn down in the opposite order and nothing outlives what it was built on. roomId is filled
// in by World::setUp, or by hand where a member joins a room without media.
struct Party {
    std::unique_ptr<WebSocketClientImpl> ws;
    std::unique_ptr<RtcRepositoryImpl> voice;
    std::unique_ptr<gstmedia::GstWebRtcEngine> engine;
    std::unique_ptr<gstmedia::GstSfuDeviceFactory> devices;
    std::unique_ptr<MediasoupRtcMediaClient> client;
    std::unique_ptr<RtcMediaService> media;
    QString roomId;
    QString userId;
};

// What the parties of one benchmark have in common. Parties are built on these objects, so a World
// is declared before its parties and is destroyed after them. The member order counts as well:
// storage is initialized from adapter, and seq from storage.
struct World {
    SystemClock clock;
    EventBus bus;
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker seq{storage};
    ApiLogger logger{LogLevel::error};
    ApiConfig config;
    // Shared by every world of the process: a second world must not register a name the first took.
    static inline int users = 0;

    // Registers a new account, signs in with it and builds the media objects, without joining a
    // room. The process id in the name keeps this process and its producing children apart on the
    // same service, and the counter keeps apart the members of one process: in process 4242 the
    // first is bench4242x1, the second bench4242x2.
    std::unique_ptr<Party> party(const QString &wsUrl, double tone) {
        config.wsUrl = wsUrl;
        auto p = std::make_unique<Party>();
        p->ws = std::make_unique<WebSocketClientImpl>(config, bus, seq, clock);
        const QString name = QStringLiteral("bench%1x%2").arg(QCoreApplication::applicationPid()).arg(++users);
        // Registration goes over a connection made for signing in. It is closed once the reply has
        // given the user id and the access token, and the lasting connection is then opened with
        // that token.
        runTask(p->ws->connectForAuth(config.wsUrl));
        const QJsonObject reply = runTask(p->ws->send("auth.register", QJsonObject{{"username", name}, {"email", name + "@example.org"},
                                                                                 {"password", "password-" + name}, {"device_name", name}},
                                                      45s))
                                      .value("payload")
                                      .toObject();
        p->userId = reply.value("user_id").toString();
        p->ws->disconnectAuth();
        runTask(p->ws->connect(config.wsUrl, reply.value("access_token").toString()));
        p->voice = std::make_unique<RtcRepositoryImpl>(*p->ws, config, logger, &clock);
        gstmedia::GstMediaOptions options;
        // Generated media stands in for a microphone and a camera, so no device is needed. The
        // fakesink throws the sound away, but sync=true makes it take buffers at the pace of the
        // clock, as a real output would. ICE is given the loopback address alone.
        options.testSources = true;
        options.testToneHz = tone;
        options.audioSink = QStringLiteral("fakesink sync=true");
        options.iceLocalAddresses = {QStringLiteral("127.0.0.1")};
        p->engine = std::make_unique<gstmedia::GstWebRtcEngine>(options);
        p->devices = std::make_unique<gstmedia::GstSfuDeviceFactory>(options);
        p->client = std::make_unique<MediasoupRtcMediaClient>(logger, clock, *p->engine, *p->devices);
        p->media = std::make_unique<RtcMediaService>(*p->client);
        return p;
    }

    // Brings a party's media up from the reply to a create or join request: settings, router
    // capabilities, both transports, then a consumer for each producer the reply lists. A producer
    // that starts after the reply is not picked up here, so the other side must be producing
    // before this member joins.
    static void setUp(Party &p, const QJsonObject &join, const MediaConfig &config = MediaConfig::defaults()) {
        auto text = [](const QJsonObject &t) {
            return SfuTransportParameters{t.value("id").toString(), t.value("ice_parameters").toString(),
                                          t.value("ice_candidates").toString(), t.value("dtls_parameters").toString()};
        };
        p.roomId = join.value("room_id").toString();
        const QString send = join.value("send_transport").toObject().value("id").toString();
        const QString recv = join.value("recv_transport").toObject().value("id").toString();
        p.media->setMediaConfig(config);
        runTask(p.media->initialize(join.value("rtp_capabilities").toString()));
        // The handlers are called after setUp has returned too, for example when produceAudio runs
        // later, so they hold copies of the ids and the bare repository pointer, not references to
        // locals. The party's repository has to live as long as its transports may call them.
        RtcRepositoryImpl *voice = p.voice.get();
        const QString room = p.roomId;
        TransportConnectHandler connectSend = [voice, room, send](QJsonObject d) -> QCoro::Task<> { co_await voice->connectTransport(room, send, d); };
        TransportConnectHandler connectRecv = [voice, room, recv](QJsonObject d) -> QCoro::Task<> { co_await voice->connectTransport(room, recv, d); };
        TransportProduceHandler produce = [voice, room, send](QString k, QJsonObject r, std::optional<QJsonObject> a) -> QCoro::Task<QString> {
            co_return co_await voice->produce(room, send, k, r, a);
        };
        runTask(p.media->createSendTransport(text(join.value("send_transport").toObject()), connectSend, produce));
        runTask(p.media->createRecvTransport(text(join.value("recv_transport").toObject()), connectRecv));
        // Each producer takes three steps in a fixed order: the service creates a consumer that
        // fits this member's capabilities, the local media client creates the matching one from
        // the reply, and only then is the service told to resume it, so media begins to flow when
        // there is something here to receive it.
        for (const QJsonValue &value : join.value("existing_producers").toArray()) {
            const QJsonObject producer = value.toObject();
            const QJsonObject reply = runTask(p.voice->consume(p.roomId, recv, producer.value("producer_id").toString(),
                                                               p.media->rtpCapabilities()));
            // The local consumer takes its RTP parameters as text, so the object in the reply is
            // written back to compact JSON.
            runTask(p.media->consume(reply.value("consumer_id").toString(), reply.value("kind").toString(),
                                     producer.value("user_id").toString(), producer.value("producer_id").toString(),
                                     QString::fromUtf8(QJsonDocument(reply.value("rtp_parameters").toObject()).toJson(QJsonDocument::Compact))),
                    20000);
            runTask(p.voice->resumeConsumer(reply.value("consumer_id").toString()));
        }
    }
};

// User and system time of all threads of this process together. Child processes are not included,
// which is why the cameras run in children. For example 1.5 s of user time and 0.25 s of system
// time give 1.75.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Lets real time pass with the event loop asleep between events: spinning it (processEvents with a
// time limit never waits) would count a busy core into every CPU figure taken over the wait.
void waitReal(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Sockets, timers and queued signals are still served during the wait, so calls that are up
    // carry on while a measurement runs.
    loop.exec();
}

// The devservice inside this process. The clock is declared first because the service is built on
// it. A failed listen throws, since no benchmark that uses it could go on.
struct Service {
    SystemClock clock;
    devservice::DevService service{clock};
    Service() {
        if (!service.listen()) throw std::runtime_error("devservice cannot listen");
    }
};

// Started by the first benchmark that asks for it and then shared by the later ones until the
// process ends.
Service &service() {
    static Service s;
    return s;
}

// One member produces a microphone all the while, and each iteration brings in a new member who
// joins the room, consumes the microphone and waits for its first decoded buffer.
void JoinToFirstRemoteAudio(benchmark::State &state) {
    static World world;
    const QString url = service().service.wsUrl().toString();
    // Static, so the producing member is set up once even if the function is entered again. It
    // comes after world, so it is also destroyed before it. The microphone is already producing
    // when the first bob joins, and so it is listed in his join reply.
    static std::unique_ptr<Party> ann = [&] {
        auto p = world.party(url, 440.0);
        World::setUp(*p, runTask(p->voice->createRoom(QStringLiteral("bench-join"))));
        runTask(p->media->produceAudio(), 20000);
        return p;
    }();
    for (auto _ : state) {
        auto bob = world.party(url, 660.0);
        // The clock starts once bob is registered and connected, so the cost of making an account
        // stays out of the figure.
        QElapsedTimer timer;
        timer.start();
        World::setUp(*bob, runTask(bob->voice->joinRoom(ann->roomId)));
        // Remote streams are looked up by the producer's id, so the stream found is the one that
        // carries ann's microphone.
        const MediaStreamPtr stream = bob->media->remoteStreams().value(*ann->media->audioProducerId());
        auto *track = stream ? dynamic_cast<gstmedia::GstRemoteTrack *>(stream->tracks().first().get()) : nullptr;
        qint64 firstMs = -1;
        if (track) {
            QObject::connect(track, &gstmedia::GstTrackBase::samplesArrived, track, [&](const QByteArray &) {
                // The signal comes for every decoded buffer, and only the first may set the time.
                if (firstMs < 0) firstMs = timer.elapsed();
            });
            spinUntil([&] { return firstMs >= 0; }, 10000);
        }
        if (firstMs < 0) {
            state.SkipWithError("no remote audio arrived");
            break;
        }
        // Manual time is given in seconds: a first buffer after 250 ms is reported as 0.25.
        state.SetIterationTime(double(firstMs) / 1000.0);
        // Bob leaves before the next iteration, so each newcomer finds only ann in the room.
        runTask(bob->voice->leaveRoom(bob->roomId));
        runTask(bob->media->reset());
    }
}
BENCHMARK(JoinToFirstRemoteAudio)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A member with the call state holder over a party's repository and media.
struct HolderMember {
    // Declared first because the use cases below are initialized from its repository, and members
    // are initialized in the order they are declared. The holder comes after everything it refers
    // to, so it is destroyed before them.
    std::unique_ptr<Party> party;
    QString userId;
    EventBus bus;
    CreateRtcRoomUseCase createRoom;
    JoinRtcRoomUseCase joinRoom;
    LeaveRtcRoomUseCase leaveRoom;
    GetRtcRoomStateUseCase getRoomState;
    ConnectRtcTransportUseCase connectTransport;
    ProduceRtcMediaUseCase produce;
    ResumeRtcProducerUseCase resumeProducer;
    ConsumeRtcMediaUseCase consume;
    ResumeRtcConsumerUseCase resumeConsumer;
    JoinVoiceChannelUseCase joinVoiceChannel;
    ListVoiceParticipantsUseCase listParticipants;
    CallSoundService sounds;
    WakeLockService wakeLock;
    VoiceFrameDecoder frames;
    std::unique_ptr<RtcProvider> holder;

    // Wires one member together as a client would: socket frames go to the decoder, and the
    // decoder, the bus and the use cases go to the holder. The slot captures this, so the object
    // must stay where it was built; the benchmark keeps it behind a unique_ptr.
    HolderMember(std::unique_ptr<Party> p, QString id, Clock &clock)
        : party(std::move(p)), userId(std::move(id)), createRoom(*party->voice), joinRoom(*party->voice),
          leaveRoom(*party->voice), getRoomState(*party->voice), connectTransport(*party->voice), produce(*party->voice),
          resumeProducer(*party->voice), consume(*party->voice), resumeConsumer(*party->voice),
          joinVoiceChannel(*party->voice), listParticipants(*party->voice), sounds(clock) {
        QObject::connect(party->ws.get(), &WebSocketClient::messageStream, &frames, [this](const QJsonObject &frame) {
            const QString type = frame.value("type").toString();
            // The socket's stream carries frames of other kinds too; those are left out before
            // decoding.
            if (type.startsWith("voice.")) frames.decode(type, frame);
        });
        const User user{userId, userId};
        holder = std::make_unique<RtcProvider>(RtcProvider::Dependencies{
            createRoom, joinRoom, leaveRoom, getRoomState, connectTransport, produce, resumeProducer, consume, resumeConsumer,
            joinVoiceChannel, listParticipants, sounds, wakeLock, frames, bus, *party->media, clock,
            [user] { return std::optional<User>(user); }});
        // Empty lists are announced for the one space, after the holder exists, so that whatever
        // it subscribes to on the bus is already in place when they go out.
        bus.emit(VoiceChannelsLoadedEvent(QStringLiteral("space"), {}));
        bus.emit(ConversationsLoadedEvent(QStringLiteral("space"), {}));
        bus.emit(DirectChatsLoadedEvent(QStringLiteral("space"), {}));
    }

    // Milliseconds from `start` to the first decoded buffer of a remote microphone, -1 if none came.
    qint64 firstRemoteAudioMs(const QElapsedTimer &start, qint64 &out) {
        // Meant to be called over and over from a wait. The producer list, the stream and its
        // track may appear at different moments, so a producer whose track is not there yet is
        // passed over and tried again on the next call. The time itself is written by the track's
        // signal, and the return value only reports what has been written so far.
        for (const RtcProducer &producer : holder->remoteProducers()) {
            if (producer.kind != QLatin1StringView("audio")) continue;
            const MediaStreamPtr stream = party->media->remoteStreams().value(producer.producerId);
            auto *track = stream && !stream->tracks().isEmpty()
                              ? dynamic_cast<gstmedia::GstRemoteTrack *>(stream->tracks().first().get())
                              : nullptr;
            // Without this check each poll would connect one more slot to the same track.
            if (track && !tapped.contains(track)) {
                tapped.insert(track);
                QObject::connect(track, &gstmedia::GstTrackBase::samplesArrived, track, [&start, &out](const QByteArray &) {
                    if (out < 0) out = start.elapsed();
                });
            }
        }
        return out;
    }
    // Addresses of the tracks already connected, used only for comparison and never dereferenced.
    QSet<void *> tapped;
};

// Works on its own copy, so the caller's list keeps its order. With an even count it takes the
// upper of the two middle values: 10, 20, 30 and 40 give index 2, which is 30. An empty list gives
// 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// Every iteration is a whole call between two new members: a rings b, b accepts, the first audio
// is awaited, and both hang up. The reported time is the later of the two sides, while the
// counters give the median of each side.
void AcceptToFirstRemoteAudio(benchmark::State &state) {
    static World world;
    const QString url = service().service.wsUrl().toString();
    QList<double> caller, callee;
    for (auto _ : state) {
        auto pa = world.party(url, 440.0);
        auto pb = world.party(url, 660.0);
        // The ids are read out first, since pa and pb are empty once they have been moved.
        const QString idA = pa->userId, idB = pb->userId;
        auto a = std::make_unique<HolderMember>(std::move(pa), idA, world.clock);
        auto b = std::make_unique<HolderMember>(std::move(pb), idB, world.clock);
        // The coroutine lambda captures nothing and gets the holder and the target as parameters,
        // so its frame does not depend on the lambda object, which is a temporary. The result of
        // startCall is not used, because whether the call rang is judged by b's own state below.
        runTask([](RtcProvider &holder, QString target) -> QCoro::Task<> {
            const std::optional<QString> callee = QStringLiteral("b");
            const bool active = co_await holder.startCall(std::nullopt, std::nullopt, callee, std::nullopt, target);
            Q_UNUSED(active);
        }(*a->holder, b->userId), 30000);
        spinUntil([&] { return b->holder->state().status == RtcCallStatus::incoming; }, 20000);
        if (b->holder->state().status != RtcCallStatus::incoming) {
            state.SkipWithError("the call did not ring");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        qint64 atA = -1, atB = -1;
        // The accept is started without waiting for it to finish, so the wait below can look for
        // audio while the join is still going on. Running it to its end first would put the rest
        // of the join before the first look.
        Pending<bool> accepting(b->holder->joinCall(*b->holder->state().roomId));
        spinUntil([&] { return a->firstRemoteAudioMs(timer, atA) >= 0 && b->firstRemoteAudioMs(timer, atB) >= 0; }, 20000);
        if (atA < 0 || atB < 0) {
            state.SkipWithError("no remote audio arrived");
            break;
        }
        // The call counts as connected when the slower side hears something: 180 ms and 240 ms are
        // reported as 0.24 s.
        state.SetIterationTime(double(std::max(atA, atB)) / 1000.0);
        caller.append(double(atA));
        callee.append(double(atB));
        // The accept has to be over before the call is taken down, or b would still be joining a
        // room that a is leaving. After that a hangs up, b is given time to notice it, and b's
        // state is cleared before both members are destroyed.
        spinUntil([&] { return accepting.done(); }, 10000);
        runTask(a->holder->leaveCall(), 20000);
        spinUntil([&] { return b->holder->state().status != RtcCallStatus::active; }, 10000);
        runTask(b->holder->clearState(), 20000);
        waitReal(100);
    }
    state.counters["caller_median_ms"] = median(caller);
    state.counters["callee_median_ms"] = median(callee);
}
BENCHMARK(AcceptToFirstRemoteAudio)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A member's in-call soundboard attached to the member's room, the soundboard frames decoded from
// the member's connection.
struct SoundboardMember {
    // The party must already have its roomId, as the holder is attached to that room here. Play
    // frames go from the socket to the decoder, and from its signal onto this member's own bus,
    // which the soundboard was given. The bus and the decoder are declared before sounds, because
    // sounds is built on the bus.
    SoundboardMember(Party &party, World &world) : sounds(*party.ws, world.config, world.clock, bus, party.userId) {
        QObject::connect(party.ws.get(), &WebSocketClient::messageStream, &frames, [this](const QJsonObject &frame) {
            const QString type = frame.value("type").toString();
            if (type.startsWith("voice.")) frames.decode(type, frame);
        });
        QObject::connect(&frames, &VoiceFrameDecoder::soundboardPlayReceived, &frames,
                         [this](const SoundboardPlayReceivedEvent &e) { bus.emit(e); });
        sounds.holder.attachCall(true, party.roomId, std::nullopt);
    }

    EventBus bus;
    VoiceFrameDecoder frames;
    MemberSoundboard sounds;
};

// Both members join the room through the repository alone, without World::setUp, so no media
// transports exist. The tap travels as a command and comes back to the other member as a frame.
void SoundboardTapToPlayOnOtherMember(benchmark::State &state) {
    static World world;
    const QString url = service().service.wsUrl().toString();
    auto ann = world.party(url, 440.0);
    auto bob = world.party(url, 660.0);
    ann->roomId = runTask(ann->voice->createRoom(QStringLiteral("bench-soundboard"))).value("room_id").toString();
    runTask(bob->voice->joinRoom(ann->roomId));
    // setUp would normally store the room id; here it is set by hand, before SoundboardMember
    // reads it.
    bob->roomId = ann->roomId;
    SoundboardMember a(*ann, world);
    SoundboardMember b(*bob, world);
    spinUntil([&] { return !a.sounds.holder.catalog().bundled.isEmpty() && !b.sounds.holder.catalog().bundled.isEmpty(); }, 20000);
    if (a.sounds.holder.catalog().bundled.isEmpty()) {
        state.SkipWithError("no catalog");
        return;
    }
    const QString soundId = a.sounds.holder.catalog().bundled.first().id;
    QList<double> taps;
    for (auto _ : state) {
        // Read before the tap, so that the wait ends at a player started after it and not at one
        // left from an earlier tap.
        const int before = b.sounds.players.playing;
        QElapsedTimer timer;
        timer.start();
        a.sounds.holder.play(soundId);
        spinUntil([&] { return b.sounds.players.playing > before; }, 10000);
        const qint64 ms = timer.elapsed();
        if (b.sounds.players.playing == before) {
            const std::string why = ("B never played: " + a.sounds.holder.errorMessage().value_or(QString())).toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(double(ms) / 1000.0);
        taps.append(double(ms));
        // The pause does not show up in the result, because only the time handed to
        // SetIterationTime counts.
        waitReal(2100);  // the service's cooldown per member
    }
    state.counters["median_ms"] = median(taps);
    runTask(bob->voice->leaveRoom(bob->roomId));
    runTask(ann->voice->leaveRoom(ann->roomId));
}
BENCHMARK(SoundboardTapToPlayOnOtherMember)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Takes the CPU of two windows of equal length in this process, first with the member connected
// but outside the room, then with the stream coming in, and reports the difference.
void CpuPerConsumed720pStream(benchmark::State &state) {
    const QString url = service().service.wsUrl().toString();
    QProcess producer;
    // The child's error output appears with this program's own, while its standard output stays
    // readable here for the ROOM line.
    producer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    producer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--produce-720p"), url});
    QString roomId;
    spinUntil([&] {
        // Only whole lines are read, so an id is never taken half written. A line such as ROOM abc
        // gives abc, and other lines are dropped.
        while (producer.canReadLine()) {
            const QString line = QString::fromUtf8(producer.readLine()).trimmed();
            if (line.startsWith("ROOM ")) roomId = line.mid(5);
        }
        return !roomId.isEmpty();
    }, 30000);
    if (roomId.isEmpty()) {
        state.SkipWithError("the producing process did not start");
        return;
    }
    World world;
    auto bob = world.party(url, 660.0);
    for (auto _ : state) {
        const double idleStart = cpuSeconds();
        waitReal(3000);
        // Both windows last 3 s, so they can be subtracted directly: 0.03 s idle and 0.33 s busy
        // leave 0.30 s, which is 10 percent of one core.
        const double idle = cpuSeconds() - idleStart;
        World::setUp(*bob, runTask(bob->voice->joinRoom(roomId)));
        auto *track = dynamic_cast<gstmedia::GstRemoteTrack *>(bob->media->remoteStreams().begin().value()->tracks().first().get());
        // The first 30 pictures are let pass, so joining, the DTLS handshake and the decoder's
        // start are over before the busy window opens.
        spinUntil([&] { return track && track->framesSeen() > 30; }, 15000);
        const int framesBefore = track ? track->framesSeen() : 0;
        const double busyStart = cpuSeconds();
        waitReal(3000);
        const double busy = cpuSeconds() - busyStart;
        const int frames = (track ? track->framesSeen() : 0) - framesBefore;
        state.counters["cpu_percent_per_stream"] = (busy - idle) / 3.0 * 100.0;
        state.counters["frames_per_s"] = frames / 3.0;
        state.counters["width"] = track ? track->settings().width.value_or(0) : 0;
        runTask(bob->voice->leaveRoom(bob->roomId));
        runTask(bob->media->reset());
    }
    // The end of its input is the child's sign to finish; it is killed only if it has not gone
    // after 5 s.
    producer.closeWriteChannel();
    if (!producer.waitForFinished(5000)) producer.kill();
}
// The time reported for the iteration includes the joining and the waits; the result is in the
// counters.
BENCHMARK(CpuPerConsumed720pStream)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU time of the calling thread alone, so it must be called on the thread to be measured. 2 s and
// 500,000,000 ns give 2500.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The devservice as a program of its own, so the client's UI thread does only the client's work.
struct ServiceProgram {
    // The url stays empty if the program did not start or did not say that it listens, and the
    // caller checks for that.
    QProcess process;
    QString url;
    ServiceProgram() {
        quint16 port = 0;
        {
            // Listening without a port makes the system pick a free one. The probe lives in a
            // block of its own, so the port is released again before the program is told to use
            // it.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        process.setProgram(QStringLiteral(VINTORRA_BENCH_DEVSERVICE));
        process.setArguments({QStringLiteral("--port"), QString::number(port)});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        QByteArray said;
        if (process.waitForStarted() &&
            spinUntil([&] { return (said += process.readAllStandardOutput()).contains("listening"); }, 20000))
            url = QStringLiteral("ws://127.0.0.1:%1/ws").arg(port);
    }
    // Asks the program to end first and kills it only if it is still there after 5 s.
    ~ServiceProgram() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    }
};

// Starts the service and four cameras, measures an idle period with the window open, connects one
// view to each camera, lets the pictures get going and then measures for 5 s. The service program
// is the first local, so it is destroyed last, after the producers and receivers that talk to it.
void FourRemote720pStreamsInTiles(benchmark::State &state) {
    constexpr int kStreams = 4;
    ServiceProgram program;
    if (program.url.isEmpty()) {
        state.SkipWithError("the devservice program did not start");
        return;
    }
    const QString url = program.url;
    std::vector<std::unique_ptr<QProcess>> producers;
    QStringList rooms;
    for (int i = 0; i < kStreams; ++i) {
        auto producer = std::make_unique<QProcess>();
        producer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The index becomes part of the name of the child's room, from bench-720p0 to bench-720p3.
        producer->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--produce-720p"), url, QString::number(i)});
        producers.push_back(std::move(producer));
    }
    spinUntil([&] {
        for (auto &producer : producers)
            while (producer->canReadLine()) {
                const QString line = QString::fromUtf8(producer->readLine()).trimmed();
                if (line.startsWith("ROOM ")) rooms << line.mid(5);
            }
        return rooms.size() == kStreams;
    }, 60000);
    // All inputs are closed before the first wait, so the children shut down at the same time and
    // not one after another.
    const auto stopProducers = [&] {
        for (auto &producer : producers) producer->closeWriteChannel();
        for (auto &producer : producers)
            if (!producer->waitForFinished(5000)) producer->kill();
    };
    if (rooms.size() != kStreams) {
        state.SkipWithError("the producing processes did not start");
        stopProducers();
        return;
    }

    QQuickWindow window;
    window.resize(1280, 720);
    window.show();
    std::vector<RtcStreamRenderer *> views;
    for (int i = 0; i < kStreams; ++i) {
        // The view belongs to the window's content item and goes with it; the vector holds only
        // plain pointers.
        auto *view = new RtcStreamRenderer(window.contentItem());
        // Two by two: view 1 is at (640, 0), view 2 at (0, 360) and view 3 at (640, 360).
        view->setPosition(QPointF((i % 2) * 640, (i / 2) * 360));
        view->setSize(QSizeF(640, 360));
        views.push_back(view);
    }
    int windowFrames = 0;
    double longestSyncMs = 0;
    double totalSyncMs = 0;
    // The UI thread's part of each window frame: from the animations' advance through polish to
    // the end of the sync it is held for (the render thread draws on after it).
    int uiFrames = 0;
    double longestUiFrameMs = 0;
    double totalUiFrameMs = 0;
    // Of that, the UI thread's own CPU (the rest it waits, mostly for the render thread to finish
    // drawing the frame before).
    double totalUiFrameCpuMs = 0;
    double longestUiFrameCpuMs = 0;
    double uiFrameCpuStart = 0;
    // Frames whose part on the UI thread took longer than the 8 ms a frame may hold it, in wall time.
    int uiFramesOver8Ms = 0;
    // With the threaded render loop the slot that ends a frame runs on the render thread, where
    // the calling thread's clock would measure the wrong thread. This clock belongs to the UI
    // thread and can be read from any thread of the process.
    clockid_t uiClock{};
    pthread_getcpuclockid(pthread_self(), &uiClock);
    const auto uiCpuMs = [&uiClock] {
        timespec now{};
        clock_gettime(uiClock, &now);
        return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    };
    QElapsedTimer sync;
    QElapsedTimer uiFrame;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++windowFrames; }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::afterAnimating, &window,
                     [&] {
                         // This signal comes before polish and sync, on the UI thread, so both the
                         // wall clock and the CPU clock of the frame start here. The connections
                         // are direct because a queued slot would run later and measure the queue
                         // as well.
                         uiFrame.start();
                         uiFrameCpuStart = uiCpuMs();
                     },
                     Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] { sync.start(); }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window,
                     [&] {
                         const double ms = sync.nsecsElapsed() / 1e6;
                         longestSyncMs = std::max(longestSyncMs, ms);
                         totalSyncMs += ms;
                         // Counts a sync only if a frame was started for it. The timer is invalid
                         // until the first start and is made invalid again below, so one start is
                         // never counted twice.
                         if (uiFrame.isValid()) {
                             const double frameMs = uiFrame.nsecsElapsed() / 1e6;
                             longestUiFrameMs = std::max(longestUiFrameMs, frameMs);
                             totalUiFrameMs += frameMs;
                             const double cpuMs = uiCpuMs() - uiFrameCpuStart;
                             totalUiFrameCpuMs += cpuMs;
                             longestUiFrameCpuMs = std::max(longestUiFrameCpuMs, cpuMs);
                             if (frameMs > 8.0) ++uiFramesOver8Ms;
                             ++uiFrames;
                             uiFrame.invalidate();
                         }
                     },
                     Qt::DirectConnection);

    World world;
    std::vector<std::unique_ptr<Party>> receivers;
    std::vector<std::unique_ptr<VideoRenderer>> renderers;
    for (auto _ : state) {
        // Lets the new window draw its first frames before the idle figure is taken. The views are
        // on it already, but no member has joined and no picture arrives.
        waitReal(1000);
        const double idleStart = cpuSeconds();
        waitReal(3000);
        const double idle = cpuSeconds() - idleStart;
        // One receiving member per room (the cameras may share one), each view on one stream.
        rooms.removeDuplicates();
        for (const QString &room : std::as_const(rooms)) {
            auto bob = world.party(url, 660.0);
            World::setUp(*bob, runTask(bob->voice->joinRoom(room)));
            for (const MediaStreamPtr &stream : bob->media->remoteStreams()) {
                // Passes over streams without a picture, and any beyond the number of views.
                if (stream->videoTracks().isEmpty() || renderers.size() == views.size()) continue;
                std::unique_ptr<VideoRenderer> renderer = bob->media->createVideoRenderer();
                runTask(renderer->initialize());
                renderer->setSource(stream);
                // The number of renderers so far is the index of the next free view, so the
                // renderer is added to the list only afterwards: the first goes to view 0, the
                // second to view 1. The view gets a plain pointer, and the list keeps the
                // ownership.
                views[renderers.size()]->setExternalRenderer(renderer.get());
                renderers.push_back(std::move(renderer));
            }
            receivers.push_back(std::move(bob));
        }
        // Leaves by break and not by return, so the members and producers already running are
        // still taken down below the loop.
        if (renderers.size() != views.size()) {
            state.SkipWithError("not every camera reached a view");
            break;
        }
        // Waits for the slowest view, so that all four are past their start before the counting
        // begins.
        spinUntil([&] { return std::all_of(views.begin(), views.end(), [](RtcStreamRenderer *v) { return v->framesDrawn() > 30; }); },
                  20000);
        std::vector<qint64> drawnBefore, droppedBefore, arrivedBefore;
        for (size_t i = 0; i < views.size(); ++i) {
            drawnBefore.push_back(views[i]->framesDrawn());
            droppedBefore.push_back(views[i]->framesDropped());
            arrivedBefore.push_back(renderers[i]->frames()->published());
        }
        // The views' own counts cannot be set back here, so their values are kept and subtracted
        // later. The window's timing figures are set to zero, as they already hold the idle period
        // and the start-up.
        const int framesBefore = windowFrames;
        longestSyncMs = 0;
        totalSyncMs = 0;
        uiFrames = 0;
        longestUiFrameMs = 0;
        totalUiFrameMs = 0;
        totalUiFrameCpuMs = 0;
        longestUiFrameCpuMs = 0;
        uiFramesOver8Ms = 0;
        const double uiStart = threadCpuMs();
        const double busyStart = cpuSeconds();
        waitReal(5000);
        const double busy = cpuSeconds() - busyStart;
        const double uiMs = threadCpuMs() - uiStart;
        const int frames = windowFrames - framesBefore;
        // The two minimums start far above any real rate, so the first view replaces them; dropped
        // pictures are added up over all views. A view that drew 150 pictures in the 5 s counts as
        // 30 per second.
        double slowest = 1e9, dropped = 0, arrived = 1e9;
        for (size_t i = 0; i < views.size(); ++i) {
            slowest = std::min(slowest, double(views[i]->framesDrawn() - drawnBefore[i]) / 5.0);
            dropped += double(views[i]->framesDropped() - droppedBefore[i]) / 5.0;
            arrived = std::min(arrived, double(renderers[i]->frames()->published() - arrivedBefore[i]) / 5.0);
        }
        state.counters["cpu_percent_above_idle"] = (busy - idle) / 5.0 * 100.0;
        state.counters["idle_cpu_percent"] = idle / 3.0 * 100.0;
        state.counters["drawn_per_s_per_view_min"] = slowest;
        state.counters["decoded_per_s_per_view_min"] = arrived;
        state.counters["dropped_per_s_all_views"] = dropped;
        state.counters["window_frames_per_s"] = frames / 5.0;
        // All the UI thread did over the frames drawn (four members' signalling included, so an
        // upper bound), the part of each frame the scene graph holds it
        // for (animations, polish and sync; in wall time, and the CPU it spends in it), and the sync
        // alone, where the views hand their pictures over.
        state.counters["ui_thread_cpu_ms_per_frame"] = frames > 0 ? uiMs / frames : 0;
        // The ui_frame figures are divided by the frames timed from animation to sync, the others
        // by the frames swapped. Either count can be 0 when nothing was drawn, hence the guards.
        // With 300 timed frames, 6 of them over the limit, the share below is 2 percent.
        state.counters["ui_frame_ms_mean"] = uiFrames > 0 ? totalUiFrameMs / uiFrames : 0;
        state.counters["ui_frame_ms_longest"] = longestUiFrameMs;
        state.counters["ui_frame_cpu_ms_mean"] = uiFrames > 0 ? totalUiFrameCpuMs / uiFrames : 0;
        state.counters["ui_frame_cpu_ms_longest"] = longestUiFrameCpuMs;
        state.counters["ui_frames_over_8ms_percent"] = uiFrames > 0 ? 100.0 * uiFramesOver8Ms / uiFrames : 0;
        state.counters["sync_ms_mean"] = frames > 0 ? totalSyncMs / frames : 0;
        state.counters["sync_ms_longest"] = longestSyncMs;
    }
    // The views let go of the renderers first, since they hold plain pointers to them. Then the
    // renderers drop their streams and are destroyed, and only after that does each member leave
    // and reset the media the streams came from.
    for (RtcStreamRenderer *view : views) view->setExternalRenderer(nullptr);
    for (auto &renderer : renderers) renderer->setSource(nullptr);
    renderers.clear();
    for (auto &bob : receivers) {
        runTask(bob->voice->leaveRoom(bob->roomId));
        runTask(bob->media->reset());
    }
    stopProducers();
}
BENCHMARK(FourRemote720pStreamsInTiles)->Iterations(1)->Unit(benchmark::kMillisecond);

// The child: one camera at 1280×720 in a room of its own, until its input closes.
int produce720p(const QString &url, const QString &tag) {
    World world;
    auto ann = world.party(url, 440.0);
    MediaConfig config = MediaConfig::defaults();
    // A single preset, so 1280×720 is the only size in the settings. It must reach setUp, which
    // hands it to the media service before the camera is produced.
    config.video = {VideoQualityPreset{MediaQualityLevel::medium, 1280, 720, 1500000}};
    World::setUp(*ann, runTask(ann->voice->createRoom(QStringLiteral("bench-720p") + tag)), config);
    runTask(ann->media->produceVideo(0), 20000);
    // Printed only when the camera is producing, because a member who joins on reading it consumes
    // just what the join reply lists. The endl flushes, without which the line could stay in the
    // pipe's buffer while the parent waits for it.
    std::cout << "ROOM " << ann->roomId.toStdString() << std::endl;
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QSocketNotifier closed(0, QSocketNotifier::Read);
    bool done = false;
    QObject::connect(&closed, &QSocketNotifier::activated, [&] {
        char buffer[64];
        // What arrives is thrown away. A read of 0 bytes means the parent has closed its end, and
        // an error ends the child just the same.
        if (::read(0, buffer, sizeof buffer) <= 0) done = true;
    });
    // The limit ends the child even if its input is never closed.
    spinUntil([&] { return done; }, 600000);
    runTask(ann->media->reset());
    return 0;
}

} // namespace

// Runs either as the benchmark program or, with --produce-720p, as one camera child. The platform
// is chosen before QGuiApplication is built, because Qt reads the variable then; a child stays off
// screen even when there is a display.
int main(int argc, char **argv) {
    // The stream views draw on a real window when there is a display (Xvfb), else off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || (argc >= 2 && QByteArray(argv[1]) == "--produce-720p"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A folder set from outside wins over the one from the build.
    if (qEnvironmentVariableIsEmpty("VINTORRA_SFU_DIR")) qputenv("VINTORRA_SFU_DIR", VINTORRA_BENCH_SFU_DIR);
    // Decided before the benchmark library sees the arguments, so a child never runs benchmarks.
    // The url is required; without the third argument the tag is empty and the room is called just
    // bench-720p.
    if (argc >= 3 && QByteArray(argv[1]) == "--produce-720p")
        return produce720p(QString::fromLocal8Bit(argv[2]), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
