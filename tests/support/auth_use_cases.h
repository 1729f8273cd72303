/*
 * Builds the account use cases over the two repositories given to the constructor and passes them,
 * with the caller's services, to an AuthProvider. Construct it first, then call dependencies() for
 * the argument the provider takes. Only the profile use case works on the user repository; the
 * others rest on the account repository.
 */
#pragma once

#include "data/datasources/websocket/session_event_decoder.h"
#include "domain/use_cases/auth/delete_account_use_case.h"
#include "domain/use_cases/auth/handle_registration_flow_use_case.h"
#include "domain/use_cases/auth/login_use_case.h"
#include "domain/use_cases/auth/logout_use_case.h"
#include "domain/use_cases/auth/refresh_token_use_case.h"
#include "domain/use_cases/auth/register_use_case.h"
#include "domain/use_cases/auth/resend_verification_use_case.h"
#include "domain/use_cases/auth/restore_account_use_case.h"
#include "domain/use_cases/auth/update_email_use_case.h"
#include "domain/use_cases/auth/verify_email_use_case.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "presentation/providers/auth_provider.h"

namespace vintorra::testing {

// The account use cases an AuthProvider runs on, built over one account and one user repository,
// so fixtures over a fake or a real connection assemble the holder the same way.
struct AuthUseCases {
    AuthUseCases(AuthRepository &accounts, UserRepository &users)
        : login{accounts}, registerUseCase{accounts}, registration{registerUseCase}, logout{accounts},
          verifyEmail{accounts}, updateEmail{accounts}, resend{accounts}, deleteAccount{accounts}, restore{accounts},
          refresh{accounts}, profile{users} {}

    // Pass the same account repository as to the constructor; with another one the provider and
    // its use cases would work on different accounts.
    AuthProvider::Dependencies dependencies(AuthRepository &accounts, SessionEventDecoder &sessionEvents, EventBus &bus,
                                            DeviceInfoService &deviceInfo, ConnectionManager &manager,
                                            SessionScope &scope, const ApiConfig &config, Clock &clock) {
        // The values are matched by position, so their order must follow the fields of
        // Dependencies. registerUseCase is absent because registration wraps it.
        return AuthProvider::Dependencies{login,   registration, logout,   verifyEmail, updateEmail, resend,
                                          deleteAccount, restore, refresh, profile, accounts,   sessionEvents,
                                          bus,     deviceInfo,   manager,  scope,       config,      clock};
    }

    LoginUseCase login;
    // Must stay above registration, which is built from it: members are initialised in declaration
    // order, whatever the constructor's list says.
    RegisterUseCase registerUseCase;
    HandleRegistrationFlowUseCase registration;
    LogoutUseCase logout;
    VerifyEmailUseCase verifyEmail;
    UpdateEmailUseCase updateEmail;
    ResendVerificationUseCase resend;
    DeleteAccountUseCase deleteAccount;
    RestoreAccountUseCase restore;
    RefreshTokenUseCase refresh;
    GetCurrentUserProfileUseCase profile;
};

}  // namespace vintorra::testing
