/*
 * Saves an attachment as one chain of awaited steps: the local source is obtained first, then the
 * folder is made, a free name is picked in it, the file is copied there and the copy is recorded.
 * A step that fails throws, so the later ones do not run.
 */
#include "presentation/utils/attachment_saving.h"

#include "core/utils/file_naming.h"
#include "platform/file_reveal_service.h"
#include "presentation/utils/file_copy.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace vintorra {

// The strings are taken by value so they live in the coroutine across its suspensions; `files` and
// `reveal` are references and must outlive the task.
QCoro::Task<QString> saveAttachmentCopy(AttachmentFiles &files, FileRevealServiceInterface &reveal, QString fileId,
                                        qint64 fileSize, QString fileName, QString folder,
                                        AttachmentFiles::Progress onProgress) {
    auto fetching = files.localFilePath(fileId, fileSize, std::move(onProgress));
    const QString source = co_await fetching;
    if (!QFileInfo(source).isFile()) throw std::runtime_error("Source file not found");
    if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("No folder to save into");
    auto resolving = resolveTargetFile(folder, fileName);
    const QString target = co_await resolving;
    // Off the UI thread: a large file takes a while to copy. A failure leaves nothing behind.
    auto copying = copyFileOffThread(source, target);
    const bool copied = co_await copying;
    if (!copied) throw std::runtime_error("Could not copy the file");
    // Reached only after a successful copy, so a failed save records no path.
    reveal.trackDownload(fileId, target);
    co_return target;
}

} // namespace vintorra
