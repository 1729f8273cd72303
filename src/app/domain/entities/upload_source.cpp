/*
 * Gives uploads one way to read content that lies either in memory or on disk. A non-empty path
 * decides which: open() and head() then go to the file, otherwise to the held bytes.
 */
#include "domain/entities/upload_source.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace vintorra {

// The size is taken from the member because the parameter has been moved from; this relies on
// m_bytes being declared before m_size.
UploadSource::UploadSource(QByteArray bytes) : m_bytes(std::move(bytes)), m_size(m_bytes.size()) {}

UploadSource UploadSource::fromFile(const QString &path) {
    UploadSource source;
    source.m_path = path;
    const QFileInfo info(path);
    source.m_readable = info.isFile() && info.isReadable();
    source.m_size = source.m_readable ? info.size() : 0;
    return source;
}

std::unique_ptr<QIODevice> UploadSource::open() const {
    if (isFile()) {
        auto file = std::make_unique<QFile>(m_path);
        if (!file->open(QIODevice::ReadOnly)) return nullptr;
        return file;
    }
    auto buffer = std::make_unique<QBuffer>();
    // The buffer keeps its own handle on the data, so the reader does not depend on this source
    // staying alive.
    buffer->setData(m_bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QByteArray UploadSource::head(qint64 count) const {
    if (!isFile()) return m_bytes.left(count);
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
}

} // namespace vintorra
