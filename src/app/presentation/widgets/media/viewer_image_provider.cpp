/*
 * Turns a local path into an image URL and back, then decodes the file for the requesting Image.
 * sourceFor and pathOf must use the same base64 options, and no state is shared between requests.
 */
#include "presentation/widgets/media/viewer_image_provider.h"

#include "presentation/widgets/media/bounded_image_decoder.h"

namespace vintorra {

namespace {
// The URL alphabet has no "/" or "+", so an encoded path stays a single segment of the address.
constexpr auto kViewerBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

ViewerImageProvider::ViewerImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QString ViewerImageProvider::sourceFor(const QString &path) {
    if (path.isEmpty()) return {};
    return QStringLiteral("image://%1/").arg(QLatin1String(kProviderId)) +
           QString::fromLatin1(path.toUtf8().toBase64(kViewerBase64Options));
}

QString ViewerImageProvider::pathOf(const QString &id) {
    // Without the abort flag Qt skips characters outside the alphabet, and a malformed id would
    // decode to some other path.
    const auto decoded = QByteArray::fromBase64Encoding(id.toLatin1(), kViewerBase64Options | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    return QString::fromUtf8(*decoded);
}

QImage ViewerImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    const QString path = pathOf(id);
    if (path.isEmpty()) return {};
    imageviewer::DecodedImage decoded = imageviewer::decodeBounded(path, requestedSize);
    if (size) *size = decoded.image.size();
    return std::move(decoded.image);
}

} // namespace vintorra
