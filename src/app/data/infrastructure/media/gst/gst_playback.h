#pragma once

#include "data/infrastructure/media/gst/gst_media_session.h"
#include "data/infrastructure/media/gst/gst_support.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

#include <gst/gst.h>

namespace vintorra::gstmedia {

// The one place a call's remote sound is heard: every remote sound track goes into one mixer, whose
// mix passes the echo probe (what the microphone's echo canceller subtracts) and plays on the chosen
// output. A live silence keeps the mixer, the probe and the sink running between voices, so a track
// that joins, pauses or leaves never stalls the others. There is one per chosen output (an engine's
// `audioOutput`) in the running call pipeline, shared by its tracks and captures, and it goes with
// the last of them.
class GstPlayback final : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<GstPlayback> acquire(const GstMediaOptions &options);
    ~GstPlayback() override;

    // Mixes what leaves `source` (mono 16-bit sound at 48 kHz); the answer is the mixer's pad for
    // detach().
    GstPad *attach(GstPad *source);
    // Takes a source out of the mix before its branch stops: whatever it still pushes is dropped.
    void detach(GstPad *source, GstPad *mixerPad);
    // The webrtcechoprobes a microphone's webrtcdsp reads the far end from, one after the other in
    // the mix's path; none when the plugin is missing.
    const QStringList &echoProbeNames() const { return m_probeNames; }
    // A probe serves one canceller at a time (webrtcdsp takes it for itself and fails to start when
    // another has it). There are two, so a microphone being switched is captured anew with its
    // canceller while the old capture still runs: a capture claims a free probe first (empty: none
    // is free) and gives it back once its webrtcdsp stopped.
    QString claimEchoProbe();
    void releaseEchoProbe(const QString &name) { m_claimedProbes.remove(name); }
    // The sink bin the mix plays into now, as a reference of the caller's own: a running mix swaps
    // its sink on the streaming thread, which would otherwise free the bin under the caller.
    std::unique_ptr<GstElement, GstObjectUnref> sink() const;
    // How long the mixer waits for late sound: the jitter buffer's latency and the decoder's share.
    static qint64 mixerLatencyNs(const GstMediaOptions &options);

private:
    GstPlayback(std::shared_ptr<GstMediaSession> session, const GstMediaOptions &options);
    // Puts a sink bin from `description` behind the probe; while the mix runs, between two buffers.
    void routeTo(const QString &description);
    // Takes `fresh` (a reference of its own) in place of the sink.
    void replaceSink(GstElement *fresh);

    std::shared_ptr<GstMediaSession> m_session;
    GstElement *m_bin = nullptr;
    GstElement *m_mixer = nullptr;
    GstElement *m_outputQueue = nullptr;
    // Written by replaceSink, which runs on the output queue's streaming thread while the mix plays.
    mutable std::mutex m_sinkMutex;
    GstElement *m_sink = nullptr;
    QStringList m_probeNames;
    QSet<QString> m_claimedProbes;
    // Whether the playback still stands, for a sink swap waiting on the streaming thread: the swap
    // holds the lock while it works, so the playback is not taken down under it.
    struct Life {
        std::mutex mutex;
        bool alive = true;
    };
    std::shared_ptr<Life> m_life = std::make_shared<Life>();
};

} // namespace vintorra::gstmedia
