#pragma once

#include "core/session/session_scoped.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

namespace detail {
struct NetworkImageCore;
}

struct NetworkImageCacheLimits {
    int concurrentDownloads = 4;
    qint64 memoryBytes = 64LL * 1024 * 1024;
    qint64 diskBytes = 256LL * 1024 * 1024;
    // Larger transfers are stopped and reported: no picture of the client comes near this.
    qint64 downloadBytes = 32LL * 1024 * 1024;
};

// Pictures by address, for avatars, saved images and the message views. Three layers:
// - memory: decoded pictures keyed by address and requested size (a byte budget, least recently
//   used first out);
// - disk: the downloaded bytes, one file per address (SHA-256 of it) under "image_cache" in the
//   application-support folder, kept across runs; the oldest files go once the folder passes its
//   budget;
// - network: plain GET over http or https only, at most a few at a time, one download per address
//   however many ask for it meanwhile.
// Decoding runs on worker threads at the requested size (QImageReader::setScaledSize), never on
// the UI thread. A failure (refused address, HTTP error, broken transfer, bytes that are no
// picture) reaches every caller that waited for it and leaves nothing behind in either cache, so
// the next request tries again.
//
// The work belongs to a shared core that in-flight downloads keep alive, so dropping the cache
// while a download runs ends nothing early and touches nothing freed.
//
// The pictures are the signed-in user's (their conversations' images, avatars, media): a sign-out
// empties both caches, and a download or decode that began before it ends without keeping anything
// (its waiters are told it failed).
class NetworkImageCache : public QObject, public SessionScoped {
    Q_OBJECT
public:
    using Limits = NetworkImageCacheLimits;

    // `baseFolder` empty: the application-support folder (worked out on first use).
    explicit NetworkImageCache(QString baseFolder = {}, Limits limits = {}, QObject *parent = nullptr);
    ~NetworkImageCache() override;

    // http and https addresses with a host; everything else is refused before any work.
    static bool isSupportedUrl(const QUrl &url);

    // A local file holding the picture's bytes, downloaded first when not on disk. Throws
    // ValidationException for a refused address or bytes that are no picture, HttpApiException
    // for an error status and NetworkException for a failed transfer.
    QCoro::Task<QString> localFile(QUrl url);
    // The picture decoded to cover `size` (aspect ratio kept, never enlarged; a zero side is free).
    // An empty size decodes at full size. Throws as `localFile`, and ValidationException when the
    // bytes cannot be decoded.
    QCoro::Task<QImage> image(QUrl url, QSize size);

    // The folder the downloaded bytes live in.
    QString diskFolder() const;

    // Forgets every decoded picture and removes every downloaded file (off the UI thread).
    QCoro::Task<> resetForSignOut() override;

Q_SIGNALS:
    // Bytes of a running download of `url` so far; `total` is -1 while the size is unknown (one
    // download per address serves every caller, so callers listen here rather than to a request).
    void downloadProgress(const QUrl &url, qint64 received, qint64 total);

private:
    std::shared_ptr<detail::NetworkImageCore> m_core;
};

namespace networkimage {

// The size a picture of `source` pixels is decoded at for a request of `requested`: the smallest
// scale at which it covers the requested box, kept to at most 1 (never enlarged), at least 1 × 1.
// A requested side of 0 (or less) leaves that side free; an empty request keeps the source size.
QSize decodedSize(QSize source, QSize requested);

} // namespace networkimage

} // namespace vintorra
