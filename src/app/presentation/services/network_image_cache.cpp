#include "presentation/services/network_image_cache.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/completer.h"
#include "core/utils/task.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <cmath>
#include <deque>
#include <stdexcept>

namespace vintorra {

namespace networkimage {

QSize decodedSize(QSize source, QSize requested) {
    if (source.width() <= 0 || source.height() <= 0) return source;
    const bool freeWidth = requested.width() <= 0;
    const bool freeHeight = requested.height() <= 0;
    if (freeWidth && freeHeight) return source;
    const double byWidth = freeWidth ? 0.0 : double(requested.width()) / source.width();
    const double byHeight = freeHeight ? 0.0 : double(requested.height()) / source.height();
    const double scale = std::min(1.0, std::max(byWidth, byHeight));
    return QSize(std::max(1, int(std::lround(source.width() * scale))),
                 std::max(1, int(std::lround(source.height() * scale))));
}

} // namespace networkimage

namespace {

const QString kFolderName = QStringLiteral("image_cache");
// A stalled transfer (no bytes for this long) is given up.
constexpr int kTransferStallMs = 30000;

struct LaterDeleter {
    void operator()(QObject *object) const {
        if (object) object->deleteLater();
    }
};

// ---- Worker-thread jobs: plain functions, so no lambda temporary sits inside a co_await. ----

// A picture or nothing: an error page or a body cut short never reaches the disk. QSaveFile
// writes beside the target and renames into place, so a reader never sees half a file. Gives an
// error text, empty on success.
QString storeDownloaded(const QString &path, QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader probe(&buffer);
    if (!probe.canRead()) return QStringLiteral("The downloaded data is not a picture");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

struct DecodeOutcome {
    QImage image;
    QString error;
};

DecodeOutcome decodeFile(const QString &path, QSize requested) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    // The scaled size applies before the stored orientation is undone: a picture that is turned a
    // quarter is measured against the request turned the same way.
    QSize request = requested;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) request.transpose();
    if (source.isValid()) {
        const QSize target = networkimage::decodedSize(source, request);
        if (target != source) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return {{}, reader.errorString()};
    if (!source.isValid()) {
        // A format that does not tell its size up front: decoded whole, then scaled.
        const QSize target = networkimage::decodedSize(image.size(), requested);
        if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Pictures in use are the last the trim removes. File times are compared with the ones the
    // file system writes itself, so this is the real time, not the application's clock.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return {std::move(image), {}};
}

// Keeps the folder within its budget, least recently used files first. Files being written are
// left alone.
void trimFolder(const QString &folder, qint64 budget) {
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &info : files) total += info.size();
    for (const QFileInfo &info : files) {
        if (total <= budget) break;
        // Cached files are bare digests; a name with a dot is a save still being written.
        if (info.fileName().contains(QLatin1Char('.'))) continue;
        if (QFile::remove(info.filePath())) total -= info.size();
    }
}

// Every downloaded picture goes; a save still being written is left to finish and be refused.
void emptyFolder(const QString &folder) {
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!info.fileName().contains(QLatin1Char('.'))) QFile::remove(info.filePath());
    }
}

[[noreturn]] void throwEmptied() {
    throw std::runtime_error("The picture cache was emptied while the picture was loaded");
}

QFuture<QString> startStore(QThreadPool *pool, QString path, QByteArray bytes) {
    return QtConcurrent::run(pool, storeDownloaded, std::move(path), std::move(bytes));
}

QFuture<DecodeOutcome> startDecode(QThreadPool *pool, QString path, QSize size) {
    return QtConcurrent::run(pool, decodeFile, std::move(path), size);
}

// The address as the caches know it: fully encoded, without the fragment the server never sees.
QString keyOf(const QUrl &url) { return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded); }

QString sizeKey(const QString &key, QSize size) {
    return key + QStringLiteral("@%1x%2").arg(std::max(0, size.width())).arg(std::max(0, size.height()));
}

void requireSupported(const QUrl &url) {
    if (!NetworkImageCache::isSupportedUrl(url)) {
        throw ValidationException(QStringLiteral("Unsupported picture address: only http and https are loaded"),
                                  QStringLiteral("url"));
    }
}

} // namespace

namespace detail {

struct NetworkImageCore {
    using Limits = NetworkImageCache::Limits;

    Limits limits;
    QString baseFolder;
    QString folder;
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> network;
    QHash<QString, Completer<QString>> downloads;
    QHash<QString, Completer<QImage>> decodes;
    QCache<QString, QImage> memory;
    int activeDownloads = 0;
    std::deque<Completer<bool>> waitingForSlot;
    QThreadPool pool;
    bool trimStarted = false;
    // Raised at every sign-out: work begun before it keeps nothing.
    quint64 generation = 0;
    // Told of each download's progress; gone with the cache, while the download may run on.
    QPointer<NetworkImageCache> owner;

    // Worked out on first use: asking for the standard folder costs time at start-up.
    const QString &resolveFolder() {
        if (!folder.isEmpty()) return folder;
        const QString base =
            baseFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : baseFolder;
        const QString candidate = QDir(base).filePath(kFolderName);
        if (base.isEmpty() || !QDir().mkpath(candidate)) throw std::runtime_error("Cannot create the picture cache folder");
        folder = candidate;
        return folder;
    }

    QString pathFor(const QString &key) {
        const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
        return QDir(resolveFolder()).filePath(QString::fromLatin1(digest));
    }

    QNetworkAccessManager &net() {
        if (!network) network.reset(new QNetworkAccessManager);
        return *network;
    }

    void startTrimOnce() {
        if (trimStarted) return;
        trimStarted = true;
        const QString target = folder;
        const qint64 budget = limits.diskBytes;
        pool.start([target, budget] { trimFolder(target, budget); });
    }
};

} // namespace detail

namespace {

using detail::NetworkImageCore;
using CorePtr = std::shared_ptr<NetworkImageCore>;

// ---- Download slots: at most `concurrentDownloads` transfers run; the rest wait in order. ----

QCoro::Task<> acquireSlot(CorePtr core) {
    if (core->activeDownloads < core->limits.concurrentDownloads) {
        ++core->activeDownloads;
        co_return;
    }
    Completer<bool> turn;
    core->waitingForSlot.push_back(turn);
    auto waiting = turn.wait();
    // The slot of a finished transfer is handed straight to this one.
    co_await waiting;
}

void releaseSlot(NetworkImageCore &core) {
    if (!core.waitingForSlot.empty()) {
        Completer<bool> next = core.waitingForSlot.front();
        core.waitingForSlot.pop_front();
        next.complete(true);
        return;
    }
    --core.activeDownloads;
}

[[noreturn]] void throwTransferFailure(QNetworkReply *reply, bool tooLarge, qint64 limit) {
    if (tooLarge) {
        throw ValidationException(
            QStringLiteral("The picture is larger than %1 MB").arg(limit / (1024 * 1024)), QStringLiteral("url"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) throw HttpApiException(QStringLiteral("Picture download failed (HTTP %1)").arg(status), status);
    throw NetworkException::fromError(reply->errorString());
}

QCoro::Task<> runDownload(CorePtr core, QUrl url, QString key, QString path, Completer<QString> done) {
    bool holdsSlot = false;
    const quint64 generation = core->generation;
    try {
        auto slot = acquireSlot(core);
        co_await slot;
        holdsSlot = true;

        QNetworkRequest request(url);
        // Redirects only to addresses at least as safe (never from https to http).
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(kTransferStallMs);
        const std::unique_ptr<QNetworkReply, LaterDeleter> reply(core->net().get(request));
        QNetworkReply *raw = reply.get();
        const qint64 limit = core->limits.downloadBytes;
        const auto tooLarge = std::make_shared<bool>(false);
        const QPointer<NetworkImageCache> owner = core->owner;
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, limit, tooLarge, owner, url](qint64 received, qint64 total) {
                             if (received > limit || total > limit) {
                                 *tooLarge = true;
                                 raw->abort();
                                 return;
                             }
                             if (owner) Q_EMIT owner->downloadProgress(url, received, total);
                         });
        auto transfer = qCoro(raw);
        auto finishing = transfer.waitForFinished();
        co_await finishing;
        holdsSlot = false;
        releaseSlot(*core);
        if (raw->error() != QNetworkReply::NoError || *tooLarge) throwTransferFailure(raw, *tooLarge, limit);
        if (generation != core->generation) throwEmptied();

        QFuture<QString> stored = startStore(&core->pool, path, raw->readAll());
        const QString error = co_await stored;
        if (!error.isEmpty()) throw ValidationException(error, QStringLiteral("url"));
        if (generation != core->generation) {
            QFile::remove(path);
            throwEmptied();
        }

        core->downloads.remove(key);
        core->startTrimOnce();
        done.complete(path);
    } catch (...) {
        if (holdsSlot) releaseSlot(*core);
        // Nothing is kept of a failure: the next request downloads again. After a sign-out the
        // waiting list is another user's.
        if (generation == core->generation) core->downloads.remove(key);
        done.fail(std::current_exception());
    }
}

QCoro::Task<QString> ensureFile(CorePtr core, QUrl url, QString key) {
    if (const auto running = core->downloads.constFind(key); running != core->downloads.constEnd()) {
        auto waiting = running->wait();
        co_return co_await waiting;
    }
    const QString path = core->pathFor(key);
    if (QFileInfo::exists(path)) co_return path;
    Completer<QString> done;
    core->downloads.insert(key, done);
    spawn(runDownload(core, url, key, path, done), "NetworkImageCache.download");
    auto waiting = done.wait();
    co_return co_await waiting;
}

QCoro::Task<> runDecode(CorePtr core, QUrl url, QString key, QSize size, QString memoryKey,
                        Completer<QImage> done) {
    const quint64 generation = core->generation;
    try {
        auto fetching = ensureFile(core, url, key);
        const QString path = co_await fetching;
        QFuture<DecodeOutcome> decoding = startDecode(&core->pool, path, size);
        const DecodeOutcome outcome = co_await decoding;
        if (outcome.image.isNull()) {
            // Unreadable bytes on disk are dropped, so the next request fetches them afresh.
            if (generation == core->generation) QFile::remove(path);
            throw ValidationException(QStringLiteral("The picture cannot be decoded: %1").arg(outcome.error),
                                      QStringLiteral("url"));
        }
        if (generation != core->generation) throwEmptied();
        core->memory.insert(memoryKey, new QImage(outcome.image), outcome.image.sizeInBytes());
        core->decodes.remove(memoryKey);
        done.complete(outcome.image);
    } catch (...) {
        if (generation == core->generation) core->decodes.remove(memoryKey);
        done.fail(std::current_exception());
    }
}

} // namespace

NetworkImageCache::NetworkImageCache(QString baseFolder, Limits limits, QObject *parent)
    : QObject(parent), m_core(std::make_shared<NetworkImageCore>()) {
    m_core->limits = limits;
    m_core->limits.concurrentDownloads = std::max(1, limits.concurrentDownloads);
    m_core->baseFolder = std::move(baseFolder);
    m_core->memory.setMaxCost(limits.memoryBytes);
    m_core->pool.setMaxThreadCount(2);
    m_core->owner = this;
}

NetworkImageCache::~NetworkImageCache() = default;

bool NetworkImageCache::isSupportedUrl(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QString NetworkImageCache::diskFolder() const { return m_core->resolveFolder(); }

QCoro::Task<> NetworkImageCache::resetForSignOut() {
    CorePtr core = m_core;
    ++core->generation;
    core->memory.clear();
    core->downloads.clear();
    core->decodes.clear();
    // Pictures of an earlier run are on disk too, whether or not this run has looked yet.
    const QString folder = core->resolveFolder();
    QFuture<void> emptying = QtConcurrent::run(&core->pool, emptyFolder, folder);
    co_await emptying;
}

QCoro::Task<QString> NetworkImageCache::localFile(QUrl url) {
    requireSupported(url);
    CorePtr core = m_core;
    const QString key = keyOf(url);
    auto fetching = ensureFile(core, url, key);
    co_return co_await fetching;
}

QCoro::Task<QImage> NetworkImageCache::image(QUrl url, QSize size) {
    requireSupported(url);
    CorePtr core = m_core;
    const QString key = keyOf(url);
    const QString memoryKey = sizeKey(key, size);
    if (const QImage *hit = core->memory.object(memoryKey)) co_return *hit;
    if (const auto running = core->decodes.constFind(memoryKey); running != core->decodes.constEnd()) {
        auto waiting = running->wait();
        co_return co_await waiting;
    }
    Completer<QImage> done;
    core->decodes.insert(memoryKey, done);
    spawn(runDecode(core, url, key, size, memoryKey, done), "NetworkImageCache.decode");
    auto waiting = done.wait();
    co_return co_await waiting;
}

} // namespace vintorra
