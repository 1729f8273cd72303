#include "data/infrastructure/media/gst/gst_playback.h"

#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/mediasoup_client_base.h"

#include <QDebug>
#include <QHash>

namespace vintorra::gstmedia {

namespace {

// The playbacks alive, by the output choice they follow (none: the options' fixed sink).
QHash<const GstAudioOutput *, std::weak_ptr<GstPlayback>> &playbacks() {
    static QHash<const GstAudioOutput *, std::weak_ptr<GstPlayback>> live;
    return live;
}

// A sink bin from its description when it can be opened (a device gone or a sound server down
// cannot); null otherwise.
GstElement *openableSink(const QString &description) {
    GstElement *sink = nullptr;
    try {
        sink = makeBin(description);
    } catch (const MediaEngineError &e) {
        qWarning().noquote() << "🔊 [AUDIO_DIAG] the sound output cannot be built:" << e.what();
        return nullptr;
    }
    gst_object_ref_sink(sink);
    const bool opens = gst_element_set_state(sink, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink, GST_STATE_NULL);
    if (!opens) {
        qWarning().noquote() << "🔊 [AUDIO_DIAG] the sound output cannot be opened:" << description;
        gst_object_unref(sink);
        return nullptr;
    }
    return sink;
}

bool hasFactory(const char *name) {
    GstElementFactory *factory = gst_element_factory_find(name);
    if (!factory) return false;
    gst_object_unref(factory);
    return true;
}

// One canceller for the running capture and one for a capture that replaces it.
constexpr int kEchoProbes = 2;

constexpr const char *kMixCaps = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

} // namespace

qint64 GstPlayback::mixerLatencyNs(const GstMediaOptions &options) {
    return (qint64(options.jitterLatencyMs) + 100) * GST_MSECOND;
}

std::shared_ptr<GstPlayback> GstPlayback::acquire(const GstMediaOptions &options) {
    const GstAudioOutput *key = options.audioOutput.get();
    if (auto held = playbacks().value(key).lock()) return held;
    std::shared_ptr<GstPlayback> playback(new GstPlayback(GstMediaSession::acquire(), options));
    playbacks().insert(key, playback);
    if (options.audioOutput) {
        // The output object outlives the entry, so its address names no other output meanwhile.
        const std::shared_ptr<GstAudioOutput> output = options.audioOutput;
        connect(output.get(), &GstAudioOutput::selected, playback.get(), &GstPlayback::routeTo);
        connect(playback.get(), &QObject::destroyed, output.get(), [output] {
            if (playbacks().value(output.get()).expired()) playbacks().remove(output.get());
        });
    }
    return playback;
}

GstPlayback::GstPlayback(std::shared_ptr<GstMediaSession> session, const GstMediaOptions &options)
    : m_session(std::move(session)) {
    const QString mixerName = m_session->uniqueName(QStringLiteral("playback-mix"));
    const QString outputName = m_session->uniqueName(QStringLiteral("playback-output"));
    // Without the WebRTC audio processing plugin there is no echo canceller to feed.
    QString probe = QStringLiteral("identity");
    if (hasFactory("webrtcechoprobe")) {
        QStringList probes;
        for (int i = 0; i < kEchoProbes; ++i) {
            m_probeNames.append(m_session->uniqueName(QStringLiteral("echo-probe")));
            probes.append(QStringLiteral("webrtcechoprobe name=%1").arg(m_probeNames.last()));
        }
        probe = probes.join(QStringLiteral(" ! "));
    }
    // The mixer waits for each voice as long as its jitter buffer may hold it, so a voice that
    // joins after the silence does not arrive too late for its place in the mix.
    // It starts with its first sound, the silence: made during a running call, its first period
    // lies long in the past, and timing that out before the silence had arrived (every pad still
    // inactive) ended the mix for good, its pads refusing all with EOS. A voice then joining it
    // stalled on its first buffer: nothing of it was played, measured or heard.
    const QString description =
        QStringLiteral("audiotestsrc is-live=true wave=silence samplesperbuffer=480 ! %1 ! "
                       "audiomixer name=%2 ignore-inactive-pads=true start-time-selection=first min-upstream-latency=%3 ! "
                       "%1 ! %4 ! queue name=%5")
            .arg(QString::fromLatin1(kMixCaps), mixerName)
            .arg(mixerLatencyNs(options))
            .arg(probe, outputName);
    m_bin = makeBin(description);
    gst_object_ref_sink(m_bin);
    // Its sink settles inside: a playback made during a call must not take the whole pipeline back
    // to prerolling.
    g_object_set(m_bin, "async-handling", TRUE, nullptr);
    m_mixer = gst_bin_get_by_name(GST_BIN(m_bin), mixerName.toUtf8().constData());
    m_outputQueue = gst_bin_get_by_name(GST_BIN(m_bin), outputName.toUtf8().constData());
    // The parser made the queue's free end a pad of the bin; the sink goes inside instead.
    if (GstPad *ghost = gst_element_get_static_pad(m_bin, "src")) {
        gst_element_remove_pad(m_bin, ghost);
        gst_object_unref(ghost);
    }
    GstElement *sink = openableSink(options.audioOutput ? options.audioOutput->sink() : options.audioSink);
    replaceSink(sink ? sink : GST_ELEMENT(gst_object_ref_sink(makeBin(QStringLiteral("autoaudiosink")))));
    m_session->add(m_bin);
    gst_element_sync_state_with_parent(m_bin);
}

GstPlayback::~GstPlayback() {
    {
        const std::lock_guard lock(m_life->mutex);
        m_life->alive = false;
    }
    m_session->remove(m_bin);
    gst_object_unref(m_mixer);
    gst_object_unref(m_outputQueue);
    gst_object_unref(m_sink);
    gst_object_unref(m_bin);
}

QString GstPlayback::claimEchoProbe() {
    for (const QString &name : std::as_const(m_probeNames)) {
        if (m_claimedProbes.contains(name)) continue;
        m_claimedProbes.insert(name);
        return name;
    }
    return {};
}

GstPad *GstPlayback::attach(GstPad *source) {
    GstPad *mixerPad = gst_element_request_pad_simple(m_mixer, "sink_%u");
    GstPad *entry = gst_ghost_pad_new(nullptr, mixerPad);
    gst_pad_set_active(entry, TRUE);
    gst_element_add_pad(m_bin, entry);
    if (gst_pad_link(source, entry) != GST_PAD_LINK_OK)
        qWarning().noquote() << "🔊 [AUDIO_DIAG] a remote sound could not join the playback mix";
    return mixerPad;
}

void GstPlayback::detach(GstPad *source, GstPad *mixerPad) {
    // From here on the branch's pushes end here: none of them meets an unlinked pad (an error).
    gst_pad_add_probe(source, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
                      [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
    GstPad *entry = gst_pad_get_peer(source);
    // Releasing the mixer's pad first flushes it, which frees a push waiting there for room.
    gst_element_release_request_pad(m_mixer, mixerPad);
    gst_object_unref(mixerPad);
    if (entry) {
        gst_pad_unlink(source, entry);
        gst_pad_set_active(entry, FALSE);
        gst_element_remove_pad(m_bin, entry);
        gst_object_unref(entry);
    }
}

void GstPlayback::routeTo(const QString &description) {
    // An output that cannot be opened is refused: a sink failing behind the mix would stop it, and
    // the sound would stay off on every output picked after.
    GstElement *fresh = openableSink(description);
    if (!fresh) return;
    GstState state = GST_STATE_NULL;
    gst_element_get_state(m_bin, &state, nullptr, 0);
    if (state < GST_STATE_PAUSED) {
        replaceSink(fresh);
        return;
    }
    // Running: swapped while the output queue's pad is idle, between two buffers.
    GstPad *queueOut = gst_element_get_static_pad(m_outputQueue, "src");
    struct Swap {
        GstPlayback *playback;
        GstElement *fresh;
        std::shared_ptr<Life> life;
    };
    gst_pad_add_probe(
        queueOut, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
            auto *swap = static_cast<Swap *>(data);
            const std::lock_guard lock(swap->life->mutex);
            if (swap->fresh && swap->life->alive) swap->playback->replaceSink(std::exchange(swap->fresh, nullptr));
            return GST_PAD_PROBE_REMOVE;
        },
        new Swap{this, fresh, m_life},
        [](gpointer data) {
            auto *swap = static_cast<Swap *>(data);
            if (swap->fresh) gst_object_unref(swap->fresh);
            delete swap;
        });
    gst_object_unref(queueOut);
}

std::unique_ptr<GstElement, GstObjectUnref> GstPlayback::sink() const {
    const std::lock_guard lock(m_sinkMutex);
    return std::unique_ptr<GstElement, GstObjectUnref>(m_sink ? GST_ELEMENT(gst_object_ref(m_sink)) : nullptr);
}

void GstPlayback::replaceSink(GstElement *fresh) {
    GstElement *old = nullptr;
    {
        const std::lock_guard lock(m_sinkMutex);
        old = std::exchange(m_sink, fresh);
    }
    if (old) {
        gst_element_unlink(m_outputQueue, old);
        gst_element_set_state(old, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_bin), old);
        gst_object_unref(old);
    }
    gst_bin_add(GST_BIN(m_bin), fresh);
    gst_element_link(m_outputQueue, fresh);
    gst_element_sync_state_with_parent(fresh);
}

} // namespace vintorra::gstmedia
