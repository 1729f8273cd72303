#include "platform/file_reveal_service.h"

#include <QDir>
#include <QProcess>

#include <qcoro/qcoroprocess.h>

namespace vintorra {

// Explorer with the file selected. The arguments go to the process directly, never via a shell;
// Explorer's exit code says nothing useful and is not looked at.
QCoro::Task<bool> revealInSystemFileManager(QString path) {
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(path)));
    const bool started = co_await qCoro(explorer).start();
    if (!started) co_return false;
    co_await qCoro(explorer).waitForFinished();
    co_return true;
}

} // namespace vintorra
