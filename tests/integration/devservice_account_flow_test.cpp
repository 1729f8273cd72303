// The client's whole account stack (WebSocket client, connection manager, token store and refresher,
// repositories, use cases and AuthProvider) against the devservice in-process on loopback: two
// devices of one user, with the ManualClock as the only time.
#include "devservice_test_fixture.h"

#include "core/logging/api_logger.h"
#include "core/session/session_scope.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/auth_token_store.h"
#include "data/repositories/session_repository_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "data/services/auth_token_refresher.h"
#include "data/services/connection_manager_impl.h"
#include "data/services/session_access_token_source.h"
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
#include "domain/use_cases/sync/sync_state_manager.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "domain/use_cases/users/list_sessions_use_case.h"
#include "domain/use_cases/users/revoke_session_use_case.h"
#include "platform/device_info_service.h"
#include "presentation/providers/auth_provider.h"
#include "support/auth_use_cases.h"
#include "support/frame_decoders.h"
#include "support/fake_connectivity_checker.h"
#include "support/fake_connectivity_monitor.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// One account serves every test here; `liveSessions` finds the user by this address, so a test
// that registers another one would see an empty list.
const QString kEmail = QStringLiteral("anna@example.org");
const QString kPassword = QStringLiteral("correct horse");

// One installation of the client: its own storage, connection and account stack.
struct Device {
    // Members are built in the order they are declared below, not in the order of this list. What
    // an initializer uses, such as `seq` for `client` or `useCases` for `tokens`, therefore has to
    // be declared above its user.
    Device(Clock &clock, const ApiConfig &apiConfig) : config(apiConfig), client(config, bus, seq, clock),
          store(storage, clock), refresher(client, store, config, clock),
          repository(client, logger, config, store, refresher), users(client, config, logger),
          sessionsRepository(client, config, logger), tokens(useCases.refresh, repository, deviceInfo),
          manager(config, client, bus, clock, random, checker, monitor, tokens) {
        // Both resets join the scope before `AuthProvider` is built with it, so its first sign-out
        // already finds them. They capture `this`, which holds because the scope is a member of
        // the same device.
        scope.join("watermarks", [this] { return syncState.resetForSignOut(); });
        scope.join("sequence", [this] { return seq.resetForSignOut(); });
        auto deps = useCases.dependencies(repository, frames.session, bus, deviceInfo, manager, scope, config, clock);
        // A plain pointer to a member: `auth` is declared last and so destroyed first, before the
        // checker it may point to.
        deps.connectivityChecker = &checker;
        auth = std::make_unique<AuthProvider>(deps);
    }
    // Requests still in flight fail while the holders waiting for them live.
    ~Device() { client.disconnect(); }

    ApiConfig config;
    EventBus bus;
    ApiLogger logger;
    // Kept as a member so that tests can read the stored tokens and the session ID directly,
    // without asking the account stack.
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    SeqTracker seq{storage};
    WebSocketClientImpl client;
    FrameDecoders frames{client};
    AuthTokenStore store;
    AuthTokenRefresher refresher;
    AuthRepositoryImpl repository;
    UserRepositoryImpl users;
    SessionRepositoryImpl sessionsRepository;
    AuthUseCases useCases{repository, users};
    ListSessionsUseCase listSessions{sessionsRepository};
    RevokeSessionUseCase revokeSession{sessionsRepository};
    DeviceInfoService deviceInfo;
    SessionAccessTokenSource tokens;
    // A fixed seed gives the same sequence in each run, so delays drawn from it do not vary
    // between runs.
    SeededRandom random{7};
    FakeConnectivityChecker checker;
    FakeConnectivityMonitor monitor;
    ConnectionManagerImpl manager;
    SyncStateManager syncState;
    SessionScope scope;
    // Held by pointer because it is created in the constructor's body, once the scope is filled
    // and the dependencies are complete.
    std::unique_ptr<AuthProvider> auth;
};

struct DevServiceAccountFlowTest : DevServiceFixture {
    // Lets loopback I/O run and the ManualClock move in small steps until `done` holds.
    bool settleUntil(const std::function<bool()> &done, Millis budget = 60s, Millis step = 250ms) {
        // `done` is checked before the budget, so the last check comes after the clock has moved
        // the full budget: 60 s in steps of 250 ms makes 240 moves and up to 241 checks. I/O runs
        // before each move, which lets a reply already on its way arrive before a timeout comes
        // closer.
        for (Millis passed{0};; passed += step) {
            if (spinUntil(done, 20)) return true;
            if (passed >= budget) return false;
            clock.advance(step);
        }
    }
    // Runs a task to its end while the clock moves, so a task that waits on a timer can finish
    // too. One still pending after the default budget throws, which ends the test instead of
    // hanging it.
    template <typename T>
    T drive(QCoro::Task<T> task) {
        Pending<T> pending(std::move(task));
        if (!settleUntil([&] { return pending.done(); })) throw std::runtime_error("task did not finish");
        return pending.value();
    }
    // `Task<>` is `Task<void>` and would match the template as well; the plain overload is
    // preferred for it.
    void drive(QCoro::Task<> task) {
        Pending<void> pending(std::move(task));
        if (!settleUntil([&] { return pending.done(); })) throw std::runtime_error("task did not finish");
        pending.value();
    }
    // Devices share the clock and the configuration but not their storage, so two of them sign in
    // as separate sessions of one user. The startup check is given time to end in the signed-out
    // state; the outcome of that wait is not passed on, so a test that depends on it asserts the
    // state.
    std::unique_ptr<Device> newDevice() {
        auto device = std::make_unique<Device>(clock, config);
        settleUntil([&] { return device->auth->state() == AuthState::unauthenticated; });
        return device;
    }
    // The service's own view of the account, independent of what a device believes. Before
    // registration there is no user, and the list is empty.
    QList<devservice::DevSession *> liveSessions() {
        const auto *user = service.accounts().userByEmail(kEmail);
        return user ? service.accounts().liveSessionsOf(user->id) : QList<devservice::DevSession *>{};
    }
};

TEST_F(DevServiceAccountFlowTest, RegisterVerifySignOutAndSignInAgain) {
    auto laptop = newDevice();
    ASSERT_EQ(laptop->auth->state(), AuthState::unauthenticated);

    // Registration alone signs the user in, with the connection up and the address still
    // unverified.
    drive(laptop->auth->registerUser(QStringLiteral("anna"), kEmail, kPassword));
    ASSERT_EQ(laptop->auth->state(), AuthState::authenticated) << laptop->auth->errorMessageText().toStdString();
    EXPECT_FALSE(laptop->auth->emailVerified());
    EXPECT_TRUE(laptop->client.isConnected());

    const QString pin = lastPin(kEmail);
    ASSERT_EQ(pin.size(), 4);
    EXPECT_TRUE(drive(laptop->auth->verifyEmail(pin)));
    EXPECT_TRUE(laptop->auth->emailVerified());
    // Verification is checked on the service as well, since the flag on the device could change
    // without it.
    EXPECT_TRUE(service.accounts().userByEmail(kEmail)->emailVerified);

    drive(laptop->auth->logout());
    EXPECT_EQ(laptop->auth->state(), AuthState::unauthenticated);
    // Signing out has to work at both ends: the session ends on the service and the refresh token
    // leaves the device's storage.
    EXPECT_TRUE(liveSessions().isEmpty()) << "the service ended the session";
    EXPECT_FALSE(laptop->adapter->values.contains("refresh_token"));

    drive(laptop->auth->login(kEmail, kPassword));
    ASSERT_EQ(laptop->auth->state(), AuthState::authenticated) << laptop->auth->errorMessageText().toStdString();
    EXPECT_TRUE(laptop->auth->emailVerified());
    // One session, not two: the new sign-in does not bring back the one that ended at sign-out.
    EXPECT_EQ(liveSessions().size(), 1);
}

TEST_F(DevServiceAccountFlowTest, RefreshRotatesTheStoredPairAndTheSpentTokenIsRefused) {
    auto laptop = newDevice();
    drive(laptop->auth->registerUser(QStringLiteral("anna"), kEmail, kPassword));
    ASSERT_TRUE(laptop->auth->isAuthenticated());
    // Copied before the refresh, because the stored value is about to be replaced and the old one
    // is needed for the replay.
    const QString spent = laptop->adapter->values.value("refresh_token");
    const QString sessionId = laptop->adapter->values.value("session_id");
    ASSERT_FALSE(spent.isEmpty());

    // Asks the repository directly, so the test need not wait until the access token is close to
    // its expiry.
    const AuthResult refreshed = drive(laptop->repository.refreshTokens(QStringLiteral("laptop"), QStringLiteral("desktop"), QStringLiteral("test")));
    ASSERT_TRUE(refreshed.isSuccess()) << refreshed.error.value_or(QString()).toStdString();
    EXPECT_NE(laptop->adapter->values.value("refresh_token"), spent);
    // The tokens change but the session stays the same; a refresh does not open a new one.
    EXPECT_EQ(laptop->adapter->values.value("session_id"), sessionId);

    // The spent token goes straight to the service's accounts, past the client, so the refusal
    // cannot touch the pair the laptop has stored.
    const auto replay = service.accounts().refresh(spent, sessionId);
    ASSERT_TRUE(std::holds_alternative<devservice::Refusal>(replay));
    EXPECT_EQ(std::get<devservice::Refusal>(replay).errorCode, "INVALID_REFRESH_TOKEN");

    // The rotated pair keeps working: the next refresh goes through as well.
    EXPECT_TRUE(drive(laptop->repository.refreshTokens(QStringLiteral("laptop"), QStringLiteral("desktop"), QStringLiteral("test"))).isSuccess());
}

TEST_F(DevServiceAccountFlowTest, RevokingAnotherDeviceSignsItOutAndKeepsThisOne) {
    auto laptop = newDevice();
    drive(laptop->auth->registerUser(QStringLiteral("anna"), kEmail, kPassword));
    auto desktop = newDevice();
    drive(desktop->auth->login(kEmail, kPassword));
    ASSERT_TRUE(laptop->auth->isAuthenticated());
    ASSERT_TRUE(desktop->auth->isAuthenticated());

    const auto sessions = drive(laptop->listSessions.execute());
    ASSERT_TRUE(sessions.isSuccess());
    ASSERT_EQ(sessions.value().size(), 2);
    QString other;
    int current = 0;
    // The flag is relative to the device that asks. With two sessions and exactly one marked
    // current, `other` can only be the desktop's.
    for (const Session &s : sessions.value()) {
        if (s.isCurrent) ++current;
        else other = s.sessionId;
    }
    EXPECT_EQ(current, 1);
    // Stops the test on a mismatch, since revoking the wrong ID would make every later check
    // misleading.
    ASSERT_EQ(other, desktop->adapter->values.value("session_id"));

    const auto revoked = drive(laptop->revokeSession.execute(other));
    ASSERT_TRUE(revoked.isSuccess());
    EXPECT_TRUE(revoked.value());

    // The desktop loses its connection and its token no longer opens one (401 at the upgrade): it
    // renews the token at once instead of waiting for its expiry, the refresh is refused as revoked,
    // and it signs out with the notice, within seconds rather than at the next scheduled refresh.
    ASSERT_TRUE(settleUntil([&] { return desktop->auth->state() == AuthState::unauthenticated; }, 60s, 1s))
        << desktop->auth->stateName().toStdString();
    EXPECT_EQ(desktop->auth->consumeSessionEndedBanner(), QString("Сессия завершена"));
    // A sign-out forced by the service clears the stored token just as one chosen by the user
    // does.
    EXPECT_FALSE(desktop->adapter->values.contains("refresh_token"));
    EXPECT_TRUE(laptop->auth->isAuthenticated());
    EXPECT_TRUE(laptop->client.isConnected());
    // Down from two to one: only the desktop's session ended, and the laptop kept both its sign-in
    // and its connection.
    EXPECT_EQ(liveSessions().size(), 1);
}

} // namespace
