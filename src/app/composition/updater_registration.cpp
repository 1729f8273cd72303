/*
 * Builds the update service from the build's version macros, the update configuration and the
 * platform installer, then registers it with its check use case and state holder.
 */
#include "composition/updater_registration.h"

#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "data/services/updater/app_update_service.h"
#include "domain/use_cases/updates/check_update_use_case.h"
#include "presentation/providers/app_update_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#ifndef VINTORRA_VERSION
// A build that defines no version reports 0.0.0 with build number 0.
#define VINTORRA_VERSION "0.0.0"
#endif
#ifndef VINTORRA_BUILD_NUMBER
#define VINTORRA_BUILD_NUMBER "0"
#endif

namespace vintorra {

void registerUpdaterDependencies(ServiceLocator &locator) {
    // Taken by value, so this function works on its own copy of the configuration.
    const UpdateConfig config = locator.get<UpdateConfig>();
    Clock *clock = &locator.get<Clock>();
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());

    AppUpdateService::Dependencies dependencies;
    dependencies.config = config;
    dependencies.logger = locator.get<ApiConfig>().logger;
    dependencies.clock = clock;
    dependencies.tempFolder = temp;
    dependencies.programPath = program;
    dependencies.readVersion = [] {
        return AppVersion{QStringLiteral(VINTORRA_VERSION), QStringLiteral(VINTORRA_BUILD_NUMBER)};
    };
    // The installer gets the running program's path and process id, plus a callback that ends the
    // Qt event loop with the given exit code.
    dependencies.installer = createUpdateInstaller(
        {temp, program, QCoreApplication::applicationPid(), clock, [](int code) { QCoreApplication::exit(code); }});
    // Kept in a local because the registry and the state holder both receive this shared pointer;
    // the dependencies are moved from and must not be read afterwards.
    auto service = std::make_shared<AppUpdateService>(std::move(dependencies));
    locator.registerSingleton<AppUpdateService>(service);

    locator.registerFactory<CheckUpdateUseCase>(
        [&locator] { return std::make_shared<CheckUpdateUseCase>(locator.get<AppUpdateService>()); });
    // The holder gets its own CheckUpdateUseCase, separate from the one the factory would create,
    // but both work on the same service.
    locator.registerSingleton<AppUpdateProvider>(std::make_shared<AppUpdateProvider>(
        service, std::make_shared<CheckUpdateUseCase>(*service), *clock, config.autoCheckEnabled));
}

} // namespace vintorra
