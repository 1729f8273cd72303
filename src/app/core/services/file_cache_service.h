#pragma once

#include "core/session/session_scoped.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiLogger;

// Downloaded files kept under "file_cache" in the application-support folder, by file id. The
// file name is the id reduced to ASCII letters, digits, "-" and "_", so no id can name a path
// outside the folder; files cached in an earlier run are found by that name.
//
// The files are the signed-in user's: a sign-out empties the folder, and a download or save that
// began before it ends without leaving its file behind.
class FileCacheService : public SessionScoped {
public:
    // `baseFolder` empty: the application-support folder.
    explicit FileCacheService(std::shared_ptr<ApiLogger> logger, QString baseFolder = {});

    // Writes the bytes (off the UI thread) under a temporary name and renames it into place, so a
    // reader never sees a half-written file. Fails with std::invalid_argument "Invalid fileId for
    // caching" when the id reduces to nothing, and with the file error otherwise.
    QCoro::Task<QString> saveFile(QString fileId, QByteArray bytes);
    // The cached file of the id. With `expectedSize` above 0 (the size the file's record gives), a
    // cached file of another size is not the file: it is removed and none is answered, so a copy
    // cut short (or kept by an older version that cached whatever arrived) is fetched anew.
    QCoro::Task<std::optional<QString>> getCachedFilePath(QString fileId, qint64 expectedSize = 0);

    // A download is written, as it arrives, to this path beside its final place (same folder, so
    // the move into place is a rename); `adoptFile` then moves it in and answers the final path.
    // Both fail like `saveFile` for an id that reduces to nothing; `adoptFile` throws
    // std::runtime_error when the move fails, and when the cache was emptied since the partial path
    // was handed out (the partial file is removed then).
    QString partialPath(const QString &fileId);
    QString adoptFile(const QString &fileId, const QString &partialPath);

    static QString sanitizeFileId(const QString &fileId);

    // Removes every cached file (off the UI thread) and forgets the downloads under way.
    QCoro::Task<> resetForSignOut() override;

private:
    QString folderPath() const;
    QString cacheFolder();

    std::shared_ptr<ApiLogger> m_logger;
    QString m_baseFolder;
    QString m_cacheFolder;
    QHash<QString, QString> m_paths;
    // The partial files handed out since the last sign-out: only these may move into place.
    QSet<QString> m_partials;
    quint64 m_generation = 0;  // raised at every sign-out
};

} // namespace vintorra
