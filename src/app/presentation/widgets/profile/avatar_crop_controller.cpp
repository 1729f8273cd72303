/*
 * Keeps the cropper's picture and transform, and runs each gesture through AvatarCropGeometry
 * before storing the result. The gestures and confirm() do nothing until load() has succeeded. The
 * changed signal both updates the bound properties and makes the view repaint; the view holds no
 * picture of its own and reads the controller's.
 */
#include "presentation/widgets/profile/avatar_crop_controller.h"

#include <QPainter>

namespace vintorra {

void AvatarCropController::setCropSize(double size) {
    // Zero and negative sizes are refused because the crop size is a divisor in painting and
    // rendering.
    if (size <= 0 || size == m_cropSize) return;
    m_cropSize = size;
    Q_EMIT changed();
}

void AvatarCropController::setOutputSize(int size) {
    if (size <= 0 || size == m_outputSize) return;
    m_outputSize = size;
    Q_EMIT changed();
}

void AvatarCropController::load(const QByteArray &imageBytes) {
    // Decoded into a local first, so a failed load leaves the previous picture and transform as
    // they were.
    QImage decoded = QImage::fromData(imageBytes);
    if (decoded.isNull() || decoded.width() == 0 || decoded.height() == 0) {
        Q_EMIT message(QStringLiteral("Не удалось обработать изображение"));
        Q_EMIT cancelled();
        return;
    }
    m_image = std::move(decoded);
    m_transform = {};
    m_delivered = false;
    Q_EMIT changed();
}

void AvatarCropController::setTransform(CropTransform transform) {
    // A pan against the picture's edge is clamped back to the same transform and so causes no
    // repaint.
    if (transform == m_transform) return;
    m_transform = transform;
    Q_EMIT changed();
}

void AvatarCropController::panBy(double dx, double dy) {
    if (!imageReady()) return;
    setTransform(AvatarCropGeometry::pan(m_transform, {dx, dy}, layout(), m_cropSize));
}

void AvatarCropController::zoomBy(double factor, double x, double y) {
    if (!imageReady() || factor <= 0) return;
    setTransform(AvatarCropGeometry::zoomAt(m_transform, factor, {x, y}, layout(), m_cropSize));
}

void AvatarCropController::setSliderValue(double value) {
    if (!imageReady()) return;
    setTransform(AvatarCropGeometry::zoomAboutCentre(m_transform, value, m_cropSize));
}

void AvatarCropController::confirm() {
    // One PNG per picture: a second click that arrives before the view closes changes nothing.
    if (m_capturing || m_delivered || !imageReady()) return;
    m_capturing = true;
    Q_EMIT changed();
    const auto png = AvatarCropGeometry::renderPng(m_image, m_transform, m_cropSize, m_outputSize);
    // Lowered before the result is checked, so a failed render can be confirmed again; only a
    // success sets m_delivered.
    m_capturing = false;
    Q_EMIT changed();
    if (!png) {
        Q_EMIT message(QStringLiteral("Не удалось обрезать изображение"));
        return;
    }
    // Set before the signal, so a handler that calls confirm() again gets no second PNG.
    m_delivered = true;
    Q_EMIT cropped(*png);
}

void AvatarCropView::setController(AvatarCropController *controller) {
    if (m_controller == controller) return;
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) connect(m_controller, &AvatarCropController::changed, this, [this] { update(); });
    Q_EMIT controllerChanged();
    update();
}

void AvatarCropView::paint(QPainter *painter) {
    if (!m_controller || !m_controller->imageReady()) return;
    // Maps frame units to item pixels by width alone: an item 300 wide with a 200 frame gives 1.5,
    // used for both axes.
    const double k = width() / m_controller->cropSize();
    painter->scale(k, k);
    AvatarCropGeometry::paintFramed(*painter, m_controller->image(), m_controller->transform(), m_controller->cropSize());
}

} // namespace vintorra
