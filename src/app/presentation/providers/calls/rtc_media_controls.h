#pragma once

#include "domain/services/media/media_stream.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class RtcProvider;

// A device selection after a re-enumeration: a selected device that vanished is dropped, and an
// empty selection takes the list's first device (none while the list is empty).
std::optional<QString> repairDeviceSelection(const std::optional<QString> &selected, const QList<MediaDeviceInfo> &devices,
                                             bool *vanished = nullptr);

// The user's media actions during a call: microphone, camera, devices and speaker. It works on the
// provider's call record (replaced as a whole, announced with `notifyStateChanged`) and owns the
// device lists the pickers show. A guard per kind of action makes a second request return at once
// while the first runs.
class RtcMediaControlsHelper {
public:
    static constexpr int kRotationWaitMs = 2000;

    explicit RtcMediaControlsHelper(RtcProvider &provider);

    // Never throws: a failure rolls the microphone back and becomes the state's error text.
    QCoro::Task<> toggleMic();
    // A failed first start becomes an error text; a failed pause or resume goes to the caller.
    QCoro::Task<> toggleCamera();
    QCoro::Task<> switchCamera();
    QCoro::Task<> setAudioInputDevice(QString deviceId);
    QCoro::Task<> setAudioOutputDevice(QString deviceId);
    QCoro::Task<> toggleSpeaker();
    // Captures and produces the picked source, then has the service resume it. Never throws:
    // failures become the state's error text (a cancelled or doubled start only a log line).
    QCoro::Task<> startScreenShare(QString sourceId);
    // Releases the local share and closes its producer on the service, once. Never throws.
    QCoro::Task<> stopScreenShare();
    // Re-enumerates, repairs vanished selections and moves a running call to the repaired ones.
    QCoro::Task<> updateAllDevices();
    // The rotation the local renderer reports for the local picture, or the last known one after 2 s.
    QCoro::Task<int> waitForRotationDetection();

    void reset();
    // The share ended elsewhere (removal, a moderator, a rejoin): nothing of it is closed again.
    void resetScreenShareState();

    const QList<MediaDeviceInfo> &audioInputDevices() const { return m_audioInputs; }
    const QList<MediaDeviceInfo> &audioOutputDevices() const { return m_audioOutputs; }
    const QList<MediaDeviceInfo> &videoInputDevices() const { return m_videoInputs; }

    // The user's text for a failed microphone toggle.
    static QString mapAudioToggleError(const QString &error);
    // The service's own words for a moderator's lock on a medium ("until HH:MM:SS"), which say
    // more than any text of ours; none for every other failure.
    static std::optional<QString> mediaLockReason(const std::exception_ptr &error);
    // The user's text for a failed screen-share start: by the service's error code first, then by
    // the engine's error text.
    static QString screenShareErrorText(const QString &error, const std::optional<QString> &code = std::nullopt);
    static QString screenShareErrorText(std::exception_ptr error);

private:
    bool isAudioTrackDead() const;

    RtcProvider &p;
    int m_lastDetectedRotation = 0;
    bool m_isStartingCamera = false;
    bool m_isTogglingMic = false;
    bool m_isUpdatingDevices = false;
    bool m_isStartingScreenShare = false;
    bool m_isStoppingScreenShare = false;
    std::optional<QString> m_ownScreenShareProducerId;
    QList<MediaDeviceInfo> m_audioInputs;
    QList<MediaDeviceInfo> m_audioOutputs;
    QList<MediaDeviceInfo> m_videoInputs;
};

} // namespace vintorra
