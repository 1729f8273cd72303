#include "presentation/services/network_image_provider.h"

#include "core/di/service_locator.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "presentation/services/network_image_cache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickImageResponse>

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

QCoro::Task<> respond(QPointer<NetworkImageResponse> response, QUrl address, QSize size) {
    QImage image;
    QString error;
    try {
        if (!address.isValid()) throw ValidationException(QStringLiteral("Not a picture address"));
        auto decoding = getIt<NetworkImageCache>().image(address, size);
        image = co_await decoding;
    } catch (const ApiException &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (response) response->finish(std::move(image), error);
}

} // namespace

QString NetworkImageProvider::sourceFor(const QString &address) {
    const QUrl url(address);
    if (!NetworkImageCache::isSupportedUrl(url)) return {};
    return QStringLiteral("image://%1/").arg(QLatin1String(kProviderId)) +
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
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, address, requestedSize] { spawn(respond(guard, address, requestedSize), "NetworkImageProvider"); },
        Qt::QueuedConnection);
    return response;
}

} // namespace vintorra
