#include "presentation/utils/file_copy.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace vintorra {

namespace {

bool copyFile(const QString &source, const QString &target) { return QFile::copy(source, target); }

QFuture<bool> startCopy(const QString &source, const QString &target) {
    return QtConcurrent::run(copyFile, source, target);
}

} // namespace

QCoro::Task<bool> copyFileOffThread(QString source, QString target) {
    // Built outside the awaited expression (a GCC 12 pitfall with temporaries in co_await).
    QFuture<bool> copying = startCopy(source, target);
    co_return co_await copying;
}

} // namespace vintorra
