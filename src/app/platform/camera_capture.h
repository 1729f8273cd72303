#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// One still picture from a camera, or why there is none.
struct CameraShot {
    QImage image;
    QString error;  // set when there is no picture
    bool isValid() const { return !image.isNull(); }
};

// The computer's camera as the composer uses it: whether there is one, and one still picture taken
// with it. `QtCameraCapture` drives Qt Multimedia's camera; `GstTestCamera` (GStreamer's test
// source) stands in where a run or a test has no camera.
class CameraCapture {
public:
    virtual ~CameraCapture() = default;
    // Whether a camera is there now (a camera plugged in later counts).
    virtual bool isAvailable() const = 0;
    // Starts the camera, takes one picture and stops it again. Never throws: a failure is a shot
    // without a picture.
    virtual QCoro::Task<CameraShot> takePhoto() = 0;
};

} // namespace vintorra
