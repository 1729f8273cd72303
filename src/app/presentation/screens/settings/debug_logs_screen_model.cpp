/*
 * Supplies the debug-logs model with its services from the registry and with the platform's
 * standard folders.
 */
#include "presentation/screens/settings/debug_logs_screen_model.h"

#include "core/di/service_locator.h"
#include "domain/repositories/storage_repository.h"
#include "platform/file_reveal_service.h"

#include <QStandardPaths>

namespace vintorra {

namespace {

DebugLogsModel::Folders platformFolders() {
    // The order must match the fields of Folders: application data, downloads, documents. Qt
    // returns an empty string for a location it cannot determine, which saveLogs handles for
    // downloads.
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}

} // namespace

DebugLogsScreenModel::DebugLogsScreenModel(QObject *parent)
    : DebugLogsModel(getIt<StorageRepository>(), getIt<Clock>(), getIt<FileRevealServiceInterface>(), platformFolders(),
                     parent) {}

} // namespace vintorra
