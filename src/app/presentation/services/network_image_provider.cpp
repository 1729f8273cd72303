#include "presentation/services/network_image_provider.h"

#include "core/di/service_locator.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "presentation/services/network_image_cache.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QQuickImageResponse>

#include <algorithm>
#include <cmath>

namespace vintorra {

namespace {

constexpr auto kBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Lives on the UI thread next to the cache; the image reader thread only reads it after
// `finished`, which reaches that thread as a queued signal.
class NetworkImageResponse final : public QQuickImageResponse {
public:
    QQuickTextureFactory *textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    // Always called once: the reader deletes a response only after its `finished`.
    void finish(QImage image, QString error) {
        m_image = std::move(image);
        m_error = std::move(error);
        Q_EMIT finished();
    }

private:
    QImage m_image;
    QString m_error;
};

QCoro::Task<> respond(QPointer<NetworkImageResponse> response, QUrl address, QSize size,
                      NetworkImageProvider::Shape shape) {
    QImage image;
    QString error;
    try {
        if (!address.isValid()) throw ValidationException(QStringLiteral("Not a picture address"));
        auto decoding = getIt<NetworkImageCache>().image(address, size);
        image = co_await decoding;
        if (shape == NetworkImageProvider::Shape::Circle) image = circlePicture(image, size);
    } catch (const ApiException &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (response) response->finish(std::move(image), error);
}

} // namespace

QImage circlePicture(const QImage &picture, QSize requested) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    int side = std::min(picture.width(), picture.height());
    if (requested.width() > 0 && requested.height() > 0) side = std::min(requested.width(), requested.height());
    else if (requested.width() > 0) side = requested.width();
    else if (requested.height() > 0) side = requested.height();

    // Scaled to cover the square (smoothly, so a large picture does not shimmer), centred, and
    // painted as the fill of the circle: the disc's antialiased rim gives a soft edge, which a
    // clip path (aliased in the raster engine) would not, and everything outside stays clear.
    const double scale = double(side) / std::min(picture.width(), picture.height());
    const QSize drawn(std::max(side, int(std::lround(picture.width() * scale))),
                      std::max(side, int(std::lround(picture.height() * scale))));
    const QImage covering = picture.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBrush fill(covering);
    fill.setTransform(QTransform::fromTranslate((side - drawn.width()) / 2.0, (side - drawn.height()) / 2.0));

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.end();
    return out;
}

QString NetworkImageProvider::sourceFor(const QString &address, Shape shape) {
    const QUrl url(address);
    if (!NetworkImageCache::isSupportedUrl(url)) return {};
    const char *provider = shape == Shape::Circle ? kCircleProviderId : kProviderId;
    return QStringLiteral("image://%1/").arg(QLatin1String(provider)) +
           QString::fromLatin1(url.toEncoded().toBase64(kBase64Options));
}

QUrl NetworkImageProvider::addressOf(const QString &id) {
    const auto decoded = QByteArray::fromBase64Encoding(id.toLatin1(), kBase64Options | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    return QUrl::fromEncoded(*decoded, QUrl::StrictMode);
}

QQuickImageResponse *NetworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    // Called on the image reader's thread: the response moves to the UI thread, where the cache
    // lives, and the work starts there.
    auto *response = new NetworkImageResponse;
    response->moveToThread(QCoreApplication::instance()->thread());
    QPointer<NetworkImageResponse> guard(response);
    const QUrl address = addressOf(id);
    const Shape shape = m_shape;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, address, requestedSize, shape] {
            spawn(respond(guard, address, requestedSize, shape), "NetworkImageProvider");
        },
        Qt::QueuedConnection);
    return response;
}

} // namespace vintorra
