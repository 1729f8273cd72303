/*
 * Builds the security page's sessions holder by passing the base class the use cases for listing
 * and revoking sessions, plus the clock, all from the registry.
 */
#include "presentation/screens/settings/security_screen_model.h"

#include "core/di/service_locator.h"
#include "domain/use_cases/users/list_sessions_use_case.h"
#include "domain/use_cases/users/revoke_all_sessions_use_case.h"
#include "domain/use_cases/users/revoke_session_use_case.h"

namespace vintorra {

SecurityScreenModel::SecurityScreenModel(QObject *parent)
    : SessionsProvider(getIt<ListSessionsUseCase>(), getIt<RevokeSessionUseCase>(), getIt<RevokeAllSessionsUseCase>(),
                       getIt<Clock>(), parent) {}

} // namespace vintorra
