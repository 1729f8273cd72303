/*
 * Registers the repositories for users, files and sessions, the use cases over them, the chat
 * upload queue and the bindings behind the account screens. Singletons are built here at once, so
 * their order matters: the file cache comes before the file repository, and that repository before
 * the uploads. Factories only store a lambda that looks its parts up when it runs. Some parts
 * depend on other areas and are left out when those areas have not registered their types by then.
 */
#include "composition/profile_module.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/services/file_cache_service.h"
#include "core/session/session_scope.h"
#include "data/services/file_upload_service.h"
#include "domain/repositories/auth_repository.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/files/upload_chat_file_use_case.h"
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
#include "domain/use_cases/auth/forgot_password_use_case.h"
#include "domain/use_cases/auth/reset_password_use_case.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/screens/auth/auth_provider_auth_port.h"
#include "presentation/screens/profile/auth_provider_account_actions.h"

namespace vintorra {

namespace {

// As is the type the use case is registered under, by default its own. UploadAvatarUseCase uses it
// to appear a second time as AvatarUploader, so callers can ask for the interface alone.
template <typename UseCase, typename Repository, typename As = UseCase>
void registerUseCase(ServiceLocator &locator) {
    // The lambda keeps a reference to the registry, not a copy, so the registry must outlive it.
    // The repository is looked up only when the factory runs.
    locator.registerFactory<As>([&locator] { return std::make_shared<UseCase>(locator.get<Repository>()); });
}

// The account screens over the authentication state holder, when the accounts area provides one.
void registerAccountScreenSeams(ServiceLocator &locator) {
    // Tested once, at registration: the accounts area has to run first, as it does in
    // standardAreaModules, or none of the bindings below exist.
    if (!locator.isRegistered<AuthProvider>()) return;
    locator.registerFactory<AuthPort>([&locator] {
        return std::make_shared<AuthProviderAuthPort>(locator.get<AuthProvider>(), locator.get<ForgotPasswordUseCase>(),
                                                      locator.get<ResetPasswordUseCase>());
    });
    locator.registerFactory<AuthProviderAccountActions>([&locator] {
        return std::make_shared<AuthProviderAccountActions>(
            locator.get<AuthProvider>(), [&locator](const QString &spaceId) {
                // The spaces area registers after the users area, so its holder is looked up on
                // each call and not captured here. Without that holder the answer is false for any
                // space, and the second lookup is not reached.
                return locator.isRegistered<SpacesProvider>() && locator.get<SpacesProvider>().findSpace(spaceId).has_value();
            });
    });
    // Both views of the one object, which the registry keeps alive.
    locator.registerFactory<AccountSessionActions>([&locator] {
        // An aliasing pointer with an empty owner: it points at the object but never deletes it,
        // so dropping this view leaves the actions object alone.
        return std::shared_ptr<AccountSessionActions>(std::shared_ptr<void>(), &locator.get<AuthProviderAccountActions>());
    });
    locator.registerFactory<CurrentUserSource>([&locator] {
        return std::shared_ptr<CurrentUserSource>(std::shared_ptr<void>(), &locator.get<AuthProviderAccountActions>());
    });
}

// The queue of the composer's chat uploads over the file repository; its pending confirmations are
// the signed-in user's and end with the session.
void registerChatUploads(ServiceLocator &locator) {
    // Without either repository there is no upload queue at all, so users of FileUploadService
    // must check that it is registered.
    if (!locator.isRegistered<AuthRepository>() || !locator.isRegistered<StorageRepository>()) return;
    auto &files = locator.get<FileRepository>();
    auto &clock = locator.get<Clock>();
    auto useCase = std::make_shared<UploadChatFileUseCase>(files, clock);
    locator.registerSingleton<UploadChatFileUseCase>(useCase);
    // The service works on the same use case object that was just registered, not on a second one.
    locator.registerSingleton<FileUploadService>(std::make_shared<FileUploadService>(
        *useCase, files, locator.get<EventBus>(), locator.get<StorageRepository>(), locator.get<AuthRepository>(), clock,
        locator.get<ApiLogger>()));
    // The scope is optional here, unlike the repositories: without it the queue still works, but
    // nothing in this function clears it at sign-out. The service is looked up when the callback
    // runs.
    if (locator.isRegistered<SessionScope>())
        locator.get<SessionScope>().join(QStringLiteral("FileUploadService"), typeid(FileUploadService),
                                         [&locator] { return locator.get<FileUploadService>().clearPendingUploads(); });
}

} // namespace

void registerProfileDependencies(ServiceLocator &locator) {
    auto &client = locator.get<WebSocketClient>();
    const auto &config = locator.get<ApiConfig>();
    const auto &logger = locator.get<ApiLogger>();
    locator.registerSingleton<UserRepository>(std::make_shared<UserRepositoryImpl>(client, config, logger));
    // The core module provides the cache; registries built without it get one in the default folder.
    if (!locator.isRegistered<FileCacheService>()) {
        // The scope is joined only for the cache made here; one that was already registered is
        // left as its own module set it up.
        locator.registerSingleton<FileCacheService>(std::make_shared<FileCacheService>(nullptr));
        joinSessionScope<FileCacheService>(locator);
    }
    locator.registerSingleton<FileRepository>(std::make_shared<FileRepositoryImpl>(
        client, config, logger, locator.get<FileCacheService>(), locator.get<Clock>()));
    locator.registerSingleton<SessionRepository>(std::make_shared<SessionRepositoryImpl>(client, config, logger));

    // Must follow the FileRepository registration, because the queue looks that repository up
    // immediately.
    registerChatUploads(locator);

    registerUseCase<GetCurrentUserProfileUseCase, UserRepository>(locator);
    registerUseCase<GetUserPublicProfileUseCase, UserRepository>(locator);
    registerUseCase<UpdateProfileUseCase, UserRepository>(locator);
    registerUseCase<UploadAvatarUseCase, FileRepository>(locator);
    registerUseCase<UploadAvatarUseCase, FileRepository, AvatarUploader>(locator);

    registerUseCase<ListSessionsUseCase, SessionRepository>(locator);
    registerUseCase<RevokeSessionUseCase, SessionRepository>(locator);
    registerUseCase<RevokeAllSessionsUseCase, SessionRepository>(locator);

    locator.registerFactory<MemberProfileProvider>([&locator] {
        return std::make_shared<MemberProfileProvider>(locator.get<EventBus>(), locator.get<GetUserPublicProfileUseCase>(),
                                                       locator.get<ApiLogger>(), locator.get<Clock>());
    });
    joinSessionScope<MemberProfileProvider>(locator);

    registerAccountScreenSeams(locator);
}

} // namespace vintorra
