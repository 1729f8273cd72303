#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Copies a file to a target that does not exist yet, on a worker thread, so the window stays
// responsive while a large file is copied. The copy is written under a temporary name and renamed
// when whole (QFile::copy), so a failure leaves nothing at the target. Answers whether it worked.
QCoro::Task<bool> copyFileOffThread(QString source, QString target);

} // namespace vintorra
