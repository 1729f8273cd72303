/*
 * Speaks the client side of an SFU session with GStreamer's webrtcbin. A device is loaded first,
 * by comparing a throwaway probe offer with the router's capabilities, and only then hands out
 * send and receive transports. Each transport owns one webrtcbin in the shared call pipeline and
 * runs its produce or consume requests one at a time from a queue, because each is an SDP round
 * with several waits. The SFU never sends SDP: its side is written locally by m_remoteSdp, while
 * the caller's event callbacks carry the DTLS and RTP parameters. Work arriving from GStreamer's
 * threads is posted to the UI thread, and a shared alive flag tells it whether the transport is
 * still open.
 */
#include "data/infrastructure/media/gst/gst_sfu_client.h"

#include "core/utils/task.h"
#include "data/infrastructure/media/gst/gst_stats_mapper.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/mediasoup_client_base.h"
#include "data/infrastructure/media/sfu_protocol/ortc.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>

#include <mutex>

#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

namespace vintorra::gstmedia {

namespace {

// These payload types go into both the caps and the payloaders' pt property. The two must agree,
// or the capsfilter at the end of a sending branch refuses what the payloader makes.
constexpr int kAudioPt = 111;
constexpr int kVideoPt = 96;

QString stateName(GstWebRTCPeerConnectionState state) {
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return QStringLiteral("new");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return QStringLiteral("connecting");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return QStringLiteral("connected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return QStringLiteral("disconnected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return QStringLiteral("failed");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return QStringLiteral("closed");
    }
    // Reached only for a value outside the enum; the switch has no default, so a compiler can
    // point out a state that is added later.
    return QStringLiteral("new");
}

QString gatheringName(GstWebRTCICEGatheringState state) {
    switch (state) {
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING: return QStringLiteral("gathering");
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE: return QStringLiteral("complete");
    default: return QStringLiteral("new");
    }
}

// Reads the description a create-offer or create-answer reply carries. gst_structure_get hands out
// a copy, which is freed here, while the reply itself stays the caller's. A null reply and a reply
// without the field both end in a MediaEngineError.
QString sdpTextOf(const GstStructure *reply, const char *field) {
    if (!reply) throw MediaEngineError(QStringLiteral("webrtcbin gave no %1").arg(QString::fromLatin1(field)));
    GstWebRTCSessionDescription *description = nullptr;
    gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    if (!description) throw MediaEngineError(QStringLiteral("webrtcbin gave no %1").arg(QString::fromLatin1(field)));
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(description);
    return out;
}

// The element comes back with a floating reference: load() lets its pipeline sink it, while a
// transport sinks one of its own. Max-bundle puts all media on one ICE and DTLS transport, which
// is why a transport needs to connect only once.
GstElement *makeWebrtcbin(const GstMediaOptions &options, const QString &name) {
    GstElement *webrtc = gst_element_factory_make("webrtcbin", name.toUtf8().constData());
    if (!webrtc) throw MediaEngineError(QStringLiteral("GStreamer's webrtcbin is missing (gstreamer1.0-plugins-bad, gstreamer1.0-nice)"));
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", guint(options.jitterLatencyMs), nullptr);
    // With no address given, the ICE agent gathers on the interfaces it finds itself; naming
    // addresses limits it to those.
    if (!options.iceLocalAddresses.isEmpty()) {
        GstWebRTCICE *ice = nullptr;
        g_object_get(webrtc, "ice-agent", &ice, nullptr);
        for (const QString &address : options.iceLocalAddresses) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", address.toUtf8().constData(), &added);
        }
        if (ice) gst_object_unref(ice);
    }
    return webrtc;
}

// One sent track. It takes over the encoding branch's reference and the function that unhooks the
// branch from its capture, both made by runProduce(). Pausing only turns the valve inside the
// branch, so the negotiated pad, the encoder and the SSRC stay as they are. It points back at the
// transport weakly, so a producer somebody holds does not keep the transport alive.
class GstProducer final : public SfuProducer {
public:
    GstProducer(QString id, QString kind, MediaTrackPtr track, QJsonObject appData, GstElement *branch, qint64 ssrc,
                std::weak_ptr<GstSfuTransportBase> transport, std::function<void()> release,
                std::shared_ptr<GstMediaSession> session)
        : m_id(std::move(id)), m_kind(std::move(kind)), m_track(std::move(track)), m_appData(std::move(appData)), m_branch(branch),
          m_ssrc(ssrc), m_transport(std::move(transport)), m_release(std::move(release)), m_session(std::move(session)) {}
    ~GstProducer() override { close(); }

    QString id() const override { return m_id; }
    QString kind() const override { return m_kind; }
    MediaTrackPtr track() const override { return m_track; }
    QJsonObject appData() const override { return m_appData; }
    bool paused() const override { return m_paused; }
    bool closed() const override { return m_closed; }
    void pause() override { setFlowing(false); }
    void resume() override { setFlowing(true); }
    // Can be called repeatedly: by the owner, by the transport's onClosed() and by the destructor.
    // The flag goes up first, so any later call returns before it reaches the session pointer,
    // which is empty by then.
    void close() override {
        if (m_closed) return;
        m_closed = true;
        // The valve has to be shut while m_branch is still set, since setValve() does nothing
        // without it.
        setValve(true);
        // The exchange empties m_release before the call, so the capture is released once only.
        // The capture lets go of the branch before the branch leaves the pipeline.
        if (m_release) std::exchange(m_release, nullptr)();
        // The encoding branch goes with the producer; webrtcbin keeps an idle sink pad.
        if (m_branch) {
            m_session->remove(m_branch);
            gst_object_unref(std::exchange(m_branch, nullptr));
        }
        // A closed producer may still be held (by a stats pass, say); it must not keep the call's
        // pipeline running.
        m_session.reset();
    }
    // Puts another capture in front of the same encoding branch, so nothing is negotiated again
    // and the server sees the same SSRC. The paused state survives too, because it lives in the
    // branch's valve. Both checks come before the old capture is released, so a refused track
    // leaves the producer sending what it sent before.
    QCoro::Task<> replaceTrack(MediaTrackPtr track) override {
        auto *local = dynamic_cast<GstLocalTrack *>(track.get());
        if (!local) throw MediaEngineError(QStringLiteral("not a capture of this engine"));
        if (!m_branch) throw MediaEngineError(QStringLiteral("the producer is closed"));
        // The old capture goes first: the branch has one input, and it must be free before the new
        // capture can be attached.
        if (m_release) std::exchange(m_release, nullptr)();
        m_release = local->attachBranch(m_branch, /*ownBranch=*/false);
        m_track = std::move(track);
        co_return;
    }
    QCoro::Task<QList<SfuStatsReport>> getStats() override {
        auto transport = m_transport.lock();
        // An expired transport and a closed producer both give an empty list rather than an error.
        if (!transport || m_closed) co_return {};
        QList<SfuStatsReport> reports = co_await transport->statsFor(m_ssrc, true);
        if (m_kind == QLatin1StringView("audio")) {
            // The track is looked up after the wait, so a replaceTrack() in the meantime is
            // reflected in the level. It comes from the capture itself, as a media-source report
            // of its own beside those from webrtcbin.
            auto *local = dynamic_cast<GstLocalTrack *>(m_track.get());
            reports.append(SfuStatsReport{QStringLiteral("media-source"),
                                          {{QStringLiteral("audioLevel"), local ? local->level() : 0.0}}});
        }
        co_return reports;
    }
    void detach() {
        if (m_release) std::exchange(m_release, nullptr)();
    }

private:
    void setFlowing(bool flowing) {
        m_paused = !flowing;
        setValve(!flowing);
    }
    // Finds the valve by the name that runProduce() writes into the branch description; renaming
    // it there would turn pause into a no-op. gst_bin_get_by_name returns a reference, hence the
    // unref.
    void setValve(bool drop) {
        if (!m_branch) return;
        if (GstElement *valve = gst_bin_get_by_name(GST_BIN(m_branch), "valve")) {
            g_object_set(valve, "drop", drop, nullptr);
            gst_object_unref(valve);
        }
    }
    QString m_id;
    QString m_kind;
    MediaTrackPtr m_track;
    QJsonObject m_appData;
    // A reference of the producer's own, null once closed.
    GstElement *m_branch;
    // Picks this producer's entries out of the transport's outbound statistics.
    qint64 m_ssrc;
    std::weak_ptr<GstSfuTransportBase> m_transport;
    std::function<void()> m_release;
    // Keeps the call pipeline running for as long as the producer is open; close() drops it.
    std::shared_ptr<GstMediaSession> m_session;
    bool m_paused = false;
    bool m_closed = false;
};

// One received track. Pausing only disables the track on this side and does not touch the
// negotiation or the transport. Like the producer, it refers to its transport weakly and finds its
// statistics by SSRC.
class GstConsumer final : public SfuConsumer {
public:
    GstConsumer(SfuConsumeRequest request, std::shared_ptr<GstRemoteTrack> track, qint64 ssrc,
                std::weak_ptr<GstSfuTransportBase> transport)
        : m_request(std::move(request)), m_track(std::move(track)), m_ssrc(ssrc), m_transport(std::move(transport)) {}
    QString id() const override { return m_request.id; }
    QString producerId() const override { return m_request.producerId; }
    QString peerId() const override { return m_request.peerId; }
    QString kind() const override { return m_request.kind; }
    MediaTrackPtr track() const override { return m_track; }
    bool paused() const override { return m_paused; }
    bool closed() const override { return m_closed; }
    void pause() override {
        m_paused = true;
        m_track->setEnabled(false);
    }
    void resume() override {
        m_paused = false;
        m_track->setEnabled(true);
    }
    // Stopping the track is a coroutine and close() cannot wait for it, so it is spawned. The flag
    // is set before that, so getStats() already answers with an empty list.
    void close() override {
        m_closed = true;
        spawn(m_track->stop(), "consumer close");
    }
    // webrtcbin hands out RTP and does not decode, so what is known only after decoding is added
    // here from the track: the level for sound, the frame count and decoder name for video.
    QCoro::Task<QList<SfuStatsReport>> getStats() override {
        auto transport = m_transport.lock();
        if (!transport || m_closed) co_return {};
        QList<SfuStatsReport> reports = co_await transport->statsFor(m_ssrc, false);
        if (m_request.kind == QLatin1StringView("audio"))
            for (SfuStatsReport &report : reports)
                if (report.type == QLatin1StringView("inbound-rtp")) report.values.insert(QStringLiteral("audioLevel"), m_track->level());
        if (m_request.kind == QLatin1StringView("video"))
            for (SfuStatsReport &report : reports)
                if (report.type == QLatin1StringView("inbound-rtp")) {
                    report.values.insert(QStringLiteral("framesDecoded"), m_track->framesSeen());
                    // A fixed name suffices because videoRtpCaps() offers VP8 and no other video
                    // codec.
                    report.values.insert(QStringLiteral("decoderImplementation"), QStringLiteral("vp8dec"));
                }
        co_return reports;
    }

private:
    SfuConsumeRequest m_request;
    std::shared_ptr<GstRemoteTrack> m_track;
    qint64 m_ssrc;
    std::weak_ptr<GstSfuTransportBase> m_transport;
    bool m_paused = false;
    bool m_closed = false;
};

} // namespace

// These caps serve twice: as the codec of load()'s probe transceiver and, with an SSRC appended,
// as the codec preference and capsfilter of a sending branch. What is probed is therefore what is
// later sent.
QString audioRtpCaps() {
    return QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,encoding-params=(string)2,payload=%1")
        .arg(kAudioPt);
}

// The rtcp-fb fields become feedback lines in the SDP: lost packets may be asked for again (nack),
// and a receiver may ask for a new key frame (nack pli, ccm fir).
QString videoRtpCaps() {
    return QStringLiteral("application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=%1,"
                          "rtcp-fb-nack=(boolean)true,rtcp-fb-nack-pli=(boolean)true,rtcp-fb-ccm-fir=(boolean)true")
        .arg(kVideoPt);
}

// --- device ------------------------------------------------------------------------------------

GstSfuDevice::GstSfuDevice(GstMediaOptions options) : m_options(std::move(options)) { ensureGstInitialised(); }

GstSfuDevice::~GstSfuDevice() = default;

// Finds out what this webrtcbin can do by letting it write an offer in a pipeline of its own, then
// keeps what it has in common with the router. The members are set only after everything that can
// throw, m_loaded last, so a failed load leaves the device unloaded and it may be tried again.
QCoro::Task<> GstSfuDevice::load(QJsonObject routerRtpCapabilities) {
    if (m_loaded) throw MediaEngineError(QStringLiteral("already loaded"));
    QJsonObject router = routerRtpCapabilities;
    // Works on a copy and runs before the probe pipeline is built, so unusable capabilities throw
    // with nothing to tear down.
    sfu::validateAndNormalizeRtpCapabilities(router);
    // A probe offer with a receiving transceiver per kind tells what this webrtcbin supports.
    GstElement *pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("vintorra-probe")));
    trackPipeline(pipeline);
    GstElement *webrtc = makeWebrtcbin(m_options, QStringLiteral("probe"));
    gst_bin_add(GST_BIN(pipeline), webrtc);
    // READY is as far as the probe goes: it only has to write an offer, and no media flows through
    // it.
    gst_element_set_state(pipeline, GST_STATE_READY);
    for (const QString &capsText : {audioRtpCaps(), videoRtpCaps()}) {
        GstCaps *caps = gst_caps_from_string(capsText.toUtf8().constData());
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        // The signal returns the transceiver with a reference, which is dropped at once; webrtcbin
        // keeps its own, and the offer gets one section per transceiver.
        g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps, &transceiver);
        gst_caps_unref(caps);
        if (transceiver) gst_object_unref(transceiver);
    }
    QString offer;
    // The error is kept aside so that the pipeline is torn down on one path, whether the offer
    // came or not.
    std::exception_ptr failure;
    try {
        // The bare pointer stays valid through the wait, because the pipeline that owns the
        // element is released only after it.
        const std::function<void(GstPromise *)> start = [webrtc](GstPromise *promise) {
            g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
        };
        GstStructure *reply = co_await awaitPromise(start);
        offer = sdpTextOf(reply, "offer");
        gst_structure_free(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    // An element must be in the NULL state before its last reference goes, so this comes ahead of
    // the unref.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (failure) std::rethrow_exception(failure);
    m_probeOffer = offer;
    // The native capabilities are read from the offer's text. Joined with the router's they give
    // the extended set, and the receiving part of that is what rtpCapabilities() reports.
    const QJsonObject native = sfu::localRtpCapabilities(sdp::parse(offer));
    m_routerCapabilities = router;
    m_recvCapabilities = sfu::getRecvRtpCapabilities(sfu::getExtendedRtpCapabilities(native, router));
    m_loaded = true;
}

QJsonObject GstSfuDevice::rtpCapabilities() const {
    if (!m_loaded) throw MediaEngineError(QStringLiteral("not loaded"));
    return m_recvCapabilities;
}

SfuTransportPtr GstSfuDevice::createSendTransport(SfuTransportOptions options, SfuTransportEvents events,
                                                  std::function<void(SfuProducerPtr)> producerCallback) {
    if (!m_loaded) throw MediaEngineError(QStringLiteral("not loaded"));
    // The transport has to be owned by a shared_ptr from the start: produce() and consume() call
    // shared_from_this(), and close() uses weak_from_this().
    return std::make_shared<GstSendTransport>(m_options, std::move(options), std::move(events), m_routerCapabilities,
                                              std::move(producerCallback));
}

SfuTransportPtr GstSfuDevice::createRecvTransport(SfuTransportOptions options, SfuTransportEvents events,
                                                  std::function<void(SfuConsumerPtr)> consumerCallback) {
    if (!m_loaded) throw MediaEngineError(QStringLiteral("not loaded"));
    return std::make_shared<GstRecvTransport>(m_options, std::move(options), std::move(events), m_routerCapabilities,
                                              std::move(consumerCallback));
}

// --- transports --------------------------------------------------------------------------------

GstSfuTransportBase::GstSfuTransportBase(const GstMediaOptions &options, SfuTransportOptions transport,
                                         SfuTransportEvents events, QJsonObject routerCapabilities, QString name)
    : m_session(GstMediaSession::acquire()),
      m_options(options),
      m_id(transport.id),
      m_events(std::move(events)),
      m_routerCapabilities(std::move(routerCapabilities)),
      m_remoteSdp(transport.iceParameters, transport.iceCandidates, transport.dtlsParameters) {
    // Send and receive transports live in the same pipeline, where element names must be unique.
    m_webrtc = makeWebrtcbin(options, m_session->uniqueName(name));
    // Sinking the floating reference gives the transport one of its own, so m_webrtc stays valid
    // after the session has taken the element out of the pipeline, until close() drops it.
    gst_object_ref_sink(m_webrtc);
    m_session->add(m_webrtc);
    // An element added to a running pipeline stays in its old state until it is told to follow its
    // parent.
    gst_element_sync_state_with_parent(m_webrtc);
    // What a signal handler needs on a foreign thread. The transport pointer alone could dangle,
    // so it is followed only once the flag has been checked on the UI thread.
    struct Watch {
        GstSfuTransportBase *transport;
        std::weak_ptr<bool> alive;
    };
    // Serves both state properties and may run on one of webrtcbin's threads. It reads the value
    // there, copies the pointer and the flag out of the watch, and leaves everything that touches
    // the transport to the UI thread.
    auto notify = [](GObject *object, GParamSpec *property, gpointer data) {
        auto *watch = static_cast<Watch *>(data);
        const bool gathering = g_strcmp0(property->name, "ice-gathering-state") == 0;
        // Both properties are enums, which g_object_get writes as a plain int.
        gint value = 0;
        g_object_get(object, property->name, &value, nullptr);
        GstSfuTransportBase *transport = watch->transport;
        const std::weak_ptr<bool> alive = watch->alive;
        postToUiThread([transport, alive, gathering, value] {
            const auto flag = alive.lock();
            // An expired flag means the transport is gone, a false one that it is closed; both
            // drop the news.
            if (!flag || !*flag) return;
            if (gathering) {
                if (transport->m_events.iceGatheringStateChange)
                    transport->m_events.iceGatheringStateChange(gatheringName(GstWebRTCICEGatheringState(value)));
                return;
            }
            const QString state = stateName(GstWebRTCPeerConnectionState(value));
            // The value is read when the notification runs, not when the change happened, so two
            // notifications can carry the same state. The listener hears each change once.
            if (state == transport->m_connectionState) return;
            transport->m_connectionState = state;
            if (transport->m_events.connectionStateChange) transport->m_events.connectionStateChange(state);
        });
    };
    auto freeWatch = [](gpointer data, GClosure *) { delete static_cast<Watch *>(data); };
    // Each connection gets a Watch of its own, since freeWatch deletes it along with its closure;
    // one shared between the two would be deleted twice.
    m_handlers << g_signal_connect_data(m_webrtc, "notify::connection-state", G_CALLBACK(+notify), new Watch{this, m_alive},
                                        freeWatch, GConnectFlags(0));
    m_handlers << g_signal_connect_data(m_webrtc, "notify::ice-gathering-state", G_CALLBACK(+notify), new Watch{this, m_alive},
                                        freeWatch, GConnectFlags(0));
}

// The requests webrtcbin has not answered yet. Copies of a Completer share one result, so close()
// can fail a wait that a suspended coroutine is sitting in.
struct GstSfuTransportBase::Unanswered {
    QList<Completer<GstStructure *>> waits;
};

GstSfuTransportBase::~GstSfuTransportBase() { close(); }

// Closes once, in a fixed order: the flags first, so posted work and resumed coroutines stand
// back; then the subclass frees what could block webrtcbin's threads; then webrtcbin leaves the
// pipeline; then the subclass closes what depended on it; and last the unanswered requests fail.
void GstSfuTransportBase::close() {
    if (m_closed) return;
    m_closed = true;
    *m_alive = false;
    for (gulong handler : std::exchange(m_handlers, {})) g_signal_handler_disconnect(m_webrtc, handler);
    // Must come before the removal: a receive transport may have streaming threads held at new
    // pads, and stopping webrtcbin waits for them.
    onClosing();
    m_session->remove(m_webrtc);
    gst_object_unref(m_webrtc);
    onClosed();
    // Set directly and without the callback: the handlers are disconnected, so the one who closed
    // the transport gets no event for it.
    m_connectionState = QStringLiteral("closed");
    // Whoever still holds the closed transport does not hold the call's pipeline with it.
    m_session.reset();
    // What webrtcbin was still to answer is not coming: its reply (or its "interrupted") would come
    // through a turn of the event loop that may never run, leaving the waiting operation and this
    // transport suspended for good. The waiters see the closed transport and end; one of them may
    // hold the last other reference to it.
    const std::shared_ptr<GstSfuTransportBase> keep = weak_from_this().lock();
    // The list is emptied before the first waiter is failed, so the loop does not walk a list that
    // a resumed waiter could reach.
    if (m_unanswered)
        for (Completer<GstStructure *> &answer : std::exchange(m_unanswered->waits, {}))
            answer.failWith(MediaEngineError(QStringLiteral("the transport is closed")));
}

// The way a transport's requests to webrtcbin are made: it leaves a copy of the completer where
// close() can find it, then waits for the promise. The reply belongs to the caller, who frees it.
// On a closed transport it throws at once instead of waiting for an answer.
QCoro::Task<GstStructure *> GstSfuTransportBase::ask(std::function<void(GstPromise *)> start) {
    if (m_closed) throw MediaEngineError(QStringLiteral("the transport is closed"));
    if (!m_unanswered) m_unanswered = std::make_shared<Unanswered>();
    // Finished requests are dropped on the next one, so the list stays as short as the number of
    // requests still open.
    m_unanswered->waits.removeIf([](const Completer<GstStructure *> &answer) { return answer.isCompleted(); });
    const Completer<GstStructure *> answer;
    m_unanswered->waits.append(answer);
    co_return co_await awaitPromise(std::move(start), answer);
}

// Offer and answer rounds on one webrtcbin must not interleave, so the operations run strictly in
// the order they came. Of three calls in a row the first starts drain(), and the other two only
// append while it is waiting.
void GstSfuTransportBase::enqueue(std::function<QCoro::Task<>()> operation) {
    m_queue.push_back(std::move(operation));
    if (!m_draining) spawn(drain(), "SFU transport queue");
}

QCoro::Task<> GstSfuTransportBase::drain() {
    m_draining = true;
    // A copy in the coroutine's own frame, so that it can still be asked once the transport is
    // gone.
    const std::weak_ptr<bool> alive = m_alive;
    while (!m_queue.empty()) {
        // The operations are coroutine lambdas, whose captures live in the function object and not
        // in the coroutine's frame. Moving the object into this local keeps the captures valid
        // until the operation has ended.
        std::function<QCoro::Task<>()> next = std::move(m_queue.front());
        m_queue.pop_front();
        try {
            co_await next();
        } catch (...) {
            // A failed operation is logged and the loop goes on; one refused track does not block
            // those queued behind it.
            qWarning().noquote() << "SFU transport operation failed:" << currentErrorText(std::current_exception());
        }
        const auto flag = alive.lock();
        // Leaves without touching a member, as the transport may no longer exist. What is still
        // queued is not run.
        if (!flag || !*flag) co_return;
    }
    m_draining = false;
}

// Hands the local DTLS parameters to the caller and waits until it reports the transport
// connected. Both transports call it on their first negotiation only, before the local description
// is set. When it fails, m_transportReady stays false and the next operation tries again.
QCoro::Task<> GstSfuTransportBase::setupTransport(const sdp::Session &localSdp, QString localRole) {
    QJsonObject dtls = sfu::extractDtlsParameters(localSdp);
    dtls.insert(QStringLiteral("role"), localRole);
    // The two ends need opposite roles: a local "client" makes the remote description say
    // "server". It has to be settled before the remote SDP is written, which carries that role.
    m_remoteSdp.updateDtlsRole(localRole == QLatin1StringView("client") ? QStringLiteral("server") : QStringLiteral("client"));
    // Kept for the first negotiation record of a send transport.
    m_connectedWith = dtls;
    Completer<bool> connected;
    if (!m_events.connect) throw MediaEngineError(QStringLiteral("nobody handles the transport's connect"));
    // The caller answers through one of two callbacks, possibly much later. Each holds a copy of
    // the completer, so it needs neither this coroutine's frame nor the transport.
    m_events.connect(dtls, [connected]() mutable { connected.complete(true); },
                     [connected](QString error) mutable { connected.failWith(MediaEngineError(error)); });
    co_await connected.wait();
    m_transportReady = true;
}

QCoro::Task<QString> GstSfuTransportBase::createOffer() {
    GstElement *webrtc = m_webrtc;
    const std::function<void(GstPromise *)> start = [webrtc](GstPromise *promise) {
        g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
    };
    GstStructure *reply = co_await ask(start);
    const QString text = sdpTextOf(reply, "offer");
    gst_structure_free(reply);
    co_return text;
}

// webrtcbin can answer only once a remote offer is set, so runConsume() calls this after
// set-remote-description.
QCoro::Task<QString> GstSfuTransportBase::createAnswer() {
    GstElement *webrtc = m_webrtc;
    const std::function<void(GstPromise *)> start = [webrtc](GstPromise *promise) {
        g_signal_emit_by_name(webrtc, "create-answer", nullptr, promise);
    };
    GstStructure *reply = co_await ask(start);
    const QString text = sdpTextOf(reply, "answer");
    gst_structure_free(reply);
    co_return text;
}

// Sets a local or a remote description, chosen by the signal's name, and returns once webrtcbin
// has replied. Text that cannot be parsed throws before webrtcbin is asked.
QCoro::Task<> GstSfuTransportBase::setDescription(const char *signal, const char *type, QString sdpText) {
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdpText.toUtf8().constData(), &message) != GST_SDP_OK)
        throw MediaEngineError(QStringLiteral("unreadable SDP"));
    // The description takes over the parsed message, so freeing the description frees both. Any
    // type but "offer" counts as an answer.
    GstWebRTCSessionDescription *description = gst_webrtc_session_description_new(
        qstrcmp(type, "offer") == 0 ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstElement *webrtc = m_webrtc;
    const QByteArray signalName(signal);
    const std::function<void(GstPromise *)> start = [webrtc, description, signalName](GstPromise *promise) {
        g_signal_emit_by_name(webrtc, signalName.constData(), description, promise);
    };
    GstStructure *reply = nullptr;
    try {
        reply = co_await ask(start);
    } catch (...) {
        // The description is this function's own on either path, so it is freed here before the
        // error goes on to the caller.
        gst_webrtc_session_description_free(description);
        throw;
    }
    gst_webrtc_session_description_free(description);
    if (reply) gst_structure_free(reply);
}

// Asks webrtcbin for all its statistics and keeps the RTP entries of one direction and one SSRC. A
// closed transport gives an empty list; one closed during the wait makes it throw, through ask().
QCoro::Task<QList<SfuStatsReport>> GstSfuTransportBase::statsFor(qint64 ssrc, bool outbound) {
    if (m_closed) co_return {};
    GstElement *webrtc = m_webrtc;
    // close() may drop the transport's reference during the wait, so the request holds one of its
    // own.
    gst_object_ref(webrtc);
    GstStructure *reply = nullptr;
    try {
        const std::function<void(GstPromise *)> start = [webrtc](GstPromise *promise) {
            g_signal_emit_by_name(webrtc, "get-stats", nullptr, promise);
        };
        reply = co_await ask(start);
    } catch (...) {
        gst_object_unref(webrtc);
        throw;
    }
    gst_object_unref(webrtc);
    QList<SfuStatsReport> reports;
    if (!reply) co_return reports;
    const int wanted = outbound ? GST_WEBRTC_STATS_OUTBOUND_RTP : GST_WEBRTC_STATS_INBOUND_RTP;
    const int n = gst_structure_n_fields(reply);
    for (int i = 0; i < n; ++i) {
        // The reply is a structure with one field per statistics object, each a structure itself;
        // fields of another kind are passed over.
        const GValue *value = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
        if (!GST_VALUE_HOLDS_STRUCTURE(value)) continue;
        const QVariantMap entry = structureToMap(gst_value_get_structure(value));
        if (entry.value(QStringLiteral("type")).toInt() != wanted) continue;
        if (entry.value(QStringLiteral("ssrc")).toLongLong() != ssrc) continue;
        reports.append(statsReportFrom(entry));
    }
    gst_structure_free(reply);
    co_return reports;
}

// --- send --------------------------------------------------------------------------------------

GstSendTransport::GstSendTransport(const GstMediaOptions &options, SfuTransportOptions transport, SfuTransportEvents events,
                                   QJsonObject routerCapabilities, std::function<void(SfuProducerPtr)> producerCallback)
    : GstSfuTransportBase(options, std::move(transport), std::move(events), std::move(routerCapabilities), QStringLiteral("send")),
      m_producerCallback(std::move(producerCallback)) {}

void GstSendTransport::produce(SfuProduceRequest request) {
    // The queued operation holds the transport weakly, so waiting in the queue does not keep it
    // alive. Once it runs, self holds it through every wait: the transport can then still be
    // closed, but not destroyed under the coroutine.
    std::weak_ptr<GstSfuTransportBase> weak = shared_from_this();
    enqueue([weak, request]() -> QCoro::Task<> {
        auto self = std::static_pointer_cast<GstSendTransport>(weak.lock());
        if (!self || self->isClosed()) co_return;
        co_await self->runProduce(request);
    });
}

// Sends one track: builds and links its encoding branch, has webrtcbin offer it, connects the
// transport the first time, answers the offer in the SFU's name, and then asks the caller for a
// producer id. The new GstProducer takes over the branch and its release function. An error on the
// way, including a refusal by the server, undoes the branch and is passed on to drain().
QCoro::Task<> GstSendTransport::runProduce(SfuProduceRequest request) {
    auto *local = dynamic_cast<GstLocalTrack *>(request.track.get());
    if (!local) throw MediaEngineError(QStringLiteral("not a capture of this engine"));
    const QString kind = request.track->kind();
    const bool audio = kind == QLatin1StringView("audio");
    const std::weak_ptr<bool> alive = m_alive;
    // The encoding branch: capture → valve (pause) → encoder → payloader → webrtcbin.
    const int bitrate = request.codecOptions.value(QLatin1StringView("opusMaxAverageBitrate")).toInt(32000);
    // The SSRC is fixed up front, so the offer names it (and its cname) before any packet flows.
    const quint32 ssrc = QRandomGenerator::global()->bounded(1u << 30) + 1;
    // The SSRC lies between 1 and 2^30, so it is never zero. It goes into the caps and into the
    // payloader, which have to name the same one.
    const QString rtpCaps = (audio ? audioRtpCaps() : videoRtpCaps()) + QStringLiteral(",ssrc=(uint)%1").arg(ssrc);
    // QString::arg fills the lowest numbered marker first, so the arguments follow the numbers and
    // not their place in the text. The video queue holds two frames and drops old ones, so a slow
    // encoder costs frames and not delay. The video bitrate depends on the capture's width: 1280
    // gives 1500000, while 640 or an unknown width gives 600000.
    const QString description =
        audio ? QStringLiteral("queue ! valve name=valve drop=false ! audioconvert ! audioresample ! opusenc bitrate=%1 frame-size=20 ! "
                               "rtpopuspay pt=%2 ssrc=%4 ! capsfilter caps=\"%3\"")
                    .arg(bitrate)
                    .arg(kAudioPt)
                    .arg(rtpCaps)
                    .arg(ssrc)
              : QStringLiteral("queue max-size-buffers=2 leaky=downstream ! valve name=valve drop=false ! videoconvert ! "
                               "vp8enc deadline=1 cpu-used=8 threads=2 keyframe-max-dist=60 end-usage=cbr target-bitrate=%1 "
                               "error-resilient=partitions lag-in-frames=0 ! rtpvp8pay pt=%2 ssrc=%4 picture-id-mode=15-bit mtu=1200 ! "
                               "capsfilter caps=\"%3\"")
                    .arg(local->settings().width.value_or(640) >= 1280 ? 1500000 : 600000)
                    .arg(kVideoPt)
                    .arg(rtpCaps)
                    .arg(ssrc);
    GstElement *branch = makeBin(description);
    // This reference is handed on: to the producer when all goes well, to cleanUp() after an
    // error.
    gst_object_ref_sink(branch);
    m_session->add(branch);
    // Requesting the pad makes webrtcbin create the transceiver for this track, which is then read
    // back from the pad.
    GstPad *sinkPad = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    GstPad *branchSrc = gst_element_get_static_pad(branch, "src");
    gst_pad_link(branchSrc, sinkPad);
    gst_object_unref(branchSrc);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
    GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
    // Send-only, as this transport receives nothing. The codec preference lets webrtcbin describe
    // the section before the first buffer has brought any caps.
    g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences", caps, nullptr);
    gst_caps_unref(caps);
    gst_object_unref(transceiver);
    // Started only once it is linked: a branch pushing into an unlinked pad would stop with a
    // not-linked error. The capture is attached after that, so its first buffer meets a running
    // branch.
    gst_element_sync_state_with_parent(branch);
    std::function<void()> release = local->attachBranch(branch, /*ownBranch=*/false);
    // Undoes the steps above after a failure, starting with the capture so that nothing new enters
    // the branch.
    auto cleanUp = [this, branch, sinkPad, &release]() {
        if (release) std::exchange(release, nullptr)();
        // webrtcbin holds buffers at a sink pad that is not negotiated yet; releasing that pad first
        // wakes the branch's streaming thread, which stopping the branch would otherwise wait for forever.
        gst_element_release_request_pad(m_webrtc, sinkPad);
        gst_object_unref(sinkPad);
        // Past negotiation the thread may still be held further on, until the transport is encrypted,
        // which a refused producer's transport may never be: the branch stops off the UI thread.
        GstElement *held = branch;
        m_session->removeAside(held);
        gst_object_unref(held);
    };
    try {
        // Plain locals, not a structured binding: GCC 12 does not keep a binding that lives across a
        // co_await in the coroutine's frame.
        const std::pair<int, std::optional<QString>> next = m_remoteSdp.nextMediaSectionIdx();
        const int idx = next.first;
        const std::optional<QString> reuseMid = next.second;
        const QString offer = co_await createOffer();
        // The transport may be closed during any wait, and what it held is then gone. The same
        // check follows the other waits below, before a member is touched.
        if (const auto flag = alive.lock(); !flag || !*flag) co_return;
        sdp::Session localSdp = sdp::parse(offer);
        // Guards the indexing further down: the section worked out from m_remoteSdp has to exist
        // in webrtcbin's own offer.
        if (idx >= localSdp.media.size()) throw MediaEngineError(QStringLiteral("the offer has no section for the new track"));
        const QJsonObject native = sfu::localRtpCapabilities(localSdp);
        const QJsonObject extended = sfu::getExtendedRtpCapabilities(native, m_routerCapabilities);
        // Two sets of parameters with different readers: "sending" is announced to the server
        // through the produce event, while "sendingRemote" only shapes the answer written on the
        // SFU's behalf.
        QJsonObject sending = sfu::getSendingRtpParameters(kind, extended);
        sending.insert(QStringLiteral("codecs"), sfu::reduceCodecs(sending.value(QLatin1StringView("codecs")).toArray()));
        QJsonObject sendingRemote = sfu::getSendingRemoteRtpParameters(kind, extended);
        sendingRemote.insert(QStringLiteral("codecs"), sfu::reduceCodecs(sendingRemote.value(QLatin1StringView("codecs")).toArray()));
        // With max-bundle every track shares one DTLS connection, so only the first negotiation
        // connects it.
        if (!m_transportReady) {
            co_await setupTransport(localSdp, QStringLiteral("client"));
            if (const auto flag = alive.lock(); !flag || !*flag) co_return;
        }
        co_await setDescription("set-local-description", "offer", offer);
        if (const auto flag = alive.lock(); !flag || !*flag) co_return;
        const sdp::Media offerMedia = localSdp.media[idx];
        // The mid, the cname and the encodings are taken from the offer, so what the server is
        // told matches what webrtcbin really sends.
        sending.insert(QStringLiteral("mid"), offerMedia.mid.value_or(QString()));
        sending.insert(QStringLiteral("rtcp"), QJsonObject{{QStringLiteral("cname"), sfu::getCname(offerMedia)}});
        // The stream's id, or "-" without a stream, and then the track's: stream "s1" and track
        // "t1" give "s1 t1", a track alone gives "- t1".
        sending.insert(QStringLiteral("msid"), QStringLiteral("%1 %2").arg(request.stream ? request.stream->id() : QStringLiteral("-"),
                                                                          request.track->id()));
        const QJsonArray encodings = sfu::getRtpEncodings(offerMedia, sending.value(QLatin1StringView("codecs")).toArray());
        sending.insert(QStringLiteral("encodings"), encodings);
        // Has to be read before the record is appended; only the first record carries the DTLS
        // parameters the transport was connected with.
        const bool firstStep = m_records.isEmpty();
        // Nobody sends an answer: the new section is entered into the local picture of the SFU,
        // and its text serves as the answer.
        m_remoteSdp.send(offerMedia, reuseMid, sending, sendingRemote, request.codecOptions);
        const QString answerText = m_remoteSdp.getSdp();
        m_records.append(SfuNegotiationRecord{kind, offer, request.codecOptions, sending, answerText,
                                              firstStep ? m_connectedWith : QJsonObject(), {}, {}});
        co_await setDescription("set-remote-description", "answer", answerText);
        if (const auto flag = alive.lock(); !flag || !*flag) co_return;
        Completer<QString> produced;
        if (!m_events.produce) throw MediaEngineError(QStringLiteral("nobody handles the transport's produce"));
        const QJsonObject appData = request.appData.value_or(QJsonObject{});
        // Asked only once both descriptions are set. A refusal comes back as an exception from the
        // wait and leads to cleanUp().
        m_events.produce(kind, sending, appData, [produced](QString id) mutable { produced.complete(id); },
                         [produced](QString error) mutable { produced.failWith(MediaEngineError(error)); });
        const QString producerId = co_await produced.wait();
        if (const auto flag = alive.lock(); !flag || !*flag) co_return;
        // Read from the offer's encodings, since these are what the statistics will be matched
        // against.
        const qint64 ssrc = encodings.first().toObject().value(QLatin1StringView("ssrc")).toInteger();
        auto producer = std::make_shared<GstProducer>(producerId, kind, request.track, appData, branch, ssrc,
                                                      std::weak_ptr<GstSfuTransportBase>(shared_from_this()), std::move(release),
                                                      m_session);
        // Held weakly here: the producer belongs to whoever the callback gives it to. If nobody
        // keeps it, its destructor closes it and removes the branch.
        m_producers.append(producer);
        gst_object_unref(sinkPad);
        if (m_producerCallback) m_producerCallback(producer);
    } catch (...) {
        // cleanUp() uses the webrtcbin and the session, which a closed transport has already given
        // up.
        if (const auto flag = alive.lock(); flag && *flag) cleanUp();
        throw;
    }
}

// Runs after webrtcbin has left the pipeline. Producers that somebody still holds are closed,
// which takes their encoding branches out as well.
void GstSendTransport::onClosed() {
    for (const auto &weak : m_producers)
        if (auto producer = std::static_pointer_cast<GstProducer>(weak.lock())) producer->close();
    m_producers.clear();
}

// --- receive -----------------------------------------------------------------------------------

// A new pad's streaming thread is held (blocking probe) until the UI thread has linked the pad to
// its consumer's branch. Closing must let such a thread go before it stops webrtcbin: stopping waits
// for every streaming thread of the element, and a held one only moves on when the UI thread - the
// one stopping - removes its probe. Either side takes a held pad out of the list under the lock;
// whoever takes it releases it.
struct GstRecvTransport::HeldPads {
    // An entry owns one reference to its pad, passed on to whoever takes it out of the list.
    struct Held {
        GstPad *pad;
        gulong probe;
    };
    std::mutex lock;
    QList<Held> pads;
    // Once set, a pad that appears late is no longer held, as nobody would come to release it.
    bool closed = false;

    // Takes the pad out of the list; false when closing has released it already.
    bool take(GstPad *pad, gulong probe) {
        // Looks for the pad and the probe id together. The streaming thread adds entries while the
        // UI thread takes them out, hence the lock.
        const std::lock_guard<std::mutex> guard(lock);
        for (qsizetype i = 0; i < pads.size(); ++i) {
            if (pads[i].pad == pad && pads[i].probe == probe) {
                pads.removeAt(i);
                return true;
            }
        }
        return false;
    }

    // Closing: what was waiting is dropped from now on and let go; no pad is held any more.
    void releaseAll() {
        // The list is moved out and the lock given back before any pad is touched, since removing
        // a probe wakes a streaming thread.
        QList<Held> held;
        {
            const std::lock_guard<std::mutex> guard(lock);
            closed = true;
            held = std::exchange(pads, {});
        }
        for (const Held &h : held) {
            // The dropping probe goes in before the blocking one comes off. In the other order the
            // freed thread could push into a pad without a peer and fail as not linked.
            gst_pad_add_probe(h.pad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
                              [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
            gst_pad_remove_probe(h.pad, h.probe);
            gst_object_unref(h.pad);
        }
    }
};

GstRecvTransport::GstRecvTransport(const GstMediaOptions &options, SfuTransportOptions transport, SfuTransportEvents events,
                                   QJsonObject routerCapabilities, std::function<void(SfuConsumerPtr)> consumerCallback)
    : GstSfuTransportBase(options, std::move(transport), std::move(events), std::move(routerCapabilities), QStringLiteral("recv")),
      m_consumerCallback(std::move(consumerCallback)),
      m_heldPads(std::make_shared<HeldPads>()) {
    struct Watch {
        GstRecvTransport *transport;
        std::weak_ptr<bool> alive;
        // Shared with the transport, so the handler can still ask whether closing has begun after
        // the transport itself is gone.
        std::shared_ptr<HeldPads> held;
    };
    g_signal_connect_data(
        m_webrtc, "pad-added",
        G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
            // The signal also fires for sink pads, which carry nothing to consume.
            if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
            auto *watch = static_cast<Watch *>(data);
            const std::shared_ptr<HeldPads> held = watch->held;
            gulong probe = 0;
            {
                // The check, the probe and the entry happen under one lock, so closing sees the
                // pad either fully entered or not at all.
                const std::lock_guard<std::mutex> guard(held->lock);
                // This handler is not among m_handlers, so it may still fire while webrtcbin is
                // being stopped; the flag is what turns it away.
                if (held->closed) return;
                // For a blocking probe, returning OK means that the pad stays blocked until the
                // probe is removed.
                probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                                          [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
                gst_object_ref(pad);
                held->pads.append({pad, probe});
            }
            GstRecvTransport *transport = watch->transport;
            const std::weak_ptr<bool> alive = watch->alive;
            postToUiThread([transport, alive, held, pad, probe] {
                // False means releaseAll() has already dropped the reference, so the pad must not
                // be touched any more.
                if (!held->take(pad, probe)) return;
                const auto flag = alive.lock();
                if (flag && *flag) transport->linkPad(pad);
                // Comes after linkPad(), so the first packet finds a peer. It also runs when the
                // transport is no longer alive, as the thread must not stay held.
                gst_pad_remove_probe(pad, probe);
                gst_object_unref(pad);
            });
        }),
        new Watch{this, m_alive, m_heldPads}, [](gpointer data, GClosure *) { delete static_cast<Watch *>(data); }, GConnectFlags(0));
}

void GstRecvTransport::consume(SfuConsumeRequest request) {
    std::weak_ptr<GstSfuTransportBase> weak = shared_from_this();
    enqueue([weak, request]() -> QCoro::Task<> {
        auto self = std::static_pointer_cast<GstRecvTransport>(weak.lock());
        if (!self || self->isClosed()) co_return;
        co_await self->runConsume(request);
    });
}

// Receives one track with the roles turned round: the offer is written here in the SFU's name,
// webrtcbin answers it, and the transport is connected on the first round. The media reaches the
// track by another way, through pad-added and linkPad(), which may happen before the consumer is
// handed out.
QCoro::Task<> GstRecvTransport::runConsume(SfuConsumeRequest request) {
    const std::weak_ptr<bool> alive = m_alive;
    const QJsonObject parameters = request.rtpParameters;
    // Without a mid in the parameters, the count of consumed tracks stands in: "0" for the first,
    // "1" for the second. The count also rises when a mid is given.
    const QString mid = parameters.value(QLatin1StringView("mid")).isString() ? parameters.value(QLatin1StringView("mid")).toString()
                                                                              : QString::number(m_consumedCount);
    ++m_consumedCount;
    const QString msid = parameters.value(QLatin1StringView("msid")).toString().trimmed();
    // The msid reads "stream track", so "s1 t1" gives "s1". When it is empty the cname is used,
    // and then "-".
    QString streamId = msid.section(QLatin1Char(' '), 0, 0);
    if (streamId.isEmpty()) streamId = parameters.value(QLatin1StringView("rtcp")).toObject().value(QLatin1StringView("cname")).toString();
    if (streamId.isEmpty()) streamId = QStringLiteral("-");
    auto track = std::make_shared<GstRemoteTrack>(m_session, m_options, request.id, request.kind);
    // Entered before the offer is set, because webrtcbin may add the pad from then on and
    // linkPad() finds the track by its mid. A pad without an entry would go to a fakesink.
    m_tracksByMid.insert(mid, track);
    m_remoteSdp.receive(mid, request.kind, parameters, streamId, request.id);
    const QString offerText = m_remoteSdp.getSdp();
    m_records.append(SfuNegotiationRecord{request.kind, {}, {}, parameters, offerText, {}, streamId, request.id});
    co_await setDescription("set-remote-description", "offer", offerText);
    if (const auto flag = alive.lock(); !flag || !*flag) co_return;
    const QString answerText = co_await createAnswer();
    if (const auto flag = alive.lock(); !flag || !*flag) co_return;
    // The parsed answer serves setupTransport(), which reads the DTLS parameters from it;
    // webrtcbin gets the text edited line by line further down.
    sdp::Session answer = sdp::parse(answerText);
    for (sdp::Media &media : answer.media)
        if (media.mid == mid) sfu::applyCodecParameters(parameters, media);
    // This client is the DTLS client of its receive transport, as the role it announces says.
    for (sdp::Media &media : answer.media)
        if (media.setup) media.setup = QStringLiteral("active");
    if (answer.setup) answer.setup = QStringLiteral("active");
    QString finalAnswer = answerText;
    if (!m_transportReady) {
        co_await setupTransport(answer, QStringLiteral("client"));
        if (const auto flag = alive.lock(); !flag || !*flag) co_return;
    }
    // Only the lines this client changed are rewritten; the rest of webrtcbin's answer stays as it was.
    QStringList lines = answerText.split(QStringLiteral("\r\n"));
    // For example "a=setup:passive" becomes "a=setup:active". Splitting and joining at the same
    // line ends keeps the rest as it was, including the empty piece after the last one.
    for (QString &line : lines)
        if (line.startsWith(QLatin1StringView("a=setup:"))) line = QStringLiteral("a=setup:active");
    finalAnswer = lines.join(QStringLiteral("\r\n"));
    co_await setDescription("set-local-description", "answer", finalAnswer);
    if (const auto flag = alive.lock(); !flag || !*flag) co_return;
    // Used to find the consumer's inbound statistics; without encodings it is 0.
    const qint64 ssrc =
        parameters.value(QLatin1StringView("encodings")).toArray().first().toObject().value(QLatin1StringView("ssrc")).toInteger();
    auto consumer = std::make_shared<GstConsumer>(request, track, ssrc, std::weak_ptr<GstSfuTransportBase>(shared_from_this()));
    if (m_consumerCallback) m_consumerCallback(consumer);
}

// Connects a new pad to the track waiting for it, and is called on the UI thread while the pad is
// still blocked. The mid of the pad's transceiver is the link between webrtcbin's pad and the
// consume request. Returns false when the media is thrown away.
bool GstRecvTransport::linkPad(GstPad *pad) {
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    QString mid;
    if (transceiver) {
        gchar *text = nullptr;
        g_object_get(transceiver, "mid", &text, nullptr);
        mid = QString::fromUtf8(text ? text : "");
        g_free(text);
        gst_object_unref(transceiver);
    }
    const auto track = m_tracksByMid.value(mid);
    // An unknown mid gives a null track. A second pad for a track that already has one is
    // discarded in the same way.
    if (track && !track->isLinked()) {
        track->linkFrom(pad);
        return true;
    }
    // Nobody wants this media: it goes nowhere rather than stalling the bundle.
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    // Without sync the sink takes buffers as they come instead of waiting for the clock; without
    // async it does not hold up the running pipeline's state while waiting for a first buffer.
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    // Keeps a reference of its own, so onClosing() can take the sink out of the pipeline again.
    m_discards.append(GST_ELEMENT(gst_object_ref_sink(sink)));
    m_session->add(sink);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(sink);
    return false;
}

// Called by close() while webrtcbin is still in the pipeline. The held threads are let go first,
// since stopping anything they run through would wait for them.
void GstRecvTransport::onClosing() {
    m_heldPads->releaseAll();
    // A consumer may still hold its track after this, so the track is taken out of the pipeline
    // here rather than left to its destructor.
    for (const auto &track : std::as_const(m_tracksByMid)) track->detachFromPipeline();
    m_tracksByMid.clear();
    for (GstElement *sink : std::exchange(m_discards, {})) {
        m_session->remove(sink);
        gst_object_unref(sink);
    }
}

} // namespace vintorra::gstmedia
