#include "data/infrastructure/media/gst/gst_test_camera.h"

#include "data/infrastructure/media/gst/gst_support.h"

#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <gst/app/gstappsink.h>

#include <qcoro/qcorofuture.h>

namespace vintorra {

namespace {

// How long a frame of the test source may take; it comes at once unless GStreamer is broken.
constexpr GstClockTime kTestFrameWait = 5 * GST_SECOND;

// One frame of the test source, on the calling (worker) thread.
CameraShot testFrame(const TestCameraOptions &options) {
    const QString description = QStringLiteral("videotestsrc num-buffers=1 pattern=%1 ! videoconvert ! "
                                               "video/x-raw,format=RGBx,width=%2,height=%3 ! appsink name=sink sync=false")
                                    .arg(options.pattern)
                                    .arg(options.width)
                                    .arg(options.height);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("no pipeline");
        if (error) g_error_free(error);
        return {{}, QStringLiteral("Тестовая камера недоступна: ") + text};
    }
    if (error) g_error_free(error);
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    CameraShot shot;
    if (sink && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        if (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kTestFrameWait)) {
            // RGBx rows of four bytes a pixel: no padding at the end of a row.
            const GstStructure *caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
            int width = 0, height = 0;
            GstMapInfo map;
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            if (caps && gst_structure_get_int(caps, "width", &width) && gst_structure_get_int(caps, "height", &height) &&
                buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                if (map.size >= gsize(width) * gsize(height) * 4) {
                    const QImage view(static_cast<const uchar *>(map.data), width, height, width * 4, QImage::Format_RGBX8888);
                    shot.image = view.convertToFormat(QImage::Format_RGB32);  // a copy of its own
                }
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }
    if (shot.image.isNull()) shot.error = QStringLiteral("Тестовая камера не дала снимка");
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (sink) gst_object_unref(sink);
    gst_object_unref(pipeline);
    return shot;
}

class GstTestCamera final : public CameraCapture {
public:
    explicit GstTestCamera(TestCameraOptions options) : m_options(std::move(options)) { gstmedia::ensureGstInitialised(); }

    bool isAvailable() const override {
        GstElementFactory *factory = gst_element_factory_find("videotestsrc");
        if (factory) gst_object_unref(factory);
        return factory != nullptr;
    }

    QCoro::Task<CameraShot> takePhoto() override {
        // Off the UI thread: pulling the frame waits for GStreamer's streaming thread. The work is a
        // named local, not a temporary inside the co_await: GCC 12 destroys such a temporary's
        // captures twice, which released the options' shared text while the camera still held it.
        const auto pull = [options = m_options] { return testFrame(options); };
        QFuture<CameraShot> frame = QtConcurrent::run(pull);
        co_return co_await frame;
    }

private:
    TestCameraOptions m_options;
};

} // namespace

std::unique_ptr<CameraCapture> createGstTestCamera(const TestCameraOptions &options) {
    return std::make_unique<GstTestCamera>(options);
}

} // namespace vintorra
