#include "composition/modules.h"

#include "core/config/api_config.h"
#include "composition/module_helpers.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/random_source.h"
#include "data/datasources/websocket/session_event_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/auth_token_store.h"
#include "data/services/connection_manager_impl.h"
#include "data/services/auth_token_refresher.h"
#include "data/services/session_access_token_source.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/services/connectivity_checker.h"
#include "domain/services/invitation_activation_feed.h"
#include "domain/use_cases/auth/delete_account_use_case.h"
#include "domain/use_cases/invites/invite_use_cases.h"
#include "domain/use_cases/auth/forgot_password_use_case.h"
#include "domain/use_cases/auth/handle_registration_flow_use_case.h"
#include "domain/use_cases/auth/login_use_case.h"
#include "domain/use_cases/auth/logout_use_case.h"
#include "domain/use_cases/auth/refresh_token_use_case.h"
#include "domain/use_cases/auth/register_use_case.h"
#include "domain/use_cases/auth/resend_verification_use_case.h"
#include "domain/use_cases/auth/reset_password_use_case.h"
#include "domain/use_cases/auth/restore_account_use_case.h"
#include "domain/use_cases/auth/update_email_use_case.h"
#include "domain/use_cases/auth/verify_email_use_case.h"
#include "domain/use_cases/auth/wait_for_invitation_activation_use_case.h"
#include "core/session/session_scope.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "platform/connectivity_monitor.h"
#include "platform/device_info_service.h"
#include "presentation/navigation/auth_provider_session_source.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/connection_status_provider.h"

#include <algorithm>

namespace vintorra {

namespace {

// A report of connection kinds is online when it names any kind but "none".
bool isOnline(const QList<ConnectionKind> &kinds) {
    return std::any_of(kinds.cbegin(), kinds.cend(), [](ConnectionKind kind) { return kind != ConnectionKind::none; });
}

AuthProvider::Dependencies authProviderDependencies(ServiceLocator &l) {
    AuthProvider::Dependencies deps{l.get<LoginUseCase>(),
                                    l.get<HandleRegistrationFlowUseCase>(),
                                    l.get<LogoutUseCase>(),
                                    l.get<VerifyEmailUseCase>(),
                                    l.get<UpdateEmailUseCase>(),
                                    l.get<ResendVerificationUseCase>(),
                                    l.get<DeleteAccountUseCase>(),
                                    l.get<RestoreAccountUseCase>(),
                                    l.get<RefreshTokenUseCase>(),
                                    l.get<GetCurrentUserProfileUseCase>(),
                                    l.get<AuthRepository>(),
                                    l.get<SessionEventDecoder>(),
                                    l.get<EventBus>(),
                                    l.get<DeviceInfoService>(),
                                    l.get<ConnectionManager>(),
                                    l.get<SessionScope>(),
                                    l.get<ApiConfig>(),
                                    l.get<Clock>()};
    if (l.isRegistered<ConnectivityChecker>()) deps.connectivityChecker = &l.get<ConnectivityChecker>();
    // The spaces area registers the invitation use case after this one; it is looked up when a
    // sign-in first asks, and a start without it checks nothing.
    deps.pendingInvitations = [&l]() -> QCoro::Task<Result<QList<PendingInvitation>>> {
        if (!l.isRegistered<GetPendingInvitationsUseCase>())
            return []() -> QCoro::Task<Result<QList<PendingInvitation>>> {
                co_return Result<QList<PendingInvitation>>::success({});
            }();
        return l.get<GetPendingInvitationsUseCase>().execute();
    };
    return deps;
}

} // namespace

// The accounts area: token store, refresher and account requests, the account use cases, the
// accounts side of the connection manager's token refresh, and the authentication state holder.
void registerAuthDependencies(ServiceLocator &locator) {
    auto &config = locator.get<ApiConfig>();
    auto &client = locator.get<WebSocketClient>();
    auto &clock = locator.get<Clock>();
    auto &logger = locator.get<ApiLogger>();
    registerFrameDecoder<SessionEventDecoder>(locator);

    auto store = std::make_shared<AuthTokenStore>(locator.get<StorageRepository>(), clock);
    locator.registerSingleton<AuthTokenStore>(store);
    auto refresher = std::make_shared<AuthTokenRefresher>(client, *store, config, clock);
    locator.registerSingleton<AuthTokenRefresher>(refresher);
    locator.registerSingleton<AuthRepository>(
        std::make_shared<AuthRepositoryImpl>(client, logger, config, *store, *refresher));

    registerUseCaseOn<LoginUseCase, AuthRepository>(locator);
    registerUseCaseOn<RegisterUseCase, AuthRepository>(locator);
    registerUseCaseOn<LogoutUseCase, AuthRepository>(locator);
    registerUseCaseOn<VerifyEmailUseCase, AuthRepository>(locator);
    registerUseCaseOn<UpdateEmailUseCase, AuthRepository>(locator);
    registerUseCaseOn<ResendVerificationUseCase, AuthRepository>(locator);
    registerUseCaseOn<RefreshTokenUseCase, AuthRepository>(locator);
    registerUseCaseOn<ForgotPasswordUseCase, AuthRepository>(locator);
    registerUseCaseOn<ResetPasswordUseCase, AuthRepository>(locator);
    registerUseCaseOn<HandleRegistrationFlowUseCase, RegisterUseCase>(locator);
    registerUseCaseOn<DeleteAccountUseCase, AuthRepository>(locator);
    registerUseCaseOn<RestoreAccountUseCase, AuthRepository>(locator);
    // The invitation notices are decoded by the spaces area, which registers after this one.
    locator.registerFactory<WaitForInvitationActivationUseCase>([&locator] {
        return std::make_shared<WaitForInvitationActivationUseCase>(locator.get<InvitationActivationFeed>(),
                                                                    locator.get<EventBus>(),
                                                                    locator.get<LoggerInterface>(), locator.get<Clock>());
    });

    // The connection manager's proactive and reconnect refreshes go through the same refresh use
    // case (and so the same one-flight refresher) as the start-up check.
    auto tokens = std::make_shared<SessionAccessTokenSource>(locator.get<RefreshTokenUseCase>(),
                                                             locator.get<AuthRepository>(),
                                                             locator.get<DeviceInfoService>());
    locator.registerSingleton<AccessTokenSource>(tokens);
    auto connection = std::make_shared<ConnectionManagerImpl>(
        config, client, locator.get<EventBus>(), clock, locator.get<Random>(), locator.get<ConnectivityChecker>(),
        locator.get<ConnectivityMonitor>(), *tokens);
    locator.registerSingleton<ConnectionManager>(connection);
    // The banner's retry asks the manager for a fresh series; the manager outlives the holder, both
    // living until the process ends.
    ConnectionManager *manager = connection.get();
    locator.registerSingleton<ConnectionStatusProvider>(std::make_shared<ConnectionStatusProvider>(
        locator.get<EventBus>(), clock, [manager] { manager->retryConnection(); }));

    // Created at its first lookup (by the conversation list holder, or the start screens below), so
    // the start-up check begins while the registry is still being filled and cannot progress before
    // it is done.
    locator.registerFactory<AuthProvider>([&locator] {
        auto provider = std::make_shared<AuthProvider>(authProviderDependencies(locator));
        // A session that could not be resumed is retried as soon as the system reports a network
        // again, not only on the holder's back-off.
        QObject::connect(&locator.get<ConnectivityMonitor>(), &ConnectivityMonitor::connectivityChanged,
                         provider.get(), [holder = provider.get()](const QList<ConnectionKind> &kinds) {
                             holder->setNetworkAvailable(isOnline(kinds));
                         });
        return provider;
    });
    locator.registerFactory<SessionStateSource>([&locator] {
        return std::make_shared<AuthProviderSessionSource>(locator.get<AuthProvider>(), [&locator]() -> QCoro::Task<> {
            co_await locator.get<WaitForInvitationActivationUseCase>().execute();
        });
    });
}

} // namespace vintorra
