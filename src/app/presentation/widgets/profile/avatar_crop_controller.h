#pragma once

#include "presentation/widgets/profile/avatar_crop_geometry.h"

#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <qqmlintegration.h>

namespace vintorra {

// The state of the avatar cropper: the decoded picture and its pan and zoom under the frame. The
// view's gestures and slider call in here; the confirmation renders the framed circle to PNG.
class AvatarCropController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cropSize READ cropSize WRITE setCropSize NOTIFY changed)
    Q_PROPERTY(int outputSize READ outputSize WRITE setOutputSize NOTIFY changed)
    Q_PROPERTY(bool imageReady READ imageReady NOTIFY changed)
    Q_PROPERTY(bool capturing READ capturing NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double minScale READ minScale CONSTANT)
    Q_PROPERTY(double maxScale READ maxScale CONSTANT)

public:
    explicit AvatarCropController(QObject *parent = nullptr) : QObject(parent) {}

    // Decodes the picked picture; a picture that cannot be decoded reports
    // "Не удалось обработать изображение" and cancels.
    Q_INVOKABLE void load(const QByteArray &imageBytes);
    Q_INVOKABLE void panBy(double dx, double dy);
    // Wheel or pinch: zoom by a factor about a frame point.
    Q_INVOKABLE void zoomBy(double factor, double x, double y);
    // The slider: zoom about the frame's centre.
    Q_INVOKABLE void setSliderValue(double value);
    // Renders the framed circle; emits `cropped` once per confirmation.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel() { Q_EMIT cancelled(); }

    double cropSize() const { return m_cropSize; }
    void setCropSize(double size);
    int outputSize() const { return m_outputSize; }
    void setOutputSize(int size);
    bool imageReady() const { return !m_image.isNull(); }
    bool capturing() const { return m_capturing; }
    double scale() const { return m_transform.scale; }
    double minScale() const { return AvatarCropGeometry::kMinScale; }
    double maxScale() const { return AvatarCropGeometry::kMaxScale; }
    const CropTransform &transform() const { return m_transform; }
    const QImage &image() const { return m_image; }
    QSizeF layout() const { return AvatarCropGeometry::layoutSize(m_image.size(), m_cropSize); }

Q_SIGNALS:
    void changed();
    void cropped(const QByteArray &png);
    void cancelled();
    void message(const QString &text);

private:
    void setTransform(CropTransform transform);

    double m_cropSize = 200;
    int m_outputSize = 512;
    QImage m_image;
    CropTransform m_transform;
    bool m_capturing = false;
    bool m_delivered = false;
};

// Paints the controller's picture clipped to the frame, with the same drawing as the PNG.
class AvatarCropView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::AvatarCropController *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit AvatarCropView(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) {}
    AvatarCropController *controller() const { return m_controller; }
    void setController(AvatarCropController *controller);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void controllerChanged();

private:
    QPointer<AvatarCropController> m_controller;
};

} // namespace vintorra
