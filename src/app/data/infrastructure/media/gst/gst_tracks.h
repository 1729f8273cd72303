#pragma once

#include "data/infrastructure/media/gst/gst_media_session.h"
#include "data/infrastructure/media/gst/gst_playback.h"
#include "domain/services/media/media_stream.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <memory>

#include <gst/gst.h>

namespace vintorra::gstmedia {

// The frame slots of the views a video tap hands its pictures to: changed on the UI thread, read on
// the streaming thread.
class FrameFanout {
public:
    void add(const std::shared_ptr<VideoFrameSlot> &slot);
    void remove(const std::shared_ptr<VideoFrameSlot> &slot);
    bool isEmpty() const;
    void publish(const VideoFrame &frame) const;

private:
    mutable QMutex m_mutex;
    QList<std::weak_ptr<VideoFrameSlot>> m_slots;
};

// What our tracks have in common: their media can be tapped. Taps get decoded frames' sizes and,
// for sound, the samples (mono 16-bit, 48 kHz), always on the UI thread.
class GstTrackBase : public MediaStreamTrack {
    Q_OBJECT
public:
    GstTrackBase(QString id, QString kind) : m_id(std::move(id)), m_kind(std::move(kind)) {}
    QString id() const override { return m_id; }
    QString kind() const override { return m_kind; }
    bool muted() const override { return false; }
    bool isStopped() const override { return m_stopped; }
    MediaTrackSettings settings() const override { return m_settings; }
    int framesSeen() const { return m_frames; }
    // False once the track stopped; what GStreamer's threads post for the track checks it first.
    std::weak_ptr<bool> aliveFlag() const { return m_alive; }
    // Where a remote picture goes as it is decoded (a local capture's views tap it themselves).
    const std::shared_ptr<FrameFanout> &pictures() const { return m_pictures; }

Q_SIGNALS:
    void frameArrived(int width, int height);
    void samplesArrived(const QByteArray &pcm);

protected:
    void noteFrame(int width, int height);
    QString m_id;
    QString m_kind;
    bool m_stopped = false;
    MediaTrackSettings m_settings;
    int m_frames = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<FrameFanout> m_pictures = std::make_shared<FrameFanout>();
};

// The voice processing a microphone capture asks for (the constraints' "echoCancellation",
// "noiseSuppression" and "autoGainControl").
struct GstAudioProcessing {
    bool echoCancellation = false;
    bool noiseSuppression = false;
    bool autoGainControl = false;
    bool any() const { return echoCancellation || noiseSuppression || autoGainControl; }
};

// A capture: a device (or a test source) converted to what the encoders take, measured by a
// "level" element (sound), switched by `enabled`, and fanned out by a tee to the producer and the
// preview that use it.
class GstLocalTrack final : public GstTrackBase {
    Q_OBJECT
public:
    // `videoSource` (a source element's description) replaces the camera: a screen capture.
    static std::shared_ptr<GstLocalTrack> create(const GstMediaOptions &options, const QString &kind, int width, int height,
                                                 const QString &deviceId, GstAudioProcessing processing = {},
                                                 const QString &videoSource = {});
    ~GstLocalTrack() override;

    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;
    QCoro::Task<> stop() override;

    // Links a branch (a bin with a sink ghost pad) to the tee, adding it to the pipeline when it is
    // not there yet; the answer unlinks it again, and takes it out too when `ownBranch`.
    std::function<void()> attachBranch(GstElement *branch, bool ownBranch = true);
    // The local sound level, 0..1.
    double level() const;
    const std::shared_ptr<GstMediaSession> &session() const { return m_session; }
    // Video: puts another camera (or test picture) in front of the tee; what the tee feeds (the
    // producer's encoder, previews) goes on with the new pictures.
    void replaceSource(const GstMediaOptions &options, const QString &deviceId);
    // The playback whose echo this microphone's canceller removes (null without echo cancellation).
    const std::shared_ptr<GstPlayback> &echoReference() const { return m_echoReference; }
    const QString &echoProbe() const { return m_echoProbe; }

private:
    GstLocalTrack(QString id, QString kind) : GstTrackBase(std::move(id), std::move(kind)) {}
    void stopNow();

    std::shared_ptr<GstMediaSession> m_session;
    std::shared_ptr<GstPlayback> m_echoReference;
    // The probe of m_echoReference this capture's canceller reads.
    QString m_echoProbe;
    GstElement *m_source = nullptr;  // bin ending in the tee's input
    GstElement *m_tee = nullptr;
    QString m_levelName;
    QString m_switchName;
    bool m_enabled = true;
};

// The media of a consumer: depayload, decode, measure (sound), and play (sound) or hand frames to
// the views (video). Its decoding branch is linked when webrtcbin opens the consumer's pad.
class GstRemoteTrack final : public GstTrackBase {
    Q_OBJECT
public:
    GstRemoteTrack(std::shared_ptr<GstMediaSession> session, const GstMediaOptions &options, QString id, QString kind);
    ~GstRemoteTrack() override;

    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;
    QCoro::Task<> stop() override;

    // Called on the UI thread with the webrtcbin pad that carries this consumer's RTP.
    void linkFrom(GstPad *pad);
    bool isLinked() const { return m_linked; }
    double level() const;
    // Takes the decoding branch out of the pipeline (its transport's webrtcbin is gone by then).
    void detachFromPipeline();
    // UI-thread monotonic milliseconds of the first decoded buffer, or -1.
    qint64 firstBufferMs() const { return m_firstBufferMs; }
    // The sink the sound plays into, with the call's other remote sound (null for video); a
    // reference of the caller's own.
    std::unique_ptr<GstElement, GstObjectUnref> outputSink() const;
    const std::shared_ptr<GstPlayback> &playback() const { return m_playback; }

private:
    void stopNow();

    std::shared_ptr<GstMediaSession> m_session;
    GstElement *m_branch = nullptr;
    QString m_levelName;
    QString m_switchName;
    bool m_enabled = true;
    bool m_linked = false;
    qint64 m_firstBufferMs = -1;
    // Sound only: the mix it plays in, and its pad there once the branch is linked.
    std::shared_ptr<GstPlayback> m_playback;
    GstPad *m_mixerPad = nullptr;
};

class GstMediaStreamImpl final : public MediaStream {
    Q_OBJECT
public:
    explicit GstMediaStreamImpl(QString id) : m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    QList<MediaTrackPtr> tracks() const override { return m_tracks; }
    QCoro::Task<> addTrack(MediaTrackPtr track) override;
    QCoro::Task<> removeTrack(MediaTrackPtr track) override;
    QCoro::Task<> dispose() override;
    void append(MediaTrackPtr track) { m_tracks.append(std::move(track)); }

private:
    QString m_id;
    QList<MediaTrackPtr> m_tracks;
    bool m_disposed = false;
};

// Shows a stream's first video track: reports the first frame and every size change.
class GstVideoRenderer final : public VideoRenderer {
    Q_OBJECT
public:
    QCoro::Task<> initialize() override { co_return; }
    void setSource(MediaStreamPtr stream) override;
    MediaStreamPtr source() const override { return m_source; }
    QCoro::Task<> dispose() override;
    int framesRendered() const { return m_frames; }

private:
    void detach();
    MediaStreamPtr m_source;
    QMetaObject::Connection m_connection;
    std::function<void()> m_release;
    std::shared_ptr<bool> m_tapAlive;
    int m_frames = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace vintorra::gstmedia
