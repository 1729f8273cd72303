/*
 * Builds every notification use case on one repository object, which in turn gets the client,
 * config and logger the caller passes in. A test or a larger fixture takes the use cases from here
 * instead of wiring each one.
 */
#pragma once

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"

#include "data/repositories/notification_repository_impl.h"
#include "domain/use_cases/notifications/deactivate_push_endpoint_use_case.h"
#include "domain/use_cases/notifications/get_notification_settings_use_case.h"
#include "domain/use_cases/notifications/mute_use_case.h"
#include "domain/use_cases/notifications/register_push_endpoint_use_case.h"
#include "domain/use_cases/notifications/unmute_use_case.h"
#include "domain/use_cases/notifications/update_notification_settings_use_case.h"

namespace vintorra::testing {

// The "notify." repository over a client, with the six use cases on it.
struct NotificationRequestStack {
    NotificationRequestStack(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger)
        : repo(client, config, logger) {}
    // Must stay the first member: members are constructed in declaration order, and each use case
    // below takes this repository in its initializer.
    NotificationRepositoryImpl repo;
    GetNotificationSettingsUseCase getSettings{repo};
    UpdateNotificationSettingsUseCase updateSettings{repo};
    MuteUseCase mute{repo};
    UnmuteUseCase unmute{repo};
    RegisterPushEndpointUseCase registerEndpoint{repo};
    DeactivatePushEndpointUseCase deactivate{repo};
};

} // namespace vintorra::testing
