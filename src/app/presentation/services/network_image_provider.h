#pragma once

#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

namespace vintorra {

// Serves "image://net/<address>" to QML Images from the registry's NetworkImageCache, decoded at
// the Image's `sourceSize` (in device pixels, as the view asks). The address travels base64url-
// encoded, so no part of it is re-read as part of the image URL. A refused or failed picture ends
// in the Image's error state; views show their placeholder for it.
//
// "image://netcircle/<address>" serves the same picture cut to a circle (see `circlePicture`), for
// round avatars: a plain Image of it draws the round picture on every scene-graph backend, where a
// shader mask draws nothing under the software renderer.
class NetworkImageProvider final : public QQuickAsyncImageProvider {
public:
    enum class Shape { AsIs, Circle };

    static constexpr const char *kProviderId = "net";
    static constexpr const char *kCircleProviderId = "netcircle";

    explicit NetworkImageProvider(Shape shape = Shape::AsIs) : m_shape(shape) {}

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The Image source for a picture address, or empty for one the cache refuses (not http or https).
    static QString sourceFor(const QString &address, Shape shape = Shape::AsIs);
    // The address an image id stands for; invalid for an id that is not one of ours.
    static QUrl addressOf(const QString &id);

private:
    Shape m_shape;
};

// The picture scaled to cover a square (centred, as PreserveAspectCrop shows it) and cut to the
// square's inscribed circle: premultiplied ARGB with an antialiased edge and fully transparent
// corners. The square's side is the smaller side of `requested`, or of the picture when nothing is
// requested. A null picture gives a null image.
QImage circlePicture(const QImage &picture, QSize requested);

// `NetworkImages.source(url)` in QML: the provider's Image source for a picture address;
// `NetworkImages.circleSource(url)` the round one.
class NetworkImageSources : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NetworkImages)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString source(const QString &address) const { return NetworkImageProvider::sourceFor(address); }
    // The same picture cut to a circle (round avatars).
    Q_INVOKABLE QString circleSource(const QString &address) const {
        return NetworkImageProvider::sourceFor(address, NetworkImageProvider::Shape::Circle);
    }
};

} // namespace vintorra
