#include "data/infrastructure/media/gst/gst_tracks.h"

#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/mediasoup_client_base.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QUuid>

#include <gst/app/gstappsink.h>

namespace vintorra::gstmedia {

namespace {

struct TapTarget {
    GstTrackBase *track;
    std::weak_ptr<bool> alive;  // the track's
    std::weak_ptr<bool> tapAlive;  // the tap's own, when it can go before the track
    bool hasTapFlag;
    bool audio;
    std::shared_ptr<FrameFanout> pictures;  // video taps whose caps are BGRx
};

// A decoded BGRx picture as a frame that holds the sample (and its mapping) until the last view
// lets it go.
std::optional<VideoFrame> frameOfSample(GstSample *sample, int width, int height) {
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!buffer || width <= 0 || height <= 0) return std::nullopt;
    struct Mapped {
        GstSample *sample = nullptr;
        GstMapInfo map{};
        ~Mapped() {
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
            gst_sample_unref(sample);
        }
    };
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return std::nullopt;
    const int bytesPerLine = width * 4;  // BGRx rows need no padding
    if (map.size < gsize(bytesPerLine) * gsize(height)) {
        gst_buffer_unmap(buffer, &map);
        return std::nullopt;
    }
    auto mapped = std::make_shared<Mapped>();
    mapped->sample = gst_sample_ref(sample);
    mapped->map = map;
    VideoFrame frame;
    frame.pixels = map.data;
    frame.width = width;
    frame.height = height;
    frame.bytesPerLine = bytesPerLine;
    frame.owner = std::move(mapped);
    return frame;
}

bool holds(const std::weak_ptr<bool> &flag) {
    const auto held = flag.lock();
    return held && *held;
}

qint64 monotonicNowMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Hands every decoded buffer of an appsink to the track on the UI thread: sizes for video, the
// samples for sound.
void installTap(GstElement *appsink, GstTrackBase *track, bool audio, std::shared_ptr<bool> tapAlive = {},
                std::shared_ptr<FrameFanout> pictures = {}) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *sink, gpointer data) -> GstFlowReturn {
        auto *target = static_cast<TapTarget *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        int width = 0, height = 0;
        QByteArray pcm;
        if (target->audio) {
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                pcm = QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
        } else if (GstCaps *caps = gst_sample_get_caps(sample)) {
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(s, "width", &width);
            gst_structure_get_int(s, "height", &height);
            if (target->pictures && !target->pictures->isEmpty() &&
                g_strcmp0(gst_structure_get_string(s, "format"), "BGRx") == 0)
                if (std::optional<VideoFrame> frame = frameOfSample(sample, width, height)) target->pictures->publish(*frame);
        }
        gst_sample_unref(sample);
        GstTrackBase *track = target->track;
        const std::weak_ptr<bool> alive = target->alive;
        const std::weak_ptr<bool> tapAlive = target->tapAlive;
        const bool tapped = target->hasTapFlag;
        const bool audio = target->audio;
        postToUiThread([track, alive, tapAlive, tapped, audio, width, height, pcm] {
            if (!holds(alive) || (tapped && !holds(tapAlive))) return;
            if (audio) Q_EMIT track->samplesArrived(pcm);
            else Q_EMIT track->frameArrived(width, height);
        });
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new TapTarget{track, track->aliveFlag(), tapAlive, tapAlive != nullptr, audio, std::move(pictures)},
                               [](gpointer data) { delete static_cast<TapTarget *>(data); });
}

GstElement *byName(GstElement *bin, const QString &name) {
    return gst_bin_get_by_name(GST_BIN(bin), name.toUtf8().constData());
}

} // namespace

void FrameFanout::add(const std::shared_ptr<VideoFrameSlot> &slot) {
    QMutexLocker lock(&m_mutex);
    m_slots.append(slot);
}

void FrameFanout::remove(const std::shared_ptr<VideoFrameSlot> &slot) {
    QMutexLocker lock(&m_mutex);
    m_slots.removeIf([&slot](const std::weak_ptr<VideoFrameSlot> &held) {
        const auto locked = held.lock();
        return !locked || locked == slot;
    });
}

bool FrameFanout::isEmpty() const {
    QMutexLocker lock(&m_mutex);
    return m_slots.isEmpty();
}

void FrameFanout::publish(const VideoFrame &frame) const {
    QMutexLocker lock(&m_mutex);
    for (const std::weak_ptr<VideoFrameSlot> &held : m_slots)
        if (const auto slot = held.lock()) slot->publish(frame);
}

void GstTrackBase::noteFrame(int width, int height) {
    ++m_frames;
    m_settings.width = width;
    m_settings.height = height;
}

namespace {

// WebRTC's voice processing for the microphone branch, as asked; empty when nothing is asked or
// the element (gst-plugins-bad's webrtcdsp) is not installed. The echo canceller reads the far end
// from the probe named `echoProbe` (none: no echo cancellation). What it applies goes to `settings`.
QString voiceProcessingStage(const GstAudioProcessing &asked, const QString &echoProbe, MediaTrackSettings &settings) {
    settings.echoCancellation = false;
    settings.noiseSuppression = false;
    settings.autoGainControl = false;
    if (!asked.any()) return {};
    GstElementFactory *dsp = gst_element_factory_find("webrtcdsp");
    if (!dsp) {
        qWarning().noquote() << "🎙️ [AUDIO_DIAG] webrtcdsp is not installed: the microphone goes out without echo "
                                "cancellation, noise suppression and gain control";
        return {};
    }
    gst_object_unref(dsp);
    const bool echo = asked.echoCancellation && !echoProbe.isEmpty();
    settings.echoCancellation = echo;
    settings.noiseSuppression = asked.noiseSuppression;
    settings.autoGainControl = asked.autoGainControl;
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("webrtcdsp echo-cancel=%1 noise-suppression=%2 gain-control=%3%4 ! ")
        .arg(flag(echo), flag(asked.noiseSuppression), flag(asked.autoGainControl),
             echo ? QStringLiteral(" probe=%1").arg(echoProbe) : QString());
}

// A shared screen (`screenSource`), a camera, or the test picture (`deviceId` "test-camera-2" picks the
// second one), scaled to what
// the encoder takes and switched by the valve named `valveName`.
QString videoSourceDescription(const GstMediaOptions &options, const QString &deviceId, int width, int height,
                               const QString &valveName, const QString &screenSource = {}) {
    QString source;
    if (!screenSource.isEmpty())
        source = screenSource;
    else if (options.testSources)
        source = QStringLiteral("videotestsrc is-live=true pattern=ball background-color=%1")
                     .arg(0xff000000u | (deviceId == QLatin1StringView(kSecondTestCamera) ? options.secondTestPictureRgb
                                                                                           : options.testPictureRgb));
    else
        source = deviceId.isEmpty() ? QStringLiteral("autovideosrc")
                                    : QStringLiteral("v4l2src device=\"%1\"").arg(QString(deviceId).remove(QLatin1Char('"')));
    // A screen keeps its proportions inside the sent size (bordered, not stretched).
    return QStringLiteral("%1 ! videoconvert ! videoscale add-borders=true ! videorate ! "
                          "video/x-raw,format=I420,width=%2,height=%3,pixel-aspect-ratio=1/1,framerate=30/1 ! "
                          "valve name=%4 drop=false")
        .arg(source)
        .arg(width)
        .arg(height)
        .arg(valveName);
}

} // namespace

std::shared_ptr<GstLocalTrack> GstLocalTrack::create(const GstMediaOptions &options, const QString &kind, int width, int height,
                                                     const QString &deviceId, GstAudioProcessing processing,
                                                     const QString &videoSource) {
    std::shared_ptr<GstLocalTrack> track(new GstLocalTrack(QUuid::createUuid().toString(QUuid::WithoutBraces), kind));
    track->m_session = GstMediaSession::acquire();
    GstMediaSession &session = *track->m_session;
    track->m_levelName = session.uniqueName(QStringLiteral("local-level"));
    track->m_switchName = session.uniqueName(QStringLiteral("local-switch"));
    QString description;
    if (kind == QLatin1StringView("audio")) {
        const QString source =
            options.testSources
                ? QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5 samplesperbuffer=960 freq=%1").arg(options.testToneHz)
                : (deviceId.isEmpty() ? QStringLiteral("autoaudiosrc") : QStringLiteral("pulsesrc device=\"%1\"").arg(QString(deviceId).remove(QLatin1Char('"'))));
        // The canceller finds its probe by name when it starts: the playback must be there first.
        // Each probe serves one canceller; with every probe taken the capture goes without.
        if (processing.echoCancellation) {
            track->m_echoReference = GstPlayback::acquire(options);
            track->m_echoProbe = track->m_echoReference->claimEchoProbe();
            if (track->m_echoProbe.isEmpty()) {
                qDebug().noquote() << "🎙️ [AUDIO_DIAG] echo cancellation is not applied: other captures' cancellers hold the echo probes";
                track->m_echoReference.reset();
            }
        }
        const QString processingStage = voiceProcessingStage(processing, track->m_echoProbe, track->m_settings);
        if (!track->m_settings.echoCancellation && track->m_echoReference) {
            track->m_echoReference->releaseEchoProbe(std::exchange(track->m_echoProbe, QString()));
            track->m_echoReference.reset();
        }
        description = QStringLiteral("%1 ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! %4"
                                     "audioconvert ! level name=%2 interval=50000000 post-messages=true ! volume name=%3")
                          .arg(source, track->m_levelName, track->m_switchName, processingStage);
        track->m_settings.sampleRate = 48000;
        track->m_settings.channelCount = 1;
    } else {
        description = videoSourceDescription(options, deviceId, width, height, track->m_switchName, videoSource);
        track->m_settings.width = width;
        track->m_settings.height = height;
        track->m_settings.frameRate = 30;
        track->m_settings.rotation = 0;
        if (videoSource.isEmpty()) track->m_settings.facingMode = QStringLiteral("user");
    }
    if (!videoSource.isEmpty() || !options.testSources) track->m_settings.deviceId = deviceId;
    else if (kind == QLatin1StringView("video")) track->m_settings.deviceId = deviceId == QLatin1StringView(kSecondTestCamera) ? deviceId : QStringLiteral("test-camera");
    else track->m_settings.deviceId = QStringLiteral("test");
    track->m_source = makeBin(description);
    track->m_tee = gst_element_factory_make("tee", nullptr);
    g_object_set(track->m_tee, "allow-not-linked", TRUE, nullptr);
    gst_object_ref_sink(track->m_source);
    gst_object_ref_sink(track->m_tee);
    session.add(track->m_source);
    session.add(track->m_tee);
    gst_element_link(track->m_source, track->m_tee);
    gst_element_sync_state_with_parent(track->m_tee);
    gst_element_sync_state_with_parent(track->m_source);
    return track;
}

void GstLocalTrack::replaceSource(const GstMediaOptions &options, const QString &deviceId) {
    if (m_stopped || !m_source) throw MediaEngineError(QStringLiteral("the track is stopped"));
    if (m_kind != QLatin1StringView("video")) throw MediaEngineError(QStringLiteral("only a camera's source is replaced"));
    const int width = m_settings.width.value_or(640);
    const int height = m_settings.height.value_or(360);
    // The new source is built first: a device that cannot be opened leaves the old one running.
    GstElement *fresh = makeBin(videoSourceDescription(options, deviceId, width, height, m_switchName));
    gst_object_ref_sink(fresh);
    // The old source stops before it leaves: nothing of it is pushing into the tee any more.
    m_session->remove(m_source);
    gst_object_unref(m_source);
    m_source = fresh;
    m_session->add(m_source);
    gst_element_link(m_source, m_tee);
    setEnabled(m_enabled);
    gst_element_sync_state_with_parent(m_source);
    m_settings.deviceId = deviceId;
}

GstLocalTrack::~GstLocalTrack() { stopNow(); }

void GstLocalTrack::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!m_source) return;
    if (GstElement *sw = byName(m_source, m_switchName)) {
        if (m_kind == QLatin1StringView("audio")) g_object_set(sw, "mute", !enabled, nullptr);
        else g_object_set(sw, "drop", !enabled, nullptr);
        gst_object_unref(sw);
    }
}

double GstLocalTrack::level() const { return m_session && m_enabled ? m_session->lastLevel(m_levelName) : 0.0; }

std::function<void()> GstLocalTrack::attachBranch(GstElement *branch, bool ownBranch) {
    if (m_stopped || !m_tee) throw MediaEngineError(QStringLiteral("the track is stopped"));
    gst_object_ref_sink(branch);
    if (!GST_OBJECT_PARENT(branch)) m_session->add(branch);
    // Running before it is linked: a branch still stopped refuses the picture the tee hands it, and
    // the tee passes that refusal up to the capture, which then stops for every branch.
    gst_element_sync_state_with_parent(branch);
    GstPad *teePad = gst_element_request_pad_simple(m_tee, "src_%u");
    GstPad *sink = gst_element_get_static_pad(branch, "sink");
    gst_pad_link(teePad, sink);
    gst_object_unref(sink);
    std::shared_ptr<GstMediaSession> session = m_session;
    GstElement *tee = m_tee;
    gst_object_ref(tee);
    return [session, tee, teePad, branch, ownBranch]() {
        // Unlinked while the tee pad is idle, so no buffer is cut in half; then stopped here.
        gst_pad_add_probe(
            teePad, GST_PAD_PROBE_TYPE_IDLE,
            [](GstPad *pad, GstPadProbeInfo *, gpointer) -> GstPadProbeReturn {
                if (GstPad *peer = gst_pad_get_peer(pad)) {
                    gst_pad_unlink(pad, peer);
                    gst_object_unref(peer);
                }
                return GST_PAD_PROBE_REMOVE;
            },
            nullptr, nullptr);
        // The tee lets go of the pad before the branch stops, for the same reason as above: the tee
        // forgets what a pad it no longer has answers, and waits here for a picture still on its way.
        gst_element_release_request_pad(tee, teePad);
        if (ownBranch) session->remove(branch);
        gst_object_unref(teePad);
        gst_object_unref(tee);
        gst_object_unref(branch);
    };
}

QCoro::Task<> GstLocalTrack::stop() {
    stopNow();
    co_return;
}

void GstLocalTrack::stopNow() {
    if (m_stopped) return;
    m_stopped = true;
    *m_alive = false;
    if (m_source) {
        m_session->remove(m_source);
        gst_object_unref(m_source);
        m_source = nullptr;
    }
    if (m_tee) {
        m_session->remove(m_tee);
        gst_object_unref(m_tee);
        m_tee = nullptr;
    }
    // The canceller stopped with the source: the probe is free for the next capture.
    if (m_echoReference) std::exchange(m_echoReference, nullptr)->releaseEchoProbe(std::exchange(m_echoProbe, QString()));
    m_session.reset();
    Q_EMIT ended();
}

GstRemoteTrack::GstRemoteTrack(std::shared_ptr<GstMediaSession> session, const GstMediaOptions &options, QString id, QString kind)
    : GstTrackBase(std::move(id), std::move(kind)), m_session(std::move(session)) {
    m_levelName = m_session->uniqueName(QStringLiteral("remote-level"));
    m_switchName = m_session->uniqueName(QStringLiteral("remote-switch"));
    const QString tapName = m_session->uniqueName(QStringLiteral("remote-tap"));
    QString description;
    if (m_kind == QLatin1StringView("audio")) {
        // The output queue's free end is the branch's output: it joins the call's playback mix.
        description = QStringLiteral("rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample ! "
                                     "audio/x-raw,format=S16LE,rate=48000,channels=1 ! level name=%1 interval=100000000 post-messages=true ! "
                                     "valve name=%2 drop=false ! tee name=fan ! queue  fan. ! queue ! appsink name=%3 sync=false")
                          .arg(m_levelName, m_switchName, tapName);
    } else {
        // Pictures leave the decoder in the views' pixel layout, converted here on the streaming
        // thread, so drawing them takes no conversion on the UI thread.
        description = QStringLiteral("rtpvp8depay ! vp8dec ! valve name=%1 drop=false ! videoconvert ! video/x-raw,format=BGRx ! "
                                     "appsink name=%2 sync=false max-buffers=2 drop=true")
                          .arg(m_switchName, tapName);
    }
    m_branch = makeBin(description);
    gst_object_ref_sink(m_branch);
    // Its sinks settle inside the branch: joining a running call, they must not take the whole
    // pipeline back to prerolling (every other sink would wait on them).
    g_object_set(m_branch, "async-handling", TRUE, nullptr);
    GstElement *tap = byName(m_branch, tapName);
    installTap(tap, this, m_kind == QLatin1StringView("audio"), {}, m_pictures);
    gst_object_unref(tap);
    if (m_kind == QLatin1StringView("audio")) m_playback = GstPlayback::acquire(options);
    connect(this, &GstTrackBase::frameArrived, this, [this](int w, int h) {
        if (m_firstBufferMs < 0) m_firstBufferMs = monotonicNowMs();
        noteFrame(w, h);
    });
    connect(this, &GstTrackBase::samplesArrived, this, [this](const QByteArray &) {
        if (m_firstBufferMs < 0) m_firstBufferMs = monotonicNowMs();
        ++m_frames;
    });
}

GstRemoteTrack::~GstRemoteTrack() {
    stopNow();
    detachFromPipeline();
}

std::unique_ptr<GstElement, GstObjectUnref> GstRemoteTrack::outputSink() const {
    return m_playback ? m_playback->sink() : nullptr;
}

void GstRemoteTrack::detachFromPipeline() {
    if (!m_branch) return;
    if (m_mixerPad) {
        GstPad *out = gst_element_get_static_pad(m_branch, "src");
        m_playback->detach(out, std::exchange(m_mixerPad, nullptr));
        gst_object_unref(out);
    }
    m_playback.reset();
    if (GST_OBJECT_PARENT(m_branch)) m_session->remove(m_branch);
    gst_object_unref(m_branch);
    m_branch = nullptr;
    m_session.reset();
}

void GstRemoteTrack::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (GstElement *sw = byName(m_branch, m_switchName)) {
        g_object_set(sw, "drop", !enabled, nullptr);
        gst_object_unref(sw);
    }
}

double GstRemoteTrack::level() const { return m_session ? m_session->lastLevel(m_levelName) : 0.0; }

void GstRemoteTrack::linkFrom(GstPad *pad) {
    if (m_linked || m_stopped) return;
    m_session->add(m_branch);
    GstPad *sink = gst_element_get_static_pad(m_branch, "sink");
    const GstPadLinkReturn linked = gst_pad_link(pad, sink);
    gst_object_unref(sink);
    if (m_playback) {
        GstPad *out = gst_element_get_static_pad(m_branch, "src");
        m_mixerPad = m_playback->attach(out);
        gst_object_unref(out);
    }
    gst_element_sync_state_with_parent(m_branch);
    m_linked = linked == GST_PAD_LINK_OK;
}

QCoro::Task<> GstRemoteTrack::stop() {
    stopNow();
    co_return;
}

void GstRemoteTrack::stopNow() {
    if (m_stopped) return;
    m_stopped = true;
    *m_alive = false;
    // The branch stays linked to webrtcbin (taking it out of a running pipeline would stop the
    // stream it hangs on); it drops everything until its transport closes and takes it out.
    if (m_branch) setEnabled(false);
    Q_EMIT ended();
}

QCoro::Task<> GstMediaStreamImpl::addTrack(MediaTrackPtr track) {
    if (m_disposed) throw MediaEngineError(QStringLiteral("the stream was disposed"));
    if (!m_tracks.contains(track)) m_tracks.append(std::move(track));
    Q_EMIT tracksChanged();
    co_return;
}

QCoro::Task<> GstMediaStreamImpl::removeTrack(MediaTrackPtr track) {
    m_tracks.removeAll(track);
    Q_EMIT tracksChanged();
    co_return;
}

QCoro::Task<> GstMediaStreamImpl::dispose() {
    m_disposed = true;
    m_tracks.clear();
    co_return;
}

void GstVideoRenderer::setSource(MediaStreamPtr stream) {
    detach();
    m_source = std::move(stream);
    if (!m_source) return;
    for (const MediaTrackPtr &track : m_source->videoTracks()) {
        auto *base = dynamic_cast<GstTrackBase *>(track.get());
        if (!base) continue;
        if (auto *local = dynamic_cast<GstLocalTrack *>(base)) {
            // The preview taps the capture through a branch of its own.
            GstElement *branch = makeBin(QStringLiteral("queue leaky=downstream max-size-buffers=2 ! videoconvert ! "
                                                        "video/x-raw,format=BGRx ! appsink name=preview sync=false max-buffers=1 drop=true"));
            g_object_set(branch, "async-handling", TRUE, nullptr);
            GstElement *sink = gst_bin_get_by_name(GST_BIN(branch), "preview");
            m_tapAlive = std::make_shared<bool>(true);
            auto pictures = std::make_shared<FrameFanout>();
            pictures->add(frames());
            installTap(sink, local, false, m_tapAlive, std::move(pictures));
            gst_object_unref(sink);
            m_release = local->attachBranch(branch);
        } else {
            const std::shared_ptr<FrameFanout> pictures = base->pictures();
            pictures->add(frames());
            m_release = [pictures, slot = frames()] { pictures->remove(slot); };
        }
        m_connection = connect(base, &GstTrackBase::frameArrived, this, [this](int width, int height) {
            ++m_frames;
            if (m_frames == 1) Q_EMIT firstFrameRendered(width, height, 0);
            else if (width != m_width || height != m_height) Q_EMIT resized(width, height, 0);
            m_width = width;
            m_height = height;
        });
        break;
    }
}

void GstVideoRenderer::detach() {
    disconnect(m_connection);
    if (m_tapAlive) *m_tapAlive = false;
    m_tapAlive.reset();
    if (m_release) std::exchange(m_release, nullptr)();
}

QCoro::Task<> GstVideoRenderer::dispose() {
    detach();
    m_source.reset();
    co_return;
}

} // namespace vintorra::gstmedia
