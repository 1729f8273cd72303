#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace vintorra {

// What an upload sends: bytes made here (pictures encoded in memory) or a file on disk, which is
// read slice by slice while it goes out and never whole. Copies share nothing but the description.
class UploadSource {
public:
    UploadSource() = default;
    UploadSource(QByteArray bytes);  // NOLINT: bytes are the plain case
    static UploadSource fromFile(const QString &path);

    bool isFile() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    // The file's size when the source was made (what the reservation declares), or the bytes'.
    qint64 size() const { return m_size; }
    // False for a file that could not be read when the source was made.
    bool isReadable() const { return m_readable; }
    // A reader of the content from its start, open for reading; none when the file cannot be opened.
    std::unique_ptr<QIODevice> open() const;
    // The first `count` bytes (for telling the file's type).
    QByteArray head(qint64 count) const;

private:
    QByteArray m_bytes;
    QString m_path;
    qint64 m_size = 0;
    bool m_readable = true;
};

} // namespace vintorra
