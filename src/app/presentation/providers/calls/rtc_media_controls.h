#pragma once

#include "domain/services/media/media_stream.h"

#include <QList>
#include <QString>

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
    // Re-enumerates, repairs vanished selections and moves a running call to the repaired ones.
    QCoro::Task<> updateAllDevices();
    // The rotation the local renderer reports for the local picture, or the last known one after 2 s.
    QCoro::Task<int> waitForRotationDetection();

    void reset();

    const QList<MediaDeviceInfo> &audioInputDevices() const { return m_audioInputs; }
    const QList<MediaDeviceInfo> &audioOutputDevices() const { return m_audioOutputs; }
    const QList<MediaDeviceInfo> &videoInputDevices() const { return m_videoInputs; }

    // The user's text for a failed microphone toggle.
    static QString mapAudioToggleError(const QString &error);

private:
    bool isAudioTrackDead() const;

    RtcProvider &p;
    int m_lastDetectedRotation = 0;
    bool m_isStartingCamera = false;
    bool m_isTogglingMic = false;
    bool m_isUpdatingDevices = false;
    QList<MediaDeviceInfo> m_audioInputs;
    QList<MediaDeviceInfo> m_audioOutputs;
    QList<MediaDeviceInfo> m_videoInputs;
};

} // namespace vintorra
