/*
 * Carries out the update through two generated script files, because the copying has to happen
 * after this process is gone. Preparing writes both files to the temporary folder and remembers
 * the script host's path; restarting launches that file with the process id and exits. At a later
 * start, the failure note the batch file may have left is read and deleted.
 */
#include "data/services/updater/script_update_installer.h"

#include "data/services/updater/update_scripts.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace vintorra {

namespace {

// QSaveFile writes to a temporary file and puts it under the real name only on commit, so a failed
// write never leaves a half-written script.
void writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

ScriptUpdateInstaller::ScriptUpdateInstaller(UpdateInstallerContext context, StartDetached startDetached)
    : m_context(std::move(context)), m_startDetached(std::move(startDetached)) {}

// The scripts append "\" and a file name themselves, so trailing separators are cut: "C:/Temp/"
// becomes "C:\Temp". A lone "\" is kept.
QString ScriptUpdateInstaller::nativeTemp() const {
    QString temp = m_context.tempFolder;
    temp.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (temp.endsWith(QLatin1Char('\\')) && temp.size() > 1) temp.chop(1);
    return temp;
}

void ScriptUpdateInstaller::prepare(const QString &newAppFolder) {
    QString folder = newAppFolder;
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const updater::UpdateScriptPaths paths{nativeTemp(), folder, m_context.programPath};
    // Both texts are built before either file is written, so a path that cannot be quoted throws
    // with nothing on disk.
    const QString batch = updater::batchScriptText(paths);
    const QString host = updater::scriptHostText(paths);
    const QString dir = m_context.tempFolder;
    writeFile(QDir(dir).filePath(QLatin1String(updater::kBatchFileName)), updater::encodeBatchScript(batch));
    const QString hostPath = QDir(dir).filePath(QLatin1String(updater::kScriptHostFileName));
    writeFile(hostPath, updater::encodeScriptHost(host));
    // Set last, once both files exist; restart() takes its presence as the sign that there is a
    // script to launch.
    m_scriptHostPath = QDir::toNativeSeparators(hostPath);
}

QCoro::Task<> ScriptUpdateInstaller::restart() {
    if (m_scriptHostPath) {
        if (!m_startDetached(QStringLiteral("wscript.exe"),
                             {*m_scriptHostPath, QString::number(m_context.processId)}))
            throw std::runtime_error("wscript.exe could not be started");
        // Half a second is well inside the three seconds the batch file waits before it ends the
        // process by force.
        co_await m_context.clock->delay(500ms);
    }
    m_context.exitProcess(0);
}

std::optional<QString> ScriptUpdateInstaller::takePreviousFailure() {
    QFile note(QDir(m_context.tempFolder).filePath(QLatin1String(updater::kInstallFailureFileName)));
    if (!note.exists()) return std::nullopt;
    QString text;
    // The batch file's echo ends the note with a line break, which trimming removes. The note is
    // deleted even when it cannot be read, and an empty or unreadable one still yields the general
    // text below.
    if (note.open(QIODevice::ReadOnly)) text = QString::fromUtf8(note.readAll()).trimmed();
    note.close();
    note.remove();
    return text.isEmpty() ? QStringLiteral("the update could not be installed") : text;
}

} // namespace vintorra
