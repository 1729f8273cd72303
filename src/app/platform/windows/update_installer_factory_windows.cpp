/*
 * Supplies the updater with a script installer that launches programs through
 * QProcess::startDetached, so a started process keeps running after this application exits.
 */
#include "data/services/updater/script_update_installer.h"

#include <QProcess>

namespace vintorra {

std::unique_ptr<UpdateInstaller> createUpdateInstaller(UpdateInstallerContext context) {
    return std::make_unique<ScriptUpdateInstaller>(std::move(context), [](const QString &program,
                                                                          const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    });
}

} // namespace vintorra
