#pragma once

#include "data/infrastructure/media/gst/gst_media_session.h"

#include <QObject>
#include <QString>

#include <memory>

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
    // The webrtcechoprobe a microphone's webrtcdsp reads the far end from; empty when the plugin
    // is missing.
    const QString &echoProbeName() const { return m_probeName; }
    // The probe serves one canceller at a time (webrtcdsp takes it for itself and fails to start
    // when another has it): a capture claims it first, and gives it back once its webrtcdsp stopped.
    bool claimEchoProbe();
    void releaseEchoProbe() { m_probeClaimed = false; }
    // The sink bin the mix plays into now.
    GstElement *sink() const { return m_sink; }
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
    GstElement *m_sink = nullptr;
    QString m_probeName;
    bool m_probeClaimed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vintorra::gstmedia
