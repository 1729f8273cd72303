#pragma once

#include "domain/entities/message_parts.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vintorra {

enum class AttachmentUploadStatus { reserving, uploading, uploaded, failed };

// A file chosen for the next message, with its upload state.
struct PendingAttachment {
    QString id;         // a random UUID made when the file is added
    QString localPath;  // the file on disk (re-read for a retry)
    QString fileName;   // a safe base name
    QString mimeType;
    qint64 fileSize = 0;  // of what is uploaded: the file, or the edited bytes
    // The picture as the image editor left it, kept here in memory (never written to disk); uploaded,
    // retried and shown instead of the file.
    std::optional<QByteArray> editedBytes;
    std::optional<int> width;
    std::optional<int> height;
    bool temporary = false;  // a file made for this attachment (a pasted picture), removed after use
    AttachmentUploadStatus status = AttachmentUploadStatus::reserving;
    double progress = 0.0;
    std::optional<QString> fileId;
    std::optional<QString> fileType;  // "image", "video", "audio" or "document"
    std::optional<QString> error;

    const QString &key() const { return id; }
    bool isImage() const { return mimeType.startsWith(QLatin1String("image/")); }
    bool isReady() const { return fileId.has_value() && status != AttachmentUploadStatus::failed; }
    // The file as the message that carries it names it: ready once the upload is confirmed,
    // uploading until then (a document when the reservation named no kind).
    FileAttachment sentFile() const;
    bool operator==(const PendingAttachment &) const = default;
};

} // namespace vintorra
