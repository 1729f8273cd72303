/*
 * Keeps downloaded files in one folder, named by a sanitized id, with an in-memory map of known
 * paths in front of it. Bytes come in whole through saveFile, which writes them on a worker
 * thread, or as a partial file that partialPath names and adoptFile moves into place. A sign-out
 * raises the generation and clears the partial set before it deletes the folder; both ways in
 * check their mark before they record a path, so work begun earlier is discarded. The worker
 * functions get copies of their arguments and touch no member.
 */
#include "core/services/file_cache_service.h"

#include "core/logging/api_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace vintorra {

namespace {

// Runs on a worker thread: writes "<id>.tmp", then renames it over "<id>". Returns an error text,
// empty on success.
QString writeAtomically(const QString &folder, const QString &name, const QByteArray &bytes) {
    const QString target = QDir(folder).filePath(name);
    const QString temporary = target + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return file.errorString();
    // A short write counts as a failure, so a truncated file is never renamed into place. The
    // error text is read before close(), which resets it.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.close();
        QFile::remove(temporary);
        return error;
    }
    file.close();
    // QFile::rename does not overwrite an existing file, so the previous copy has to go first.
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        return QStringLiteral("cannot rename %1").arg(temporary);
    }
    return {};
}

bool removeFolder(const QString &folder) { return QDir(folder).removeRecursively(); }

} // namespace

FileCacheService::FileCacheService(std::shared_ptr<ApiLogger> logger, QString baseFolder)
    : m_logger(std::move(logger)), m_baseFolder(std::move(baseFolder)) {}

// Other characters are dropped, not replaced: "../a.b" becomes "ab". An id with nothing left gives
// an empty name, which the callers reject or treat as not cached.
QString FileCacheService::sanitizeFileId(const QString &fileId) {
    QString out;
    out.reserve(fileId.size());
    for (const QChar ch : fileId) {
        const char16_t c = ch.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')
            out.append(ch);
    }
    return out;
}

// Only works out the path and creates nothing, so a sign-out can look for the folder without
// making it. Empty when no base location is known.
QString FileCacheService::folderPath() const {
    if (!m_cacheFolder.isEmpty()) return m_cacheFolder;
    const QString base = m_baseFolder.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : m_baseFolder;
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("file_cache"));
}

QString FileCacheService::cacheFolder() {
    const QString folder = folderPath();
    // Made again after a sign-out removed it.
    if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("Cannot create the file cache folder");
    m_cacheFolder = folder;
    return m_cacheFolder;
}

QCoro::Task<QString> FileCacheService::saveFile(QString fileId, QByteArray bytes) {
    const QString name = sanitizeFileId(fileId);
    if (name.isEmpty()) throw std::invalid_argument("Invalid fileId for caching");
    const QString folder = cacheFolder();
    // Read before the bytes are moved into the worker's arguments, because the log line needs it
    // afterwards.
    const qsizetype size = bytes.size();
    // Taken before the suspension: if it is 3 here and a sign-out makes it 4 during the write, the
    // comparison after the await discards the file.
    const quint64 generation = m_generation;
    const QString error = co_await QtConcurrent::run(writeAtomically, folder, name, std::move(bytes));
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    const QString path = QDir(folder).filePath(name);
    if (generation != m_generation) {
        // Written for the user who signed out meanwhile.
        QFile::remove(path);
        throw std::runtime_error("The file cache was emptied while the file was written");
    }
    m_paths.insert(name, path);
    if (m_logger)
        m_logger->debug(QStringLiteral("FileCacheService: cached file %1 (%2 bytes)").arg(name).arg(size));
    co_return path;
}

QString FileCacheService::partialPath(const QString &fileId) {
    const QString name = sanitizeFileId(fileId);
    if (name.isEmpty()) throw std::invalid_argument("Invalid fileId for caching");
    const QString partial = QDir(cacheFolder()).filePath(name + QStringLiteral(".part"));
    m_partials.insert(partial);
    return partial;
}

QString FileCacheService::adoptFile(const QString &fileId, const QString &partialPath) {
    const QString name = sanitizeFileId(fileId);
    if (name.isEmpty()) throw std::invalid_argument("Invalid fileId for caching");
    // Taking the path out of the set also means that adopting it again needs a new partialPath
    // call. Nothing below suspends, so a sign-out on the same thread cannot come between this
    // check and the rename.
    if (!m_partials.remove(partialPath)) {
        // Begun for the user who signed out meanwhile.
        QFile::remove(partialPath);
        throw std::runtime_error("The file cache was emptied while the file was downloaded");
    }
    const QString target = QDir(cacheFolder()).filePath(name);
    QFile::remove(target);
    if (!QFile::rename(partialPath, target)) {
        QFile::remove(partialPath);
        throw std::runtime_error(QStringLiteral("cannot rename %1").arg(partialPath).toStdString());
    }
    m_paths.insert(name, target);
    return target;
}

QCoro::Task<std::optional<QString>> FileCacheService::getCachedFilePath(QString fileId, qint64 expectedSize) {
    const QString name = sanitizeFileId(fileId);
    if (name.isEmpty()) co_return std::nullopt;
    QString path = m_paths.value(name);
    // A missing or stale map entry gives way to the path the name has in the folder. cacheFolder()
    // creates that folder if needed, so even a lookup throws when this fails.
    if (path.isEmpty() || !QFileInfo::exists(path)) path = QDir(cacheFolder()).filePath(name);
    const QFileInfo file(path);
    if (!file.exists()) {
        m_paths.remove(name);
        co_return std::nullopt;
    }
    // A size of zero or less skips the check. With 1000 expected and 640 bytes on disk, the file
    // is removed and nothing is answered.
    if (expectedSize > 0 && file.size() != expectedSize) {
        if (m_logger)
            m_logger->warning(QStringLiteral("FileCacheService: dropped cached file %1 (%2 bytes, its record says %3)")
                                  .arg(name)
                                  .arg(file.size())
                                  .arg(expectedSize));
        QFile::remove(path);
        m_paths.remove(name);
        co_return std::nullopt;
    }
    m_paths.insert(name, path);
    co_return path;
}

QCoro::Task<> FileCacheService::resetForSignOut() {
    // These marks change before the first suspension, so a save or download still under way is
    // already stale while the worker deletes the folder.
    ++m_generation;
    m_paths.clear();
    m_partials.clear();
    const QString folder = folderPath();
    if (folder.isEmpty() || !QFileInfo::exists(folder)) co_return;
    QFuture<bool> removing = QtConcurrent::run(removeFolder, folder);
    const bool removed = co_await removing;
    if (!removed) throw std::runtime_error(QStringLiteral("Cannot empty the file cache %1").arg(folder).toStdString());
}

} // namespace vintorra
