#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the attachment views need of the file service: a file's short-lived download address (for
// the players) and its local copy in the file cache (for pictures and saving), one download per
// file shared by every view that asks. Failures are thrown.
class AttachmentFiles {
public:
    using Progress = std::function<void(double)>;  // fraction 0.0 … 1.0, 1.0 last

    virtual ~AttachmentFiles() = default;
    virtual QCoro::Task<QString> downloadUrl(QString fileId) = 0;
    // A new address from the service, never the kept one: for a player the kept one failed.
    virtual QCoro::Task<QString> freshDownloadUrl(QString fileId) = 0;
    // `recordedSize`: the attachment's size (0 or less when unknown); see FileRepository.
    virtual QCoro::Task<QString> localFilePath(QString fileId, qint64 recordedSize, Progress onProgress = {}) = 0;
};

} // namespace vintorra
