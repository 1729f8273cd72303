/*
 * Forwards the attachment views' requests to a borrowed file repository, adding only the step that
 * drops a remembered address before a fresh one is asked for.
 */
#pragma once

#include "domain/repositories/file_repository.h"
#include "presentation/services/attachment_files.h"

namespace vintorra {

// The attachment views' file service: the file repository's download address and local copy.
class RepositoryAttachmentFiles final : public AttachmentFiles {
public:
    explicit RepositoryAttachmentFiles(FileRepository &files) : m_files(files) {}

    QCoro::Task<QString> downloadUrl(QString fileId) override { return m_files.getDownloadUrl(std::move(fileId)); }
    QCoro::Task<QString> freshDownloadUrl(QString fileId) override {
        // Must come first: it makes the repository look the address up anew, and the next line
        // moves fileId away.
        m_files.forgetDownloadUrl(fileId);
        return m_files.getDownloadUrl(std::move(fileId));
    }
    QCoro::Task<QString> localFilePath(QString fileId, qint64 recordedSize, Progress onProgress) override {
        return m_files.getLocalFilePath(std::move(fileId), recordedSize, std::move(onProgress));
    }

private:
    // Held by reference and not owned, so the repository must outlive this object.
    FileRepository &m_files;
};

} // namespace vintorra
