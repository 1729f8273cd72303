#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <memory>

class QTemporaryDir;

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

// One upload: reserved over the WebSocket, its bytes PUT to a pre-signed address, then confirmed.
struct StoredFile {
    QString id;
    QString ownerId;
    QString fileName;
    QString mimeType;
    QString fileType;  // "avatar", "space_avatar", …
    QString spaceId;
    qint64 declaredSize = 0;
    QString path;  // where its bytes lie once uploaded
    bool uploaded = false;
    bool confirmed = false;
    QDateTime uploadExpiresAt;
    // PUTs of this file begun so far; each writes a partial file of its own.
    int putAttempts = 0;
};

// Files on disk (in a folder of their own that ends with the store), and the signatures of their pre-signed addresses: an HMAC-SHA256 under a key made
// up per start over the operation, the file id and the expiry, so an address cannot be forged or
// stretched.
class FileStore {
public:
    static constexpr qint64 kUploadWindowSeconds = 15 * 60;
    static constexpr qint64 kDownloadWindowSeconds = 60 * 60;

    explicit FileStore(Clock &clock);
    ~FileStore();

    StoredFile &reserve(const QString &ownerId, const QString &fileName, const QString &mimeType,
                        const QString &fileType, const QString &spaceId, qint64 size);
    StoredFile *file(const QString &id);
    // Where the `attempt`-th PUT of the file (from 0) is written while it arrives, and where the file
    // lies once complete. A client that gave up on a stalled PUT sends the bytes again while the old
    // connection may still be open: each PUT has its own partial file, so the old one, dropped
    // later, removes only its own and never the bytes of the newer one.
    QString partialPathOf(const QString &id, int attempt = 0) const;
    QString pathOf(const QString &id) const;
    // The first `count` bytes of the stored file (its signature), or all of them (small pictures,
    // tests); empty when nothing is stored.
    QByteArray head(const StoredFile &file, qint64 count) const;
    QByteArray contentOf(const StoredFile &file) const;

    // "expires" and "signature" for the query of an address of `operation` ("put", "get").
    QUrlQuery sign(const QString &operation, const QString &fileId, const QDateTime &expiresAt) const;
    enum class Access { Ok, Expired, Forged };
    Access check(const QString &operation, const QString &fileId, const QUrlQuery &query) const;

private:
    QByteArray mac(const QString &operation, const QString &fileId, qint64 expires) const;

    Clock &m_clock;
    std::unique_ptr<QTemporaryDir> m_folder;
    QByteArray m_key;
    QHash<QString, std::shared_ptr<StoredFile>> m_files;
};

// Whether the bytes start like a file of this picture type (PNG, JPEG, GIF, WebP); other types pass.
bool contentMatchesType(const QByteArray &bytes, const QString &mimeType);

} // namespace vintorra::devservice
