#include "domain/entities/pending_attachment.h"

namespace vintorra {

QJsonObject PendingAttachment::toPayload() const {
    QJsonObject map{{QStringLiteral("file_id"), fileId.value_or(QString())},
                    {QStringLiteral("file_type"), fileType.value_or(QStringLiteral("document"))},
                    {QStringLiteral("file_name"), fileName},
                    {QStringLiteral("mime_type"), mimeType},
                    {QStringLiteral("file_size"), fileSize},
                    {QStringLiteral("status"), status == AttachmentUploadStatus::uploaded ? QStringLiteral("ready")
                                                                                          : QStringLiteral("uploading")}};
    if (width) map.insert(QStringLiteral("width"), *width);
    if (height) map.insert(QStringLiteral("height"), *height);
    return map;
}

} // namespace vintorra
