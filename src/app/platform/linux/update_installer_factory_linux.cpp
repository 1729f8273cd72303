/*
 * Creates the in-place update installer with a launcher that starts programs detached, so that a
 * started program can outlive the client.
 */
#include "data/services/updater/in_place_update_installer.h"

#include <QProcess>

namespace vintorra {

std::unique_ptr<UpdateInstaller> createUpdateInstaller(UpdateInstallerContext context) {
    return std::make_unique<InPlaceUpdateInstaller>(std::move(context), [](const QString &program,
                                                                           const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    });
}

} // namespace vintorra
