/*
 * Fetches a meme's picture as a local file through the shared image cache and works out the box it
 * is drawn in. Setting a new url clears the earlier result and starts a coroutine that waits for
 * the file, then reports it as ready or failed. Each fetch takes a new generation number, and a
 * coroutine that wakes under an older one changes nothing, so the url set last wins.
 */
#include "presentation/widgets/messages/meme_media_source.h"

#include "core/di/service_locator.h"
#include "core/utils/file_naming.h"
#include "core/utils/file_utils.h"
#include "core/utils/task.h"
#include "presentation/services/network_image_cache.h"

#include <QPointer>

#include <algorithm>

namespace vintorra {

namespace memeview {

// The longer side gets the full length and the ratio sets the other. A 1000 × 200 sticker has
// ratio 5, held to 2.5, so its box is 160 × 64; with 100 available it shrinks to 100 × 40.
QSizeF boxSize(const QString &type, qint64 width, qint64 height, double availableWidth) {
    double side = type == QLatin1String("sticker") ? 160 : 320;
    const double ratio = width >= 1 && height >= 1 ? std::clamp(double(width) / double(height), 0.5, 2.5) : 1.0;
    QSizeF box = ratio >= 1 ? QSizeF(side, side / ratio) : QSizeF(side * ratio, side);
    if (availableWidth > 0 && box.width() > availableWidth) box = QSizeF(availableWidth, availableWidth / ratio);
    return box;
}

} // namespace memeview

namespace {
// Null when no cache is registered; the source can still be built, but each fetch then fails at
// once.
NetworkImageCache *registeredCache() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<NetworkImageCache>() ? &locator.get<NetworkImageCache>() : nullptr;
}
} // namespace

MemeMediaSource::MemeMediaSource(QObject *parent) : MemeMediaSource(registeredCache(), parent) {}

MemeMediaSource::MemeMediaSource(NetworkImageCache *cache, QObject *parent) : QObject(parent), m_cache(cache) {
    if (m_cache) connect(m_cache, &NetworkImageCache::downloadProgress, this, &MemeMediaSource::takeProgress);
}

double MemeMediaSource::progress() const {
    if (m_total <= 0 || m_total < m_received) return -1;
    return double(m_received) / double(m_total);
}

QString MemeMediaSource::progressText() const {
    return FileUtils::formatDownloadProgress(m_received, m_total >= 0 ? std::optional<qint64>(m_total) : std::nullopt);
}

void MemeMediaSource::takeProgress(const QUrl &url, qint64 received, qint64 total) {
    // The cache reports every download it runs, so those for other addresses are skipped here.
    if (!m_loading || url != QUrl(m_url)) return;
    m_received = received;
    m_total = total;
    Q_EMIT progressChanged();
}

void MemeMediaSource::setUrl(const QString &url) {
    // The first address is always judged, an empty one too (it fails: there is nothing to fetch).
    if (url == m_url && m_generation > 0) return;
    m_url = url;
    Q_EMIT urlChanged();
    fetch();
}

QString MemeMediaSource::saveName(const QString &title, const QString &mimeType) { return memeFileName(title, mimeType); }

void MemeMediaSource::fetch() {
    const quint64 generation = ++m_generation;
    m_localUrl.clear();
    m_received = 0;
    m_total = -1;
    Q_EMIT progressChanged();
    const QUrl address(m_url);
    // Anything but a web address (a local file, a resource, a data URL) is refused before any work.
    m_failed = !m_cache || !NetworkImageCache::isSupportedUrl(address);
    m_loading = !m_failed;
    Q_EMIT stateChanged();
    if (m_failed) return;
    // The values are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, while captures would be gone with the temporary lambda at the first
    // suspension.
    spawn([](QPointer<MemeMediaSource> self, NetworkImageCache *cache, QUrl address, quint64 generation) -> QCoro::Task<> {
        QString path;
        bool ok = true;
        try {
            auto fetching = cache->localFile(address);
            path = co_await fetching;
        } catch (...) {
            ok = false;
        }
        // The object may have been destroyed during the wait, so the pointer is tested before the
        // generation is read.
        if (!self || self->m_generation != generation) co_return;
        self->m_loading = false;
        self->m_failed = !ok;
        if (ok) self->m_localUrl = QUrl::fromLocalFile(path);
        Q_EMIT self->stateChanged();
    }(this, m_cache, address, generation),
          "MemeMediaSource.fetch");
}

} // namespace vintorra
