#pragma once

#include "presentation/services/attachment_files.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

class FileRevealServiceInterface;

// Saves an attachment for the user without asking where: its local copy (downloaded into the file
// cache first when needed, with progress) is copied into `folder` (made when missing) under its
// name made safe and free ("report.pdf", then "report_(1).pdf", …; never a path of its own, since
// names come from other people), and the copy is recorded for "show in folder". Gives the saved
// path; throws on any failure, leaving no partial copy.
// `fileSize` is the attachment's recorded size (0 or less when unknown). The copy is made off the
// UI thread.
QCoro::Task<QString> saveAttachmentCopy(AttachmentFiles &files, FileRevealServiceInterface &reveal, QString fileId,
                                        qint64 fileSize, QString fileName, QString folder,
                                        AttachmentFiles::Progress onProgress = {});

} // namespace vintorra
