/*
 * Keeps records of uploaded files in memory and their bytes in a temporary folder that lasts as
 * long as the store. reserve creates a record with an upload deadline, and the path helpers say
 * where its content belongs. sign issues expiring query parameters for an operation on a file, and
 * check verifies them with the same per-store key, so links from another store instance are
 * refused.
 */
#include "file_store.h"

#include "password_hasher.h"

#include "core/utils/clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMessageAuthenticationCode>
#include <QUuid>

#include <stdexcept>

namespace vintorra::devservice {

FileStore::FileStore(Clock &clock)
    : m_clock(clock), m_folder(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vintorra-devfiles-XXXXXX"))),
      m_key(newSecretToken(32).toLatin1()) {
    if (!m_folder->isValid()) throw std::runtime_error("cannot create the file storage folder");
}

FileStore::~FileStore() = default;

QString FileStore::pathOf(const QString &id) const { return m_folder->filePath(id); }

QString FileStore::partialPathOf(const QString &id, int attempt) const {
    // Attempt 0 gives "<id>.part" and attempt 2 "<id>.2.part", so attempts do not write over each
    // other.
    const QString suffix = attempt == 0 ? QStringLiteral(".part") : QStringLiteral(".%1.part").arg(attempt);
    return m_folder->filePath(id + suffix);
}

QByteArray FileStore::head(const StoredFile &file, qint64 count) const {
    // A record without a path and a file that cannot be opened both give empty bytes, just like an
    // empty file.
    if (file.path.isEmpty()) return {};
    QFile stored(file.path);
    return stored.open(QIODevice::ReadOnly) ? stored.read(count) : QByteArray();
}

QByteArray FileStore::contentOf(const StoredFile &file) const {
    if (file.path.isEmpty()) return {};
    QFile stored(file.path);
    return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
}

// The returned reference points to the shared object, not into the container, so adding further
// files does not invalidate it.
StoredFile &FileStore::reserve(const QString &ownerId, const QString &fileName, const QString &mimeType,
                               const QString &fileType, const QString &spaceId, qint64 size) {
    auto file = std::make_shared<StoredFile>();
    file->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    file->ownerId = ownerId;
    file->fileName = fileName;
    file->mimeType = mimeType;
    file->fileType = fileType;
    file->spaceId = spaceId;
    file->declaredSize = size;
    file->uploadExpiresAt = m_clock.now().addSecs(kUploadWindowSeconds);
    m_files.insert(file->id, file);
    return *file;
}

StoredFile *FileStore::file(const QString &id) {
    const auto it = m_files.constFind(id);
    return it == m_files.constEnd() ? nullptr : it->get();
}

QByteArray FileStore::mac(const QString &operation, const QString &fileId, qint64 expires) const {
    // Binding operation, id and expiry together means a signature for one operation or file does
    // not fit another, nor a changed expiry.
    const QByteArray message = operation.toUtf8() + '\n' + fileId.toUtf8() + '\n' + QByteArray::number(expires);
    return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QUrlQuery FileStore::sign(const QString &operation, const QString &fileId, const QDateTime &expiresAt) const {
    const qint64 expires = expiresAt.toSecsSinceEpoch();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("expires"), QString::number(expires));
    query.addQueryItem(QStringLiteral("signature"), QString::fromLatin1(mac(operation, fileId, expires)));
    return query;
}

FileStore::Access FileStore::check(const QString &operation, const QString &fileId, const QUrlQuery &query) const {
    bool ok = false;
    const qint64 expires = query.queryItemValue(QStringLiteral("expires")).toLongLong(&ok);
    if (!ok) return Access::Forged;
    const QByteArray given = query.queryItemValue(QStringLiteral("signature"), QUrl::FullyDecoded).toLatin1();
    // The signature is compared before the time, so Expired is answered only for links this store
    // really signed.
    if (!constantTimeEquals(given, mac(operation, fileId, expires))) return Access::Forged;
    // A link is already expired in the very second it names: with expires 1000 it works at 999 but
    // not at 1000.
    return expires <= m_clock.now().toSecsSinceEpoch() ? Access::Expired : Access::Ok;
}

bool contentMatchesType(const QByteArray &bytes, const QString &mimeType) {
    const QString type = mimeType.toLower();
    if (type == QLatin1String("image/png")) return bytes.startsWith("\x89PNG\r\n\x1a\n");
    if (type == QLatin1String("image/jpeg")) return bytes.startsWith("\xff\xd8\xff");
    if (type == QLatin1String("image/gif")) return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
    // Bytes 4 to 7 hold the RIFF length and vary, so they are skipped; fewer than 12 bytes cannot
    // match.
    if (type == QLatin1String("image/webp")) return bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    // Types without a signature listed above are not checked, so true here does not confirm the
    // type.
    return true;
}

} // namespace vintorra::devservice
