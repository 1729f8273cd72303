/*
 * Turns a pending upload into the file part of a message, with an empty id until one is reserved.
 */
#include "domain/entities/pending_attachment.h"

namespace vintorra {

FileAttachment PendingAttachment::sentFile() const {
    FileAttachment file;
    file.fileId = fileId.value_or(QString());
    file.fileType = fileType.value_or(QStringLiteral("document"));
    file.fileName = fileName;
    file.mimeType = mimeType;
    file.fileSize = fileSize;
    file.status = status == AttachmentUploadStatus::uploaded ? FileAttachmentStatus::ready : FileAttachmentStatus::uploading;
    // An unset width or height leaves FileAttachment's own default in place.
    if (width) file.width = *width;
    if (height) file.height = *height;
    return file;
}

} // namespace vintorra
