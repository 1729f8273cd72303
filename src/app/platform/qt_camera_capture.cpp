#include "platform/qt_camera_capture.h"

#include "core/utils/completer.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>


namespace vintorra {

bool QtCameraCapture::isAvailable() const { return !QMediaDevices::videoInputs().isEmpty(); }

QCoro::Task<CameraShot> QtCameraCapture::takePhoto() {
    if (!isAvailable()) co_return CameraShot{{}, QStringLiteral("Камера не найдена")};
    // One picture at a time: a second press while the camera starts waits for nothing.
    if (m_busy) co_return CameraShot{{}, QStringLiteral("Камера занята")};
    m_busy = true;
    QPointer<QtCameraCapture> self(this);

    // Everything of this capture hangs off one object, removed on a later turn: the picture arrives
    // inside the capture's own signal, where it may not be deleted yet.
    auto *holder = new QObject;
    auto *camera = new QCamera(QMediaDevices::defaultVideoInput(), holder);
    auto *capture = new QImageCapture(holder);
    auto *session = new QMediaCaptureSession(holder);
    session->setCamera(camera);
    session->setImageCapture(capture);

    Completer<CameraShot> shot;
    // Copies of a completer share its result; the first to settle it wins.
    const auto fail = [shot](const QString &text) {
        Completer<CameraShot> settle = shot;
        settle.complete(CameraShot{{}, text});
    };
    QObject::connect(camera, &QCamera::errorOccurred, camera,
                     [fail](QCamera::Error, const QString &text) { fail(text); });
    QObject::connect(capture, &QImageCapture::errorOccurred, capture,
                     [fail](int, QImageCapture::Error, const QString &text) { fail(text); });
    QObject::connect(capture, &QImageCapture::imageCaptured, capture,
                     [shot](int, const QImage &image) mutable { shot.complete(CameraShot{image, {}}); });
    // The camera takes a moment to start: the picture is asked for once it is ready.
    QObject::connect(capture, &QImageCapture::readyForCaptureChanged, capture, [capture, asked = false](bool ready) mutable {
        if (!ready || asked) return;
        asked = true;
        capture->capture();
    });
    ClockTimer *timeout = m_clock.createTimer().release();
    timeout->setParent(holder);
    timeout->setSingleShot(true);
    QObject::connect(timeout, &ClockTimer::timeout, timeout, [fail] { fail(QStringLiteral("Камера не ответила")); });
    timeout->start(kCaptureTimeout);
    camera->start();

    CameraShot result = co_await shot.wait();
    timeout->stop();
    camera->stop();
    holder->deleteLater();
    if (self) self->m_busy = false;
    if (!result.isValid() && result.error.isEmpty()) result.error = QStringLiteral("Камера не дала снимка");
    co_return result;
}

} // namespace vintorra
