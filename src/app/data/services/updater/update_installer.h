#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the install step needs of the running process.
struct UpdateInstallerContext {
    QString tempFolder;   // the user's temporary folder
    QString programPath;  // the running program's full path, in the platform's own separators
    qint64 processId = 0;
    Clock *clock = nullptr;
    std::function<void(int)> exitProcess;  // ends the client with an exit code
};

// The last step of an update: put the unpacked build in place of the installation and start it.
// Windows does it from generated scripts after the client has ended; elsewhere the files are copied
// in place first and the program is started again.
class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
    // Readies the new application folder; throws std::runtime_error with the detail.
    virtual void prepare(const QString &newAppFolder) = 0;
    // Starts the installation and ends the client; throws std::runtime_error when it cannot, and
    // then the client keeps running.
    virtual QCoro::Task<> restart() = 0;
    // The failure the previous run's install step left behind, read once and removed.
    virtual std::optional<QString> takePreviousFailure() = 0;
};

// The platform's installer (platform/windows or platform/linux).
std::unique_ptr<UpdateInstaller> createUpdateInstaller(UpdateInstallerContext context);

} // namespace vintorra
