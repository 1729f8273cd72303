#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include "domain/entities/upload_source.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// A reserved upload: where to PUT the bytes and the new file's id.
struct UploadUrlResult {
    QString uploadUrl;
    QString fileId;
};

// File bytes to and from the service: an upload is reserved over the WebSocket
// ("file.get_upload_url"), PUT to the pre-signed address, and confirmed ("file.confirm_upload"); a
// download asks for a short-lived address ("file.get_download_url") and keeps the file in the local
// file cache. Chat files, avatars, space pictures and sounds differ only in the file type they pass.
// Operations throw kinds of ApiException.
class FileRepository {
public:
    using Progress = std::function<void(double)>;  // fraction 0.0 … 1.0

    virtual ~FileRepository() = default;

    // File types beginning with "chat_" need both the space and the conversation.
    virtual QCoro::Task<UploadUrlResult> getUploadUrl(QString fileName, qint64 fileSize, QString fileType,
                                                      QString mimeType, std::optional<QString> spaceId,
                                                      std::optional<QString> conversationId = std::nullopt) = 0;
    // One PUT with the content type and length; with a progress callback the body goes out in
    // slices of 65,536 bytes, each reported (end of slice ÷ total) just before it is sent. A file
    // is read as it goes, never whole.
    virtual QCoro::Task<> uploadFileToUrlWithProgress(QString uploadUrl, UploadSource body, QString contentType,
                                                      Progress onProgress = {}) = 0;
    // The same PUT as "image/png" without progress (avatars and space pictures).
    virtual QCoro::Task<> uploadFileToUrl(QString uploadUrl, QByteArray bytes) = 0;
    // The confirmed file id (the reply's, else the given one).
    virtual QCoro::Task<QString> confirmUpload(QString fileId, QString fileName, qint64 fileSize, QString mimeType,
                                               std::optional<QString> fileType = std::nullopt,
                                               std::optional<QString> spaceId = std::nullopt) = 0;

    // A signed GET address of the file, reused until 300 s before the service's expiry.
    virtual QCoro::Task<QString> getDownloadUrl(QString fileId) = 0;
    // Drops the kept address of the file, so the next getDownloadUrl asks the service again (the
    // kept one was refused before its time, e.g. by a player).
    virtual void forgetDownloadUrl(const QString &fileId) = 0;
    // The path of the file's local copy, downloaded into the file cache when it is not there yet.
    // Callers asking for the same file at once share one download; each progress callback hears the
    // fractions reported after it joined (only when the response declares its length) and a final 1.0.
    // `recordedSize` is the size the file's record gives (0 or less: unknown): a download never takes
    // more, and a cached copy of another size is fetched anew. Only a whole download is kept.
    virtual QCoro::Task<QString> getLocalFilePath(QString fileId, qint64 recordedSize, Progress onProgress = {}) = 0;
};

} // namespace vintorra
