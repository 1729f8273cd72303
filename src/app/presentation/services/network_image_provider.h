#pragma once

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

namespace vintorra {

// Serves "image://net/<address>" to QML Images from the registry's NetworkImageCache, decoded at
// the Image's `sourceSize` (in device pixels, as the view asks). The address travels base64url-
// encoded, so no part of it is re-read as part of the image URL. A refused or failed picture ends
// in the Image's error state; views show their placeholder for it.
class NetworkImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char *kProviderId = "net";

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The Image source for a picture address, or empty for one the cache refuses (not http or https).
    static QString sourceFor(const QString &address);
    // The address an image id stands for; invalid for an id that is not one of ours.
    static QUrl addressOf(const QString &id);
};

// `NetworkImages.source(url)` in QML: the provider's Image source for a picture address.
class NetworkImageSources : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NetworkImages)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString source(const QString &address) const { return NetworkImageProvider::sourceFor(address); }
};

} // namespace vintorra
