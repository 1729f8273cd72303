/*
 * Lists, opens and switches the audio and video devices of a call by sending each request through
 * the WebRTC engine or helpers of the base class. The three list getters share one filter over the
 * engine's enumeration. Changing the microphone works on the local stream and audio producer held
 * in shared members: capture, add to the stream, swap in the producer, and only then stop the old
 * tracks. A flag keeps two such switches from overlapping. Output, camera and speaker changes log
 * a failure and pass it on to the caller, while the permission request swallows it.
 */
#include "data/infrastructure/media/mediasoup_device_management.h"

#include <QJsonDocument>
#include <QPointer>

namespace vintorra {

namespace {
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

// Keeps the engine's order and drops entries with an empty id, since such an entry could not be
// named when selecting a device. The comparison of kinds is exact and case-sensitive, and no match
// gives an empty list.
QCoro::Task<QList<MediaDeviceInfo>> MediasoupDeviceManagement::devicesOf(QString kind) {
    QList<MediaDeviceInfo> out;
    // Held in a local: GCC 12 loses a range-for's temporary that comes from a co_await.
    const QList<MediaDeviceInfo> all = co_await m_engine.enumerateDevices();
    for (const MediaDeviceInfo &device : all)
        if (device.kind == kind && !device.deviceId.isEmpty()) out.append(device);
    co_return out;
}

QCoro::Task<QList<MediaDeviceInfo>> MediasoupDeviceManagement::getAudioInputDevices() {
    const QString kind = QStringLiteral("audioinput");
    co_return co_await devicesOf(kind);
}

QCoro::Task<QList<MediaDeviceInfo>> MediasoupDeviceManagement::getAudioOutputDevices() {
    const QString kind = QStringLiteral("audiooutput");
    co_return co_await devicesOf(kind);
}

QCoro::Task<QList<MediaDeviceInfo>> MediasoupDeviceManagement::getVideoInputDevices() {
    const QString kind = QStringLiteral("videoinput");
    co_return co_await devicesOf(kind);
}

// Opens a microphone capture merely to trigger the prompt, then stops its tracks before disposing
// of the stream, so the device is not held open. The local stream is not involved.
QCoro::Task<> MediasoupDeviceManagement::ensureAudioPermission() {
    info(QStringLiteral("Requesting audio permission via getUserMedia..."));
    try {
        // Built before the co_await: GCC 12 miscompiles a braced literal inside one.
        const QJsonObject constraints{{QStringLiteral("audio"), true}, {QStringLiteral("video"), false}};
        const QString label = QStringLiteral("ensureAudioPermission.getUserMedia");
        const MediaStreamPtr stream = co_await requestUserMedia(constraints, label);
        // Held in a local: GCC 12 loses a range-for's temporary across a co_await in the loop.
        const QList<MediaTrackPtr> tracks = stream->tracks();
        for (const MediaTrackPtr &track : tracks) {
            // Capturing the pointer by value gives the callable its own reference to the track for
            // as long as the operation keeps the callable.
            auto stop = [track]() { return track->stop(); };
            co_await runMediaOperation<void>(QStringLiteral("ensureAudioPermission.trackStop"), stop);
        }
        auto release = [stream]() { return stream->dispose(); };
        co_await runMediaOperation<void>(QStringLiteral("ensureAudioPermission.streamDispose"), release);
        info(QStringLiteral("Audio permission granted"));
    } catch (...) {
        // A failed stop or dispose also lands here, so this message can appear although the
        // capture itself was granted.
        info(QStringLiteral("Audio permission request failed: ") + currentErrorText(std::current_exception()));
    }
}

// Does nothing without an audio producer or while another switch is running; both cases end
// normally, so the caller sees no error. A failure after that is logged, clears the flag and is
// thrown again.
QCoro::Task<> MediasoupDeviceManagement::setAudioInputDevice(QString deviceId, bool muted) {
    if (!m_audioProducer) co_return;
    if (m_isSwitchingAudioInput) {
        info(QStringLiteral("Audio input switch already in progress, skipping"));
        co_return;
    }
    // The object may be destroyed during any co_await below. After each of them self is tested
    // before a member is touched.
    QPointer<MediasoupDeviceManagement> self(this);
    m_isSwitchingAudioInput = true;
    // Taken before the new track joins the stream; a later snapshot would contain the new track as
    // well.
    const QList<MediaTrackPtr> oldTracks = m_localStream ? m_localStream->audioTracks() : QList<MediaTrackPtr>{};
    try {
        info(QStringLiteral("Requesting new audio track with deviceId: ") + deviceId);
        const QJsonObject constraints{{QStringLiteral("audio"), QJsonObject{{QStringLiteral("deviceId"), deviceId},
                                                                            {QStringLiteral("echoCancellation"), true},
                                                                            {QStringLiteral("noiseSuppression"), true},
                                                                            {QStringLiteral("autoGainControl"), true}}},
                                      {QStringLiteral("video"), false}};
        const QString label = QStringLiteral("setAudioInputDevice.getUserMedia");
        const MediaStreamPtr fresh = co_await requestUserMedia(constraints, label);
        if (!self) co_return;
        const MediaTrackPtr track = firstTrack(fresh, QStringLiteral("audio"));
        if (!track) throw MediaEngineError(QStringLiteral("No audio track in the new capture"));
        // Set before the track reaches the producer, so a muted user's new microphone does not
        // send sound even briefly.
        track->setEnabled(!muted);
        info(QStringLiteral("New audio track acquired: id=%1, enabled=%2").arg(track->id(), flag(track->enabled())));
        if (!m_localStream) m_localStream = fresh;
        else co_await m_localStream->addTrack(track);
        if (!self) co_return;
        info(QStringLiteral("Replacing track in mediasoup producer..."));
        // Read again because the producer seen at the start may have been closed during the waits.
        // The local copy keeps it alive through the replacement.
        const SfuProducerPtr producer = m_audioProducer;
        if (!producer) throw MediaEngineError(QStringLiteral("Audio producer closed during the switch"));
        auto replace = [producer, track]() { return producer->replaceTrack(track); };
        co_await runMediaOperation<void>(QStringLiteral("setAudioInputDevice.replaceTrack"), replace);
        if (!self) co_return;
        // Runs after the replacement succeeded, so sending never depends on a track already
        // stopped. Errors here are logged one by one, because the switch itself is already done.
        for (const MediaTrackPtr &old : oldTracks) {
            // If the capture returned a track that was already in use, stopping it would silence
            // the producer.
            if (old->id() == track->id()) continue;
            try {
                auto stop = [old]() { return old->stop(); };
                co_await runMediaOperation<void>(QStringLiteral("setAudioInputDevice.oldTrackStopAfterReplace"), stop);
            } catch (...) {
                error(QStringLiteral("Error stopping replaced local track: ") + currentErrorText(std::current_exception()));
            }
            if (!self) co_return;
            try {
                if (m_localStream) co_await m_localStream->removeTrack(old);
            } catch (...) {
                error(QStringLiteral("Failed to remove replaced track %1 from stream: %2")
                          .arg(old->id(), currentErrorText(std::current_exception())));
            }
            if (!self) co_return;
        }
        // Matches what toggleAudio(false) leaves behind: the track disabled and the producer
        // paused.
        if (muted && m_audioProducer) {
            m_audioProducer->pause();
            info(QStringLiteral("Audio producer paused (mic stays muted after device switch)"));
        }
        info(QStringLiteral("Audio input device successfully switched to ") + deviceId);
        m_isSwitchingAudioInput = false;
    } catch (...) {
        // Held first so that it can be thrown again even when the object is gone and neither the
        // log nor the flag may be touched.
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            error(QStringLiteral("Failed to switch audio input device: ") + currentErrorText(failure));
            m_isSwitchingAudioInput = false;
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> MediasoupDeviceManagement::setAudioOutputDevice(QString deviceId) {
    info(QStringLiteral("Setting audio output device: ") + deviceId);
    try {
        co_await m_engine.selectAudioOutput(deviceId);
    } catch (...) {
        error(QStringLiteral("Failed to set audio output device: ") + currentErrorText(std::current_exception()));
        throw;
    }
    info(QStringLiteral("Audio output device set to: ") + deviceId);
}

// The engine changes the camera behind the existing track, so producer and stream stay as they
// are. A missing producer or track is logged and ends normally; only an engine failure reaches the
// caller.
QCoro::Task<> MediasoupDeviceManagement::switchCamera() {
    if (!m_videoProducer) {
        error(QStringLiteral("Cannot switch camera: no video producer"));
        co_return;
    }
    const MediaTrackPtr track = firstTrack(m_localStream, QStringLiteral("video"));
    if (!track) {
        error(QStringLiteral("Cannot switch camera: no video track"));
        co_return;
    }
    info(QStringLiteral("Switching camera..."));
    try {
        co_await m_engine.switchCamera(track);
    } catch (...) {
        error(QStringLiteral("Failed to switch camera: ") + currentErrorText(std::current_exception()));
        throw;
    }
    info(QStringLiteral("Camera switched successfully"));
    const MediaTrackSettings s = track->settings();
    debugPrint(QStringLiteral("[VIDEO_DIAG] AFTER_SWITCH_CAMERA | width=%1 | height=%2 | rotation=%3 | facingMode=%4")
                   .arg(s.width ? QString::number(*s.width) : QStringLiteral("null"),
                        s.height ? QString::number(*s.height) : QStringLiteral("null"),
                        s.rotation ? QString::number(*s.rotation) : QStringLiteral("null"), s.facingMode));
}

QCoro::Task<> MediasoupDeviceManagement::toggleSpeaker(bool on) {
    info(QStringLiteral("Toggling speakerphone: on=") + flag(on));
    try {
        co_await m_engine.setSpeakerphoneOn(on);
    } catch (...) {
        error(QStringLiteral("Failed to toggle speaker: ") + currentErrorText(std::current_exception()));
        throw;
    }
    info(QStringLiteral("Speakerphone set to: ") + flag(on));
}

} // namespace vintorra
