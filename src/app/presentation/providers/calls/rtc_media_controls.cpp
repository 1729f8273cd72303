/*
 * Carries out the in-call media actions: muting and unmuting, camera on and off, device choice and
 * screen sharing. The methods are coroutines on top of the provider p: they ask the media service
 * to act, tell the call service about the affected producer, then copy p.m_state, change a few
 * fields, store the copy and notify. Since the provider may be destroyed during an await, a
 * QPointer to it is tested after resuming, before p or a member is touched again. Boolean members
 * keep the longer operations from overlapping themselves, and failures end up as user-readable
 * text in the state's error field.
 */
#include "presentation/providers/calls/rtc_media_controls.h"

#include "core/events/event_bus.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/completer.h"
#include "domain/events/call_events.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/resume_rtc_producer_use_case.h"
#include "domain/use_cases/rtc/toggle_rtc_producer_use_case.h"
#include "domain/repositories/rtc_repository.h"
#include "presentation/providers/calls/rtc_call_setup.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace vintorra {

namespace {

// The clock ticks in milliseconds, so the Us figures in the traces move in steps of 1000: a 5 ms
// wait is logged as 5000.
qint64 microsSinceEpoch() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

} // namespace

// Keeps a selection that is still in the list and otherwise falls back to the first device. With
// devices a and b, a selected b stays b, while a selected c gives a with vanished set. No
// selection gives a with vanished unset, and a selected c with an empty list gives nullopt with
// vanished set.
std::optional<QString> repairDeviceSelection(const std::optional<QString> &selected, const QList<MediaDeviceInfo> &devices,
                                             bool *vanished) {
    std::optional<QString> repaired = selected;
    // Cleared on each call, so updateAllDevices can pass one flag for three lists without carrying
    // over an earlier result.
    if (vanished) *vanished = false;
    if (repaired) {
        const bool present = std::any_of(devices.begin(), devices.end(),
                                         [&repaired](const MediaDeviceInfo &d) { return d.deviceId == *repaired; });
        if (!present) {
            repaired.reset();
            if (vanished) *vanished = true;
        }
    }
    // Serves both a selection dropped just above and one that was never made, which is why
    // vanished, not the returned id, tells the two apart.
    if (!repaired && !devices.isEmpty()) repaired = devices.first().deviceId;
    return repaired;
}

RtcMediaControlsHelper::RtcMediaControlsHelper(RtcProvider &provider) : p(provider) {}

// Sorts the error by fragments of its text, with the access refusal tested first. The exception
// names are matched in their exact case, the phrases in the lowered copy, so "Device Busy" still
// gives the "used by another application" text. Anything unmatched is shown after a general
// prefix.
QString RtcMediaControlsHelper::mapAudioToggleError(const QString &error) {
    const QString lower = error.toLower();
    const auto has = [&lower](const char *key) { return lower.contains(QLatin1StringView(key)); };
    if (error.contains(QLatin1StringView("NotAllowedError")) || has("permission denied"))
        return QStringLiteral("Доступ к микрофону запрещён. Включите доступ в настройках Windows > Конфиденциальность > Микрофон.");
    if (error.contains(QLatin1StringView("NotReadableError")) || error.contains(QLatin1StringView("AbortError")) ||
        has("device busy") || has("could not start audio source") || has("timed out") || has("timeout"))
        return QStringLiteral("Не удалось переключить микрофон. Проверьте, не занят ли он другим приложением, и попробуйте ещё раз.");
    return QStringLiteral("Не удалось переключить микрофон: ") + error;
}

// Returns the service's own explanation when a media lock caused the failure, so the user sees the
// reason instead of a guess from the error text. The pointer must hold an exception, because
// rethrowing a null one is undefined; the callers ask only after a failure was caught.
std::optional<QString> RtcMediaControlsHelper::mediaLockReason(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // A lock without a message counts as no reason, which lets the callers use their general
        // text.
        if (api.code() == QLatin1StringView("MEDIA_LOCKED") && !api.message().isEmpty()) return api.message();
    } catch (...) {
    }
    return std::nullopt;
}

// Judges by the first audio track alone: a missing stream, a stream without audio tracks and a
// muted first track all count as dead. toggleMic then replaces the input device before unmuting.
bool RtcMediaControlsHelper::isAudioTrackDead() const {
    const MediaStreamPtr stream = p.media().localStream();
    if (!stream) return true;
    const QList<MediaTrackPtr> audio = stream->audioTracks();
    if (audio.isEmpty()) return true;
    return audio.first()->muted();
}

// Flips the microphone in the state first and does the work afterwards, undoing the flip if the
// work fails. Unmuting has three routes: make a new producer if it is gone, replace a dead track,
// or just enable the existing one. Calls arriving while one is running are dropped, not queued.
QCoro::Task<> RtcMediaControlsHelper::toggleMic() {
    if (m_isTogglingMic) co_return;
    m_isTogglingMic = true;
    QPointer<RtcProvider> self(&p);
    const bool wasMuted = p.m_state.isMicMuted;
    const bool newMuted = !wasMuted;
    const qint64 start = microsSinceEpoch();
    qDebug().noquote() << QStringLiteral("[MUTE_TRACE] toggleMic.enter wasMuted=%1 → newMuted=%2 ts=%3")
                              .arg(wasMuted ? "true" : "false", newMuted ? "true" : "false")
                              .arg(start);
    // Shown before any await so the button reacts at once; wasMuted is kept for the rollback. The
    // previous error is cleared here so that an old message does not outlive a new attempt.
    RtcCallState optimistic = p.m_state;
    optimistic.isMicMuted = newMuted;
    optimistic.error.reset();
    p.setState(optimistic);
    p.notifyStateChanged();

    bool success = false;
    std::exception_ptr failure;
    try {
        bool usable = true;
        if (wasMuted && !p.media().audioProducerId() && p.m_state.roomId) {
            // The service closed the producer (a moderator): it was closed here too, so a new one
            // is made; a refusal (a media lock) rolls the microphone back with the reason.
            qDebug() << "🎤 No audio producer (closed by the service), producing anew before unmute";
            // The call returns no id, so the producer id is read from the media service
            // afterwards. If there is one, it must also be resumed on the service, and a refusal
            // is raised to reach the same rollback as a local failure.
            co_await p.media().produceAudio();
            if (!self) co_return;
            if (const auto id = p.media().audioProducerId()) {
                const Result<void> resumed = co_await p.m_deps.resumeProducer.execute(*id);
                if (!self) co_return;
                if (resumed.isFailure()) resumed.error().raise();
            }
        } else if (wasMuted) {
            if (isAudioTrackDead()) {
                qDebug() << "Audio track is dead, replacing before unmute";
                std::optional<QString> device = p.m_state.selectedAudioInputId;
                if (!device) {
                    // Without a chosen device the first one found is taken and stored as the
                    // selection, so the state names the microphone that is used from here on.
                    const QList<MediaDeviceInfo> found = co_await p.media().getAudioInputDevices();
                    if (!self) co_return;
                    if (!found.isEmpty()) {
                        device = found.first().deviceId;
                        qDebug().noquote() << "Fallback audio device:" << *device;
                        RtcCallState withDevice = p.m_state;
                        withDevice.selectedAudioInputId = device;
                        p.setState(withDevice);
                    }
                }
                const std::optional<QString> producer = p.media().audioProducerId();
                // Replacing the track needs both a device and a producer. This case throws
                // nothing: it stores its own error and clears usable, which leaves success false
                // and so leads to the rollback below.
                if (!device || !producer) {
                    qDebug().noquote() << "Cannot unmute: no audio input devices available (producerId="
                                       << producer.value_or(QStringLiteral("null")) << ")";
                    RtcCallState noDevice = p.m_state;
                    noDevice.error = QStringLiteral("Нет доступных аудио-устройств");
                    p.setState(noDevice);
                    usable = false;
                } else {
                    // The second argument is the keep-muted flag seen in setAudioInputDevice; it
                    // is false because the user is unmuting.
                    co_await p.media().setAudioInputDevice(*device, false);
                    if (!self) co_return;
                }
            }
            if (usable) co_await p.media().toggleAudio(true);
        } else {
            co_await p.media().toggleAudio(false);
        }
        if (!self) co_return;
        if (usable) {
            // Read again at this point, since the unmute route above may have created a new
            // producer with another id.
            const std::optional<QString> producer = p.media().audioProducerId();
            const qint64 beforeCommand = microsSinceEpoch();
            qDebug().noquote() << QStringLiteral("[MUTE_TRACE] toggleMic.before_ws producerId=%1 muted=%2 dtSinceEnterUs=%3")
                                      .arg(producer.value_or(QStringLiteral("null")), newMuted ? "true" : "false")
                                      .arg(beforeCommand - start);
            // The use case takes the muted value, the opposite sense of toggleAudio: unmuting
            // calls toggleAudio(true) and then execute(id, false).
            if (producer && p.m_deps.toggleProducer) {
                // The local state stands whatever the service answers.
                co_await p.m_deps.toggleProducer->execute(*producer, newMuted);
                if (!self) co_return;
            }
            const qint64 after = microsSinceEpoch();
            qDebug().noquote() << QStringLiteral("[MUTE_TRACE] toggleMic.after_ws dtWsUs=%1 dtTotalUs=%2")
                                      .arg(after - beforeCommand)
                                      .arg(after - start);
            success = true;
            p.notifyStateChanged();
        }
    } catch (...) {
        // Only stored here because C++ forbids co_await inside a catch handler, and the rollback
        // has to await.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        const QString error = RtcCallSetup::errorText(failure);
        qDebug().noquote() << "❌ Error in toggleMic:" << error;
        RtcCallState failed = p.m_state;
        const std::optional<QString> lock = mediaLockReason(failure);
        // A lock reason from the service wins over the text mapping. No notification follows yet;
        // the rollback below sends one that covers both the error and the restored flag.
        failed.error = lock ? QStringLiteral("Не удалось переключить микрофон: ") + *lock : mapAudioToggleError(error);
        p.setState(failed);
    }
    if (!success) {
        qDebug().noquote() << "[MUTE_TRACE] toggleMic.rollback reverting to wasMuted=" << wasMuted;
        try {
            // Puts the track back to where it started: after a failed unmute wasMuted is true, so
            // this calls toggleAudio(false). A second failure is swallowed so that the first one
            // stays the reported error and the state is still restored.
            co_await p.media().toggleAudio(!wasMuted);
        } catch (...) {
        }
        if (!self) co_return;
        // Copied from the current state, not from the one saved at the start, so the error stored
        // above survives the rollback.
        RtcCallState rolledBack = p.m_state;
        rolledBack.isMicMuted = wasMuted;
        p.setState(rolledBack);
        p.notifyStateChanged();
    }
    // The muted value logged here is the requested one: a failed unmute logs success=false
    // muted=false although the state went back to muted.
    qDebug().noquote() << QStringLiteral("[MUTE_TRACE] toggleMic.exit success=%1 muted=%2 dtTotalUs=%3")
                              .arg(success ? "true" : "false", newMuted ? "true" : "false")
                              .arg(microsSinceEpoch() - start);
    m_isTogglingMic = false;
}

// Turning the camera on without a video producer starts capture, publishes it and resumes it on
// the service; with a producer it is merely switched. Turning it off without a producer changes
// just the state. The starting flag covers the creation path alone, and while it is up further
// calls return at once.
QCoro::Task<> RtcMediaControlsHelper::toggleCamera() {
    if (m_isStartingCamera) co_return;
    QPointer<RtcProvider> self(&p);
    const bool wasPaused = p.m_state.isCameraPaused;
    const bool newPaused = !wasPaused;
    const bool enabling = wasPaused;
    const bool hasProducer = p.media().videoProducerId().has_value();
    qDebug().noquote() << "📹 toggleCamera: current=" << wasPaused << ", newPaused=" << newPaused
                       << ", isEnabling=" << enabling << ", hasProducer=" << hasProducer;
    if (enabling && !hasProducer) {
        qDebug() << "📹 Camera being enabled but no video producer exists. Creating one...";
        m_isStartingCamera = true;
        // Sent with the starting flag already raised but the camera still paused in the state.
        p.notifyStateChanged();
        std::exception_ptr failure;
        try {
            co_await p.media().startLocalVideo();
            if (!self) co_return;
            // Marked as on as soon as local capture runs, before the producer exists; a failure in
            // the later steps takes this back.
            RtcCallState on = p.m_state;
            on.isCameraPaused = false;
            p.setState(on);
            p.notifyStateChanged();
            // Has to come after startLocalVideo, because the wait is tied to the local stream's
            // id, and before produceVideo, which needs the angle.
            const int rotation = co_await waitForRotationDetection();
            if (!self) co_return;
            co_await p.media().produceVideo(rotation);
            if (!self) co_return;
            if (const auto id = p.media().videoProducerId()) {
                qDebug().noquote() << "🔓 Resuming video producer" << *id << "on server...";
                const Result<void> resumed = co_await p.m_deps.resumeProducer.execute(*id);
                if (!self) co_return;
                // A refusal (a media lock) must not leave a camera shown on that nobody receives.
                if (resumed.isFailure()) resumed.error().raise();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        // Lowered before the failure is handled, so a failed start does not block the next
        // attempt.
        m_isStartingCamera = false;
        if (failure) {
            const QString error = RtcCallSetup::errorText(failure);
            qDebug().noquote() << "❌ Failed to start video:" << error;
            try {
                // Switches the local video off after a start that may have got as far as
                // capturing. Its own error is dropped, as the original failure is the one to
                // report.
                co_await p.media().toggleVideo(false);
            } catch (...) {
            }
            if (!self) co_return;
            RtcCallState failed = p.m_state;
            // wasPaused is true on this path, so this undoes the early "on" set after capture
            // started.
            failed.isCameraPaused = wasPaused;
            const std::optional<QString> lock = mediaLockReason(failure);
            failed.error = lock ? QStringLiteral("Не удалось включить камеру: ") + *lock : QStringLiteral("Не удалось включить камеру");
            p.setState(failed);
            p.notifyStateChanged();
            // Leaves before the common ending, which would store newPaused and show the camera as
            // on again.
            co_return;
        }
    } else if (hasProducer) {
        qDebug().noquote() << "📹 Toggling existing video producer: enabled=" << enabling;
        // A throw from here or from the use case goes to the caller, and the state keeps its old
        // value because it is written only afterwards.
        co_await p.media().toggleVideo(enabling);
        if (!self) co_return;
        if (const auto id = p.media().videoProducerId(); id && p.m_deps.toggleProducer) {
            // The use case takes the paused value, the opposite of toggleVideo: switching off
            // calls toggleVideo(false) and then execute(id, true).
            co_await p.m_deps.toggleProducer->execute(*id, !enabling);
            if (!self) co_return;
        }
    }
    RtcCallState done = p.m_state;
    done.isCameraPaused = newPaused;
    p.setState(done);
    p.notifyStateChanged();
    qDebug().noquote() << "📹 toggleCamera complete: isCameraPaused=" << newPaused;
}

// The back-camera flag is flipped only after the media service has finished, so a throw leaves the
// state as it was.
QCoro::Task<> RtcMediaControlsHelper::switchCamera() {
    QPointer<RtcProvider> self(&p);
    co_await p.media().switchCamera();
    if (!self) co_return;
    RtcCallState switched = p.m_state;
    switched.isBackCamera = !switched.isBackCamera;
    p.setState(switched);
    p.notifyStateChanged();
}

// Replaces the microphone without changing whether the user is heard: the current muted state is
// passed along with the device. The id is taken by value because the coroutine uses it again after
// suspending, when a caller's string could be gone.
QCoro::Task<> RtcMediaControlsHelper::setAudioInputDevice(QString deviceId) {
    QPointer<RtcProvider> self(&p);
    const bool keepMuted = p.m_state.isMicMuted;
    qDebug().noquote() << "🎤 Switching audio input to:" << deviceId << "(keepMuted=" << keepMuted << ")";
    co_await p.media().setAudioInputDevice(deviceId, keepMuted);
    if (!self) co_return;
    // Stored after the switch succeeded, from a fresh copy of the state, so changes made to other
    // fields during the await are kept.
    RtcCallState chosen = p.m_state;
    chosen.selectedAudioInputId = deviceId;
    p.setState(chosen);
    p.notifyStateChanged();
}

// Works like the input switch without a muted flag: the selection is recorded only once the media
// service has finished, and a throw reaches the caller.
QCoro::Task<> RtcMediaControlsHelper::setAudioOutputDevice(QString deviceId) {
    QPointer<RtcProvider> self(&p);
    qDebug().noquote() << "🔊 Switching audio output to:" << deviceId;
    co_await p.media().setAudioOutputDevice(deviceId);
    if (!self) co_return;
    RtcCallState chosen = p.m_state;
    chosen.selectedAudioOutputId = deviceId;
    p.setState(chosen);
    p.notifyStateChanged();
}

QCoro::Task<> RtcMediaControlsHelper::toggleSpeaker() {
    QPointer<RtcProvider> self(&p);
    // Computed once before the await, so the value sent to the media service and the value stored
    // are the same even if the state changes in between.
    const bool on = !p.m_state.isSpeakerOn;
    qDebug().noquote() << "🔊 Toggling speaker:" << on;
    co_await p.media().toggleSpeaker(on);
    if (!self) co_return;
    RtcCallState toggled = p.m_state;
    toggled.isSpeakerOn = on;
    p.setState(toggled);
    p.notifyStateChanged();
}

// Reads the three device lists again, repairs selections that point at missing devices and, during
// a call, moves the audio to the repaired choice. An overlapping request is dropped. A failure
// while listing leaves the selections untouched and is rethrown to the caller.
QCoro::Task<> RtcMediaControlsHelper::updateAllDevices() {
    if (m_isUpdatingDevices) {
        qDebug() << "Device update already in progress, skipping";
        co_return;
    }
    m_isUpdatingDevices = true;
    QPointer<RtcProvider> self(&p);
    std::exception_ptr failure;
    try {
        // Remembered before the first await, so the comparison further down can tell whether the
        // selection differs from the one in force when the update began.
        const std::optional<QString> previousInput = p.m_state.selectedAudioInputId;
        const std::optional<QString> previousOutput = p.m_state.selectedAudioOutputId;
        QList<MediaDeviceInfo> inputs = co_await p.media().getAudioInputDevices();
        if (!self) co_return;
        // An empty input list may mean that access was not granted yet, so permission is requested
        // and the list is read once more. A second empty result is accepted.
        if (inputs.isEmpty()) {
            co_await p.media().ensureAudioPermission();
            if (!self) co_return;
            inputs = co_await p.media().getAudioInputDevices();
            if (!self) co_return;
        }
        m_audioInputs = inputs;
        const QList<MediaDeviceInfo> outputs = co_await p.media().getAudioOutputDevices();
        if (!self) co_return;
        m_audioOutputs = outputs;
        const QList<MediaDeviceInfo> cameras = co_await p.media().getVideoInputDevices();
        if (!self) co_return;
        m_videoInputs = cameras;

        // The repairs are made on a working copy, since switching devices below awaits again and
        // the state may move on meanwhile.
        RtcCallState working = p.m_state;
        bool vanished = false;
        working.selectedAudioInputId = repairDeviceSelection(working.selectedAudioInputId, m_audioInputs, &vanished);
        if (vanished) qDebug() << "Selected audio input device no longer available, resetting";
        working.selectedAudioOutputId = repairDeviceSelection(working.selectedAudioOutputId, m_audioOutputs, &vanished);
        if (vanished) qDebug() << "Selected audio output device no longer available, resetting";
        working.selectedVideoInputId = repairDeviceSelection(working.selectedVideoInputId, m_videoInputs, &vanished);
        if (vanished) qDebug() << "Selected video input device no longer available, resetting";

        // Outside a connecting or active call the repaired selection is just stored. During one, a
        // selection going from none to the first device also counts as a change and triggers the
        // switch.
        if (working.status == RtcCallStatus::active || working.status == RtcCallStatus::connecting) {
            if (working.selectedAudioOutputId && working.selectedAudioOutputId != previousOutput) {
                // Caught separately so that a failed output switch is logged and the input switch
                // and the state update still take place.
                try {
                    co_await p.media().setAudioOutputDevice(*working.selectedAudioOutputId);
                    qDebug().noquote() << "Auto-switched audio output to:" << *working.selectedAudioOutputId;
                } catch (...) {
                    qDebug().noquote() << "Failed to auto-switch audio output:" << RtcCallSetup::errorText(std::current_exception());
                }
                if (!self) co_return;
            }
            // Requires an audio producer as well, because there is no published microphone to move
            // without one. The muted flag is passed on so that plugging in a device does not
            // unmute the user.
            if (working.selectedAudioInputId && working.selectedAudioInputId != previousInput &&
                p.media().audioProducerId()) {
                try {
                    co_await p.media().setAudioInputDevice(*working.selectedAudioInputId, working.isMicMuted);
                    qDebug().noquote() << "Auto-switched audio input to:" << *working.selectedAudioInputId
                                       << "(muted:" << working.isMicMuted << ", device changed)";
                } catch (...) {
                    qDebug().noquote() << "Failed to auto-switch audio input:" << RtcCallSetup::errorText(std::current_exception());
                }
                if (!self) co_return;
            }
        }
        // Takes the latest state and copies in just the three selections; storing the working copy
        // would overwrite whatever else changed during the device switches.
        RtcCallState current = p.m_state;
        current.selectedAudioInputId = working.selectedAudioInputId;
        current.selectedAudioOutputId = working.selectedAudioOutputId;
        current.selectedVideoInputId = working.selectedVideoInputId;
        p.setState(current);
        p.notifyStateChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    m_isUpdatingDevices = false;
    // Rethrown after the flag is lowered, otherwise one failed listing would block later updates.
    if (failure) std::rethrow_exception(failure);
}

// Waits for whichever comes first, a rotation event for the local stream or the timeout. Returns 0
// without a stream or when the provider is gone, the detected angle after an event, and the last
// detected angle after a timeout.
QCoro::Task<int> RtcMediaControlsHelper::waitForRotationDetection() {
    const MediaStreamPtr stream = p.media().localStream();
    if (!stream) co_return 0;
    const QString streamId = stream->id();
    QPointer<RtcProvider> self(&p);
    Completer<int> answer;
    Subscription subscription = p.m_deps.bus.on<VideoRotationDetectedEvent>(
        &p, [answer, streamId, self](const VideoRotationDetectedEvent &event) mutable {
            // Events for other streams are ignored, so a remote video's rotation cannot end the
            // wait.
            if (event.streamId != streamId || !self) return;
            // Answered on a later turn: the waiter drops this subscription, which must not happen
            // while the bus is still inside this listener.
            const int rotation = int(event.rotation);
            QMetaObject::invokeMethod(
                self.data(), [answer, rotation]() mutable { answer.complete(rotation); }, Qt::QueuedConnection);
        });
    bool timedOut = false;
    // The callback writes to timedOut, a local of this coroutine, by reference, so the timer must
    // be gone before the coroutine ends; it is reset right after the wait. The flag marks a
    // timeout, and the -1 serves only to wake the waiter.
    DeferredTimer timer = p.m_deps.clock.startTimer(std::chrono::milliseconds(kRotationWaitMs), false, &p,
                                                     [answer, &timedOut]() mutable {
                                                         timedOut = true;
                                                         answer.complete(-1);
                                                     });
    const int rotation = co_await answer.wait();
    timer.reset();
    subscription.cancel();
    if (!self) co_return 0;
    if (timedOut) {
        qDebug().noquote() << QStringLiteral("⏱️ Rotation detection timeout, using fallback: %1° (lastDetected=%1)")
                                  .arg(m_lastDetectedRotation);
        // If 90 was detected for an earlier start and no event arrives this time, 90 is used
        // again.
        co_return m_lastDetectedRotation;
    }
    qDebug().noquote() << QStringLiteral("🔄 Rotation detected from renderer: %1°").arg(rotation);
    m_lastDetectedRotation = rotation;
    co_return rotation;
}

// Lowers the guards and forgets the device lists and the own screen share. The last detected
// rotation is kept, so it can still serve as the fallback for a later camera start.
void RtcMediaControlsHelper::reset() {
    m_isStartingCamera = false;
    m_isTogglingMic = false;
    m_isUpdatingDevices = false;
    m_audioInputs.clear();
    m_audioOutputs.clear();
    m_videoInputs.clear();
    resetScreenShareState();
}

// Clears the bookkeeping alone: nothing is stopped in the media service or closed on the call
// service here, which is the work of stopScreenShare.
void RtcMediaControlsHelper::resetScreenShareState() {
    m_ownScreenShareProducerId.reset();
    m_isStartingScreenShare = false;
    m_isStoppingScreenShare = false;
}

// Keeps the service's code when the error is an ApiException, because the code picks a more exact
// message than the text. Other exceptions are judged by their text. The pointer must hold an
// exception.
QString RtcMediaControlsHelper::screenShareErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return screenShareErrorText(api.toString(), api.code());
    } catch (...) {
        return screenShareErrorText(currentErrorText(std::current_exception()));
    }
}

QString RtcMediaControlsHelper::screenShareErrorText(const QString &text, const std::optional<QString> &code) {
    // Codes are checked before the text; an absent code compares unequal to each of them and falls
    // through to the text search.
    if (code == QLatin1StringView("SCREEN_SHARE_LIMIT")) return QStringLiteral("Достигнут лимит демонстраций экрана в этом канале");
    if (code == QLatin1StringView("PERMISSION_DENIED")) return QStringLiteral("У вас нет разрешения на демонстрацию экрана");
    if (code == QLatin1StringView("MEDIA_LOCKED")) return QStringLiteral("Демонстрация экрана заблокирована модератором");
    const QString lower = text.toLower();
    // The text is lowered first, so the needles have to be written in lower case:
    // "NotAllowedError" is found as "notallowederror".
    const auto mentions = [&lower](std::initializer_list<const char *> needles) {
        return std::any_of(needles.begin(), needles.end(), [&lower](const char *n) { return lower.contains(QLatin1StringView(n)); });
    };
    if (mentions({"permission denied by system", "notallowederror", "not allowed"}))
        return QStringLiteral("Доступ к записи экрана запрещён. Включите в Системных настройках > Конфиденциальность > Запись экрана");
    if (mentions({"notreadableerror", "could not start video source", "device in use"}))
        return QStringLiteral("Не удалось получить доступ к экрану. Возможно, источник используется другим приложением");
    return QStringLiteral("Не удалось начать демонстрацию экрана");
}

// Publishes the chosen source, then resumes it on the service, and marks the state as sharing only
// after both worked. Each failing step undoes what came before it. Calls made while a start is
// running or a share is already shown return at once.
QCoro::Task<> RtcMediaControlsHelper::startScreenShare(QString sourceId) {
    if (m_isStartingScreenShare || p.m_state.isScreenSharing) co_return;
    // An empty id stands for a closed picker, so it ends quietly without an error in the state.
    if (sourceId.isEmpty()) {
        qDebug().noquote() << "🖥️ Screen share cancelled by user (picker)";
        co_return;
    }
    m_isStartingScreenShare = true;
    QPointer<RtcProvider> self(&p);
    // The call may have ended while the picker was open, so the status is tested before anything
    // is captured.
    if (p.m_state.status != RtcCallStatus::active) {
        qDebug().noquote() << "🖥️ Call no longer active after picker, aborting";
        m_isStartingScreenShare = false;
        co_return;
    }
    std::exception_ptr failure;
    std::optional<QString> producerId;
    try {
        co_await p.media().produceScreenShare(sourceId);
        if (!self) co_return;
        producerId = p.media().screenShareProducerId();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        const QString error = currentErrorText(failure);
        // These two codes mean a share already exists or is being made, so the user gets no error
        // and nothing is cleaned up, which would stop that share.
        if (error.contains(QLatin1StringView("SCREEN_SHARE_ALREADY_ACTIVE")) || error.contains(QLatin1StringView("SCREEN_SHARE_IN_PROGRESS"))) {
            qDebug().noquote() << "🖥️ Screen share already active or in progress:" << error;
        } else if (const QString lower = error.toLower(); lower.contains(QLatin1StringView("cancel")) ||
                                                           lower.contains(QLatin1StringView("aborted")) ||
                                                           lower.contains(QLatin1StringView("user denied"))) {
            qDebug().noquote() << "🖥️ Screen share cancelled by user";
        } else {
            // Stops the share only if the media service still holds a producer for it. The stop's
            // own error is logged so the first failure remains the one shown.
            if (p.media().screenShareProducerId()) {
                qDebug().noquote() << "🖥️ Cleaning up screen share resources after error";
                try {
                    co_await p.media().stopScreenShare();
                } catch (...) {
                    qDebug().noquote() << "⚠️ Error during screen share cleanup:" << currentErrorText(std::current_exception());
                }
                if (!self) co_return;
            }
            qDebug().noquote() << "❌ Screen share failed:" << error;
            RtcCallState failed = p.m_state;
            failed.error = screenShareErrorText(failure);
            p.setState(failed);
            p.notifyStateChanged();
        }
        m_isStartingScreenShare = false;
        co_return;
    }
    // Without an id the share can be neither resumed nor closed on the service, so the local side
    // is stopped and no sharing is announced.
    if (!producerId) {
        qDebug().noquote() << "⚠️ produce returned but no producer ID; running cleanup";
        try {
            co_await p.media().stopScreenShare();
        } catch (...) {
            qDebug().noquote() << "⚠️ cleanup error:" << currentErrorText(std::current_exception());
        }
        if (self) m_isStartingScreenShare = false;
        co_return;
    }
    // Stored before the resume is awaited, so stopScreenShare accepts a request in that gap even
    // though isScreenSharing is still false.
    m_ownScreenShareProducerId = producerId;
    // Taken before the await, because closing the producer after a refusal needs the room it was
    // made in even if the state has moved on.
    const std::optional<QString> roomId = p.m_state.roomId;
    qDebug().noquote() << "🖥️ Resuming screen share producer" << *producerId << "on server...";
    // The refusal's text and the service's code, which picks the user's text.
    std::optional<std::pair<QString, std::optional<QString>>> refusal;
    try {
        const Result<void> resumed = co_await p.m_deps.resumeProducer.execute(*producerId);
        if (!self) co_return;
        // A returned failure and a thrown exception are folded into one refusal, so both get the
        // same cleanup; the thrown one has no code and its message is chosen by text.
        if (resumed.isFailure()) refusal = std::make_pair(resumed.error().toString(), resumed.error().code());
    } catch (...) {
        refusal = std::make_pair(currentErrorText(std::current_exception()), std::optional<QString>());
    }
    if (!self) co_return;
    if (refusal) {
        qDebug().noquote() << "🖥️ Resume failed, cleaning up local + server:" << refusal->first;
        // Forgotten before the cleanup awaits, so a stopScreenShare running in between does not
        // close the same producer a second time.
        m_ownScreenShareProducerId.reset();
        try {
            co_await p.media().stopScreenShare();
        } catch (...) {
            qDebug().noquote() << "⚠️ Local cleanup error:" << currentErrorText(std::current_exception());
        }
        if (!self) co_return;
        if (roomId && p.m_deps.repository) {
            try {
                // Stopping locally does not replace this step: the producer is closed on the
                // service as well. An error here is logged, and the user still sees the reason for
                // the refusal.
                co_await p.m_deps.repository->closeProducer(*roomId, *producerId);
            } catch (...) {
                qDebug().noquote() << "⚠️ Server closeProducer failed:" << currentErrorText(std::current_exception());
            }
            if (!self) co_return;
        }
        RtcCallState failed = p.m_state;
        failed.error = screenShareErrorText(refusal->first, refusal->second);
        p.setState(failed);
        p.notifyStateChanged();
        m_isStartingScreenShare = false;
        co_return;
    }
    RtcCallState sharing = p.m_state;
    sharing.isScreenSharing = true;
    p.setState(sharing);
    p.notifyStateChanged();
    qDebug().noquote() << "🖥️ Screen sharing started";
    m_isStartingScreenShare = false;
}

// Stops the local capture, updates the state, then closes the producer on the service. It runs if
// a share is shown or an own producer id is stored, which includes a start still waiting for its
// resume; otherwise it does nothing.
QCoro::Task<> RtcMediaControlsHelper::stopScreenShare() {
    if (m_isStoppingScreenShare) co_return;
    if (!p.m_state.isScreenSharing && !m_ownScreenShareProducerId) co_return;
    m_isStoppingScreenShare = true;
    QPointer<RtcProvider> self(&p);
    // Forgotten before the close is sent: the producer is closed on the service at most once.
    const std::optional<QString> producerId = std::exchange(m_ownScreenShareProducerId, std::nullopt);
    // Read before the first await, since the state may have lost the room by the time the close is
    // sent.
    const std::optional<QString> roomId = p.m_state.roomId;
    bool stopped = true;
    try {
        co_await p.media().stopScreenShare();
    } catch (...) {
        stopped = false;
        qDebug().noquote() << "❌ Error stopping screen share:" << currentErrorText(std::current_exception());
    }
    if (!self) co_return;
    RtcCallState next = p.m_state;
    if (stopped) {
        next.isScreenSharing = false;
        qDebug().noquote() << "🖥️ Screen sharing stopped";
    } else {
        // isScreenSharing stays as it was, so the user can still see the share and try again.
        next.error = QStringLiteral("Не удалось остановить демонстрацию экрана");
    }
    p.setState(next);
    p.notifyStateChanged();
    // Reached even if the local stop failed, so the service is still asked to close the producer.
    // A failure of this request is only logged, as the state has already been announced.
    if (producerId && roomId && p.m_deps.repository) {
        try {
            co_await p.m_deps.repository->closeProducer(*roomId, *producerId);
            qDebug().noquote() << "🖥️ Server notified: screen share producer" << *producerId << "closed";
        } catch (...) {
            qDebug().noquote() << "⚠️ Failed to notify server about screen share close:" << currentErrorText(std::current_exception());
        }
        if (!self) co_return;
    }
    m_isStoppingScreenShare = false;
}

} // namespace vintorra
