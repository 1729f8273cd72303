#pragma once

#include "platform/camera_capture.h"

#include <QString>

#include <memory>

namespace vintorra {

// A camera made of GStreamer's test source: each picture is one frame of `videotestsrc` in the given
// pattern ("smpte", "red", "green", "blue", "white", "black", … as the element names them) and size.
// Tests take their pictures with it, and a run on a machine without a camera can use it
// (VINTORRA_TEST_CAMERA), so the way from the camera to the message is the program's own.
struct TestCameraOptions {
    QString pattern = QStringLiteral("smpte");
    int width = 640;
    int height = 480;
};

std::unique_ptr<CameraCapture> createGstTestCamera(const TestCameraOptions &options);

} // namespace vintorra
