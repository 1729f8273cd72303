/*
 * Installs an update directly over the running program's folder, in two passes. The new build's
 * folder is remembered first; on restart each of its files is copied next to its destination under
 * a temporary name, and only then are the copies renamed into place and the program launched. An
 * error while copying removes the temporary files and goes on to the caller.
 */
#include "data/services/updater/in_place_update_installer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace vintorra {

namespace {

[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// Staying in the target's own folder keeps the later rename within one file system.
// "/opt/app/client" is staged as "/opt/app/client.update-new".
QString stagedName(const QString &target) { return target + QStringLiteral(".update-new"); }

// Copies beside the target; the installation itself is untouched until every file has arrived.
void stage(const QString &source, const QString &target) {
    const QString targetDir = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(targetDir)) fail(QStringLiteral("cannot create %1").arg(targetDir));
    const QString staged = stagedName(target);
    // QFile::copy refuses to overwrite, so a staged file left by an interrupted attempt has to go
    // first.
    QFile::remove(staged);
    if (!QFile::copy(source, staged)) fail(QStringLiteral("cannot copy %1 to %2").arg(source, staged));
    QFile::setPermissions(staged, QFile::permissions(source));
}

// Renames over the target: a process that still maps the old file keeps it.
void putInPlace(const QString &target) {
    // QFile::rename also refuses an existing destination, hence the removal; a file that is new in
    // this build has nothing to remove.
    if (QFile::exists(target) && !QFile::remove(target)) fail(QStringLiteral("cannot replace %1").arg(target));
    if (!QFile::rename(stagedName(target), target)) fail(QStringLiteral("cannot move %1 into place").arg(target));
}

} // namespace

InPlaceUpdateInstaller::InPlaceUpdateInstaller(UpdateInstallerContext context, StartDetached startDetached)
    : m_context(std::move(context)), m_startDetached(std::move(startDetached)) {}

void InPlaceUpdateInstaller::prepare(const QString &newAppFolder) {
    if (!QFileInfo(newAppFolder).isDir()) fail(QStringLiteral("no folder %1").arg(newAppFolder));
    // Only the path is kept, so the folder must still exist when restart() reads it.
    m_newAppFolder = newAppFolder;
}

QCoro::Task<> InPlaceUpdateInstaller::restart() {
    if (m_newAppFolder) {
        const QDir source(*m_newAppFolder);
        const QDir install = QFileInfo(m_context.programPath).absoluteDir();
        QStringList targets;
        QDirIterator it(source.absolutePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        try {
            while (it.hasNext()) {
                const QString file = it.next();
                // With source "/tmp/new" and install "/opt/app", "/tmp/new/lib/a.so" maps to
                // "/opt/app/lib/a.so". The target is listed before it is staged, so the cleanup
                // below also covers a copy that failed halfway.
                targets.append(install.filePath(source.relativeFilePath(file)));
                stage(file, targets.last());
            }
        } catch (...) {
            for (const QString &target : targets) QFile::remove(stagedName(target));
            throw;
        }
        for (const QString &target : targets) putInPlace(target);
        if (!m_startDetached(m_context.programPath, {}))
            fail(QStringLiteral("cannot start %1").arg(m_context.programPath));
    }
    m_context.exitProcess(0);
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}

} // namespace vintorra
