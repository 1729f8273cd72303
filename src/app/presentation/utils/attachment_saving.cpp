#include "presentation/utils/attachment_saving.h"

#include "core/utils/file_naming.h"
#include "platform/file_reveal_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace vintorra {

QCoro::Task<QString> saveAttachmentCopy(AttachmentFiles &files, FileRevealServiceInterface &reveal, QString fileId,
                                        QString fileName, QString folder, AttachmentFiles::Progress onProgress) {
    auto fetching = files.localFilePath(fileId, std::move(onProgress));
    const QString source = co_await fetching;
    if (!QFileInfo(source).isFile()) throw std::runtime_error("Source file not found");
    if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("No folder to save into");
    auto resolving = resolveTargetFile(folder, fileName);
    const QString target = co_await resolving;
    // QFile::copy writes under a temporary name and renames, so a failure leaves nothing behind.
    if (!QFile::copy(source, target)) throw std::runtime_error("Could not copy the file");
    reveal.trackDownload(fileId, target);
    co_return target;
}

} // namespace vintorra
