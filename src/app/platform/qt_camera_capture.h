#pragma once

#include "core/utils/clock.h"
#include "platform/camera_capture.h"

#include <QObject>

namespace vintorra {

// The default camera: the system's default video input through Qt Multimedia, started for one still
// capture and stopped again, so the camera's light is on only while a picture is taken.
class QtCameraCapture final : public QObject, public CameraCapture {
    Q_OBJECT
public:
    // A camera that neither gets ready nor delivers within this time has failed.
    static constexpr Millis kCaptureTimeout = std::chrono::seconds(10);

    explicit QtCameraCapture(Clock &clock, QObject *parent = nullptr) : QObject(parent), m_clock(clock) {}

    bool isAvailable() const override;
    QCoro::Task<CameraShot> takePhoto() override;

private:
    Clock &m_clock;
    bool m_busy = false;
};

} // namespace vintorra
