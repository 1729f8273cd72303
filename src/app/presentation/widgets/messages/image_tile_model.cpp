/*
 * Finds the local copy of a tile's image and derives the state to show. A change of file, status
 * or meme flag runs restartLookup, which drops the old path and starts lookUp only for a ready
 * file with an id. The generation number lets only the latest lookup store its result.
 */
#include "presentation/widgets/messages/image_tile_model.h"

#include "core/utils/task.h"
#include "presentation/services/attachment_files.h"
#include "presentation/utils/registered_service.h"

#include <QPointer>

namespace vintorra {

ImageTileModel::ImageTileModel(QObject *parent) : ImageTileModel(registeredService<AttachmentFiles>(), parent) {}

ImageTileModel::ImageTileModel(AttachmentFiles *files, QObject *parent) : QObject(parent), m_files(files) {}

void ImageTileModel::setFileId(const QString &fileId) {
    if (fileId == m_fileId) return;
    m_fileId = fileId;
    Q_EMIT inputChanged();
    restartLookup();
}

void ImageTileModel::setStatus(const QString &status) {
    if (status == m_status) return;
    m_status = status;
    Q_EMIT inputChanged();
    restartLookup();
}

void ImageTileModel::setLinkedMeme(bool linked) {
    if (linked == m_linkedMeme) return;
    m_linkedMeme = linked;
    Q_EMIT inputChanged();
    restartLookup();
}

QString ImageTileModel::state() const {
    // The upload status wins over the meme flag, and "broken" is what remains when no lookup runs
    // and no path is held.
    if (m_status == QLatin1StringView("uploading")) return QStringLiteral("uploading");
    if (m_status == QLatin1StringView("failed")) return QStringLiteral("failed");
    if (m_linkedMeme) return QStringLiteral("meme");
    if (m_looking) return QStringLiteral("loading");
    return m_localPath.isEmpty() ? QStringLiteral("broken") : QStringLiteral("ready");
}

void ImageTileModel::componentComplete() {
    m_complete = true;
    restartLookup();
}

void ImageTileModel::restartLookup() {
    if (!m_complete) return;
    const quint64 generation = ++m_generation;
    m_localPath.clear();
    m_looking = !m_linkedMeme && m_status == QLatin1StringView("ready") && !m_fileId.isEmpty() && m_files;
    Q_EMIT changed();
    if (m_looking) spawn(lookUp(generation, m_fileId), "ImageTileModel.lookUp");
}

// The id is taken by value, so the suspended coroutine keeps its own copy when setFileId replaces
// m_fileId.
QCoro::Task<> ImageTileModel::lookUp(quint64 generation, QString fileId) {
    QPointer<ImageTileModel> self(this);
    QString path;
    try {
        auto fetching = m_files->localFilePath(fileId, m_fileSize);
        path = co_await fetching;
    } catch (...) {
    }
    // The tile may be gone after the wait, so self is tested before m_generation is read. A thrown
    // error arrives here with an empty path and shows as "broken".
    if (!self || generation != m_generation) co_return;
    m_looking = false;
    m_localPath = path;
    Q_EMIT changed();
}

} // namespace vintorra
