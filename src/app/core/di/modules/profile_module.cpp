/*
 * Registers the user, file and session repositories as ready objects and their use cases as
 * factories that run at the first lookup. The client, configuration and logger must be present
 * beforehand, because the repositories are constructed immediately. The member profile holder is
 * deferred like the use cases.
 */
#include "core/di/modules/profile_module.h"

#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/file_repository_impl.h"
#include "data/repositories/session_repository_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "domain/use_cases/files/upload_avatar_use_case.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "domain/use_cases/users/get_user_public_profile_use_case.h"
#include "domain/use_cases/users/list_sessions_use_case.h"
#include "domain/use_cases/users/revoke_all_sessions_use_case.h"
#include "domain/use_cases/users/revoke_session_use_case.h"
#include "domain/use_cases/users/update_profile_use_case.h"
#include "presentation/providers/member_profile_provider.h"

namespace vintorra {

namespace {

// As is the type the object is registered and looked up under, by default the use case itself. The
// registry stores untyped pointers and casts them back to the lookup type, so the conversion from
// UseCase to As has to happen here, in the factory's return, and UseCase must derive from As.
template <typename UseCase, typename Repository, typename As = UseCase>
void registerUseCase(ServiceLocator &locator) {
    locator.registerFactory<As>([&locator] { return std::make_shared<UseCase>(locator.get<Repository>()); });
}

} // namespace

void registerProfileDependencies(ServiceLocator &locator) {
    auto &client = locator.get<WebSocketClient>();
    const auto &config = locator.get<ApiConfig>();
    const auto &logger = locator.get<ApiLogger>();
    locator.registerSingleton<UserRepository>(std::make_shared<UserRepositoryImpl>(client, config, logger));
    locator.registerSingleton<FileRepository>(std::make_shared<FileRepositoryImpl>(client, config, logger));
    locator.registerSingleton<SessionRepository>(std::make_shared<SessionRepositoryImpl>(client, config, logger));

    registerUseCase<GetCurrentUserProfileUseCase, UserRepository>(locator);
    registerUseCase<GetUserPublicProfileUseCase, UserRepository>(locator);
    registerUseCase<UpdateProfileUseCase, UserRepository>(locator);
    registerUseCase<UploadAvatarUseCase, FileRepository>(locator);
    // The same class under a second key, for the spaces area's picture upload. Each key has its
    // own factory and cache entry, so the two lookups give two objects sharing one FileRepository.
    registerUseCase<UploadAvatarUseCase, FileRepository, AvatarUploader>(locator);

    registerUseCase<ListSessionsUseCase, SessionRepository>(locator);
    registerUseCase<RevokeSessionUseCase, SessionRepository>(locator);
    registerUseCase<RevokeAllSessionsUseCase, SessionRepository>(locator);

    // EventBus and Clock are looked up when the holder is first requested, so they need not be
    // registered when this function runs. The result is cached, so later lookups share one holder.
    locator.registerFactory<MemberProfileProvider>([&locator] {
        return std::make_shared<MemberProfileProvider>(locator.get<EventBus>(), locator.get<GetUserPublicProfileUseCase>(),
                                                       locator.get<ApiLogger>(), locator.get<Clock>());
    });
}

} // namespace vintorra
