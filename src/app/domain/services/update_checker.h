#pragma once

#include "domain/entities/app_update_info.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the update check needs of the updater: the newer build, or none when the installed one is
// current. A feed that cannot be read throws a kind of ApiException with the user's text.
class UpdateChecker {
public:
    virtual ~UpdateChecker() = default;
    virtual QCoro::Task<std::optional<AppUpdateInfo>> checkForUpdates() = 0;
};

} // namespace vintorra
