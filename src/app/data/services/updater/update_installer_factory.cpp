#include "data/services/updater/update_installer.h"

#include <QProcess>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include "data/services/updater/script_update_installer.h"
#else
#include "data/services/updater/in_place_update_installer.h"
#endif

namespace vintorra {

std::unique_ptr<UpdateInstaller> createUpdateInstaller(UpdateInstallerContext context) {
    auto startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
#ifdef Q_OS_WIN
    // Windows cannot replace a running program's files, so a generated script does it after exit.
    return std::make_unique<ScriptUpdateInstaller>(std::move(context), startDetached);
#else
    return std::make_unique<InPlaceUpdateInstaller>(std::move(context), startDetached);
#endif
}

} // namespace vintorra
