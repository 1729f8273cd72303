/*
 * Drives the account state holder through start-up, sign-in, registration, restore, connection
 * loss, profile updates and sign-out, then checks the resulting state, stored keys, requests and
 * published events. A test scripts replies, stored values and failures on the fakes, then calls
 * start(), which builds the provider and lets its initial check finish. Later operations go
 * through run() or a Pending with settle(), since the coroutines advance when events are pumped
 * and the manual clock moves. The fakes are shared by the whole stack, so changing one between two
 * steps changes what the next step meets.
 */
#include "core/config/api_config.h"
#include "domain/events/auth_events.h"
#include "domain/events/presence_events.h"
#include "domain/events/space_events.h"
#include "core/logging/api_logger.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/auth_token_store.h"
#include "data/repositories/storage_repository_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "core/session/session_scope.h"
#include "data/services/auth_token_refresher.h"
#include "domain/services/connectivity_checker.h"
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
#include "platform/device_info_service.h"
#include "presentation/providers/auth_provider.h"
#include "support/auth_use_cases.h"
#include "support/async_helpers.h"
#include "support/event_recorder.h"
#include "support/fake_connection_manager.h"
#include "support/fake_websocket_client.h"
#include "support/frame_decoders.h"
#include "support/in_memory_storage_adapter.h"
#include "support/json_helpers.h"
#include "support/manual_clock.h"
#include "support/test_config.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Answers with whatever reason holds at the moment of the call, so a test sets it before the step
// whose failure is to be diagnosed.
class ScriptedConnectivityChecker : public ConnectivityChecker {
public:
    // The default is what the start without network expects; the test of the returning network
    // replaces it before start().
    ConnectionFailureReason reason = ConnectionFailureReason::noInternet;
    int calls = 0;
    QCoro::Task<ConnectionFailureReason> diagnoseFailure() override {
        ++calls;
        co_return reason;
    }
};

// Answers login, registration and restore alike. The unverified address here makes registration
// lead to the verification page, and 600 is the upper bound later checked for the scheduled
// lifetime.
const char *kSignIn = R"({"access_token":"a1","refresh_token":"r1","session_id":"s1","expires_in":600,
                          "user_id":"u1","username":"ann","email":"ann@x.io","email_verified":false})";
// Carries no user fields, so after a refresh the user has to come from storage or from the profile
// request. The refresh token changes from r1 to r2, which shows whether the new one was written
// back.
const char *kRefreshed = R"({"access_token":"a2","refresh_token":"r2","expires_in":300})";

// The real account stack (token store, refresher, repository, use cases) over an in-memory store
// and a scripted WebSocket client; the connection manager is a fake the test drives.
struct AuthProviderTest : ::testing::Test {
    // Declaration order is construction order: objects that take references stand below the ones
    // they refer to. The provider is declared after the stack it uses, so it is destroyed before
    // that stack; keep this order when adding members.
    ManualClock clock;
    EventBus bus;
    ApiConfig config = loopbackConfig();
    ApiLogger logger;
    // Shared with the storage repository, so tests can seed and inspect the raw keys directly.
    std::shared_ptr<InMemoryStorageAdapter> adapter = std::make_shared<InMemoryStorageAdapter>();
    StorageRepositoryImpl storage{adapter};
    FakeWebSocketClient client;
    FrameDecoders frames{client};
    AuthTokenStore store{storage, clock};
    AuthTokenRefresher refresher{client, store, config, clock};
    AuthRepositoryImpl repository{client, logger, config, store, refresher};
    UserRepositoryImpl users{client, config, logger};
    AuthUseCases useCases{repository, users};
    DeviceInfoService deviceInfo;
    FakeConnectionManager manager{ConnectionPhase::idle};
    SyncStateManager syncState;
    SessionScope scope;
    ScriptedConnectivityChecker checker;
    EventRecorder events{bus};
    // Read when the invitation check runs, not when the provider is built, so a test can change it
    // between two sign-ins.
    QList<PendingInvitation> invitations;
    int draftsDropped = 0;
    // Counts how often the session scope was emptied; tests use it to tell an ended session from
    // one that was kept.
    int sequenceResets = 0;
    // Left empty, the uploads step succeeds; a throwing function makes that one step of the scope
    // fail.
    std::function<void()> uploadsFailure;
    std::unique_ptr<AuthProvider> auth;
    QStringList states;

    AuthProviderTest() {
        // The client starts disconnected and the manager's hook marks it connected. A test can
        // replace the hook to make the connection itself fail.
        client.setConnected(false);
        // The first name and time zone appear neither in the stored session nor in the sign-in
        // reply, so finding them on the user proves that the profile was loaded.
        client.replyWith("user.me", jsonObject(R"({"user_id":"u1","username":"ann","first_name":"Ann","timezone":"Europe/Moscow"})"));
        client.replyWith("auth.logout", {});
        manager.whenUp = [this] { client.setConnected(true); };
    }

    // Replaces the whole map, so call it before adding or removing single keys, and before
    // start(). No access token is included, so a start has to refresh first. The address is stored
    // as verified, unlike in the sign-in reply.
    void storeSession() {
        adapter->values = {{"refresh_token", "r1"}, {"session_id", "s1"}, {"user_id", "u1"},
                           {"username", "ann"},     {"email", "ann@x.io"}, {"email_verified", "true"}};
    }

    // Stored values and the replies the initial check needs must be in place before this call,
    // because it returns after that check has been given ten seconds of manual time. The scope
    // members are joined before the provider exists, so a session refused during start-up already
    // empties them.
    void start() {
        auto deps = useCases.dependencies(repository, frames.session, bus, deviceInfo, manager, scope, config, clock);
        deps.pendingInvitations = [this]() -> QCoro::Task<Result<QList<PendingInvitation>>> {
            co_return Result<QList<PendingInvitation>>::success(invitations);
        };
        deps.connectivityChecker = &checker;
        // What other features keep of the user: watermarks, drafts (written again by a closing
        // view), the upload queue, the sequence numbers.
        scope.join("watermarks", [this] { return syncState.resetForSignOut(); });
        // The extra pass makes one sign-out run this step twice, which is why the sign-out test
        // expects a count of 2 while the sequence step counts 1.
        scope.join(
            "drafts",
            [this]() -> QCoro::Task<> {
                ++draftsDropped;
                co_return;
            },
            SessionScope::Pass::againAfterViewsClose);
        scope.join("uploads", [this]() -> QCoro::Task<> {
            // Throwing inside the coroutine body delivers the failure to whoever awaits this step,
            // not to the code that calls it.
            if (uploadsFailure) uploadsFailure();
            co_return;
        });
        scope.join("sequence", [this]() -> QCoro::Task<> {
            ++sequenceResets;
            co_return;
        });
        // As at start-up, the check cannot progress before everything is registered.
        adapter->setHolding(true);
        auth = std::make_unique<AuthProvider>(deps);
        // The signal may fire without a change of state, so equal neighbours are collapsed:
        // checking, authenticated, authenticated is recorded as two entries.
        QObject::connect(auth.get(), &AuthProvider::changed, auth.get(), [this] {
            if (states.isEmpty() || states.last() != auth->stateName()) states << auth->stateName();
        });
        // Recorded while storage is still held, so the list begins with the state before the check
        // has any result.
        states << auth->stateName();
        // Holding ends before the waiting calls are completed, so that storage calls made by the
        // resumed steps are not held in turn.
        adapter->setHolding(false);
        adapter->completeAll();
        settle();
    }

    // Lets every pending step run, retry delays of the refresher included.
    void settle(Millis upTo = 10s) {
        pumpEvents();
        for (Millis passed{0}; passed < upTo; passed += 500ms) {
            clock.advance(500ms);
            pumpEvents();
        }
    }
    // The task has to finish within the default ten seconds of manual time. A failed assertion
    // here leaves this helper only; the calling test goes on to its own checks.
    void run(QCoro::Task<> task) {
        Pending<void> pending(std::move(task));
        settle();
        ASSERT_TRUE(pending.done());
    }
};

TEST_F(AuthProviderTest, ColdStartWithAStoredSessionRefreshesConnectsAndLoadsTheProfile) {
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    start();
    // The exact list also rules out a passing failure or signed-out state between the two.
    EXPECT_EQ(states, (QStringList{"checking", "authenticated"}));
    EXPECT_EQ(client.count("auth.refresh_token"), 1);
    EXPECT_EQ(manager.lastToken, "a2");
    // Comes from expires_in of the refresh reply.
    EXPECT_EQ(manager.scheduledLifetime, 300);
    ASSERT_TRUE(auth->user().has_value());
    EXPECT_EQ(auth->userId(), "u1");
    EXPECT_TRUE(auth->emailVerified()) << "the stored user";
    EXPECT_EQ(auth->user()->firstName, QString("Ann")) << "the full profile loads in the background";
    EXPECT_EQ(auth->user()->timezone, QString("Europe/Moscow"));
    // The stored r1 must be replaced by the renewed token, or the next start would present the old
    // one.
    EXPECT_EQ(adapter->values.value("refresh_token"), "r2");
}

TEST_F(AuthProviderTest, StartWithoutARefreshTokenOrUserIsSignedOutWithoutARequest) {
    storeSession();
    // The user fields stay in storage, so the missing refresh token alone decides the outcome.
    adapter->values.remove("refresh_token");
    start();
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_TRUE(client.requests().isEmpty());
    EXPECT_TRUE(manager.calls.isEmpty());
}

TEST_F(AuthProviderTest, ARefreshTheServiceRefusesForGoodEndsTheStoredSession) {
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(R"({"error_code":"SESSION_EXPIRED","message":"expired"})"));
    start();
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_EQ(auth->errorMessage(), QString("Session expired. Please login again."));
    EXPECT_FALSE(adapter->values.contains("refresh_token"));
    // A session refused during start-up is explained by the error message; the banner is left for
    // sessions that end while the user is signed in.
    EXPECT_FALSE(auth->consumeSessionEndedBanner().has_value());
    EXPECT_FALSE(manager.calls.contains("connect"));
}

// "Повторить" on the failure page with a token that has not expired but that the service turns
// away (401 at the upgrade): the token is renewed at once; a session-ending answer signs out with
// the notice instead of silently, and a working one resumes the session.
struct RefusedRetryTest : AuthProviderTest {
    // Starts a good session on a2, drops it to the failure page, then makes the service refuse a2
    // and retries. The argument is the reply to the renewal, and callers check what state it leads
    // to.
    void retryRefusedWith(const char *refreshReply) {
        storeSession();
        client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
        start();
        ASSERT_EQ(auth->state(), AuthState::authenticated);
        manager.setPhase(ConnectionPhase::retrying);
        ASSERT_EQ(auth->state(), AuthState::connectionFailure);
        // The service refuses a2 from now on; the refresh answers as the test says.
        manager.whenUp = [this] {
            // Decides by the token of the current attempt: a2 is turned away, while a renewed a3
            // passes and marks the client connected.
            if (manager.lastToken == "a2")
                throw NetworkException("QWebSocketPrivate::processHandshake: Unhandled http status code: 401 (Unauthorized).");
            client.setConnected(true);
        };
        client.replyWith("auth.refresh_token", jsonObject(refreshReply));
        // Forgets the refresh made by start(), so the count of 1 below belongs to the retry alone
        // and also rules out a loop of renewals.
        client.clearRequests();
        auth->retryConnection();
        settle();
        EXPECT_EQ(client.count("auth.refresh_token"), 1);
    }
};

TEST_F(RefusedRetryTest, ASessionEndedElsewhereSignsOutWithTheNotice) {
    retryRefusedWith(R"({"error_code":"SESSION_REVOKED","message":"Session revoked"})");
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    // The same kind of refusal that stays without a banner at start-up shows one here, because the
    // user was already signed in.
    EXPECT_EQ(auth->consumeSessionEndedBanner(), QString("Сессия завершена"));
    EXPECT_FALSE(adapter->values.contains("refresh_token"));
}

TEST_F(RefusedRetryTest, ASessionStillGoodResumesWithTheRenewedToken) {
    retryRefusedWith(R"({"access_token":"a3","refresh_token":"r3","expires_in":300})");
    EXPECT_EQ(auth->state(), AuthState::authenticated);
    // Shows that the second connection used the renewed token and did not repeat the refused one.
    EXPECT_EQ(manager.lastToken, "a3");
    EXPECT_FALSE(auth->consumeSessionEndedBanner().has_value());
}

TEST_F(AuthProviderTest, AStartWithoutNetworkKeepsTheSessionAndRecoversByItself) {
    storeSession();
    // Fails before any reply could be read, so the provider sees a network fault and not a
    // refusal; that difference is what keeps the stored session.
    client.failConnect = [] { throw NetworkException("Connection refused"); };
    start();
    ASSERT_EQ(auth->state(), AuthState::connectionFailure);
    EXPECT_TRUE(adapter->values.contains("refresh_token")) << "never signed out by a network failure";
    EXPECT_EQ(auth->connectionFailureReason(), ConnectionFailureReason::noInternet);
    ASSERT_TRUE(auth->nextRetryAt().has_value());
    // The manager never got the session, so the holder itself must retry.
    const QDateTime firstRetry = *auth->nextRetryAt();
    // Both counters are added because an attempt may stop at opening the connection or get as far
    // as the request; either one proves a retry.
    const int attemptsBefore = client.count("auth.refresh_token") + client.connectForAuthCount;
    // Jumps straight to the due time, and settle() then pumps so the retry can run.
    clock.setNow(firstRetry);
    settle();
    EXPECT_GT(client.connectForAuthCount + client.count("auth.refresh_token"), attemptsBefore);
    EXPECT_EQ(auth->state(), AuthState::connectionFailure);
    EXPECT_GT(*auth->nextRetryAt(), firstRetry.addSecs(8)) << "the pause grows between attempts";

    // The service becomes reachable: the next automatic attempt signs the user in.
    client.failConnect = nullptr;
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    // Thirty seconds instead of the default ten leave room for a pause that has grown after the
    // failed attempts.
    settle(30s);
    EXPECT_EQ(auth->state(), AuthState::authenticated);
    EXPECT_EQ(manager.lastToken, "a2");
    EXPECT_FALSE(auth->nextRetryAt().has_value());
}

TEST_F(AuthProviderTest, TheNetworkComingBackRetriesAtOnce) {
    storeSession();
    client.failConnect = [] { throw NetworkException("Connection refused"); };
    // Has to precede start(), which already runs into the failure and asks for the diagnosis.
    checker.reason = ConnectionFailureReason::serverUnavailable;
    start();
    ASSERT_EQ(auth->state(), AuthState::connectionFailure);
    EXPECT_EQ(auth->connectionFailureReason(), ConnectionFailureReason::serverUnavailable);
    // Reports the loss first, so that the later call is a real change from unavailable to
    // available.
    auth->setNetworkAvailable(false);
    client.failConnect = nullptr;
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    auth->setNetworkAvailable(true);
    // Passes just the debounce time instead of the ten seconds of settle(), so that a retry pause
    // running out has little room to explain the success.
    clock.advance(config.connectivityDebounce);
    pumpEvents();
    EXPECT_EQ(auth->state(), AuthState::authenticated) << "not left waiting for the back-off";
}

TEST_F(AuthProviderTest, SignInPublishesTheInvitationCheckAndCompletes) {
    start();
    client.replyWith("auth.login", jsonObject(kSignIn));
    invitations = {PendingInvitation{"i1", "sp1", "Team"}};
    run(auth->login("ann@x.io", "password1"));
    EXPECT_EQ(auth->state(), AuthState::authenticated);
    EXPECT_TRUE(auth->hasPendingInvitations());
    EXPECT_EQ(events.count("InvitationsCheckedEvent"), 1);
    EXPECT_EQ(manager.lastToken, "a1");
    EXPECT_TRUE(manager.scheduledLifetime.has_value());
    // An upper bound and not an equality, so time spent between the reply and the scheduling does
    // not fail the test.
    EXPECT_LE(*manager.scheduledLifetime, 600);

    // Without invitations waiting, the event still goes out, empty.
    events.clear();
    invitations.clear();
    run(auth->login("ann@x.io", "password1"));
    EXPECT_EQ(events.count("InvitationsCheckedEvent"), 1);
    EXPECT_FALSE(auth->hasPendingInvitations());
}

TEST_F(AuthProviderTest, ASignInRefusedForPendingDeletionOffersTheRestore) {
    start();
    client.replyWith("auth.login", jsonObject(R"({"error":"Account is pending deletion","error_code":"ACCOUNT_PENDING_DELETION"})"));
    run(auth->login("ann@x.io", "password1"));
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_EQ(auth->errorMessage(), QString("Account is pending deletion"));
    // The reply names no address, so this one must have been kept from the login call; the restore
    // needs it.
    EXPECT_EQ(auth->pendingDeletionEmail(), QString("ann@x.io"));

    client.replyWith("account.restore", jsonObject(kSignIn));
    // run() takes tasks without a result, so a task that returns bool is held and settled by hand.
    Pending<bool> restored(auth->restoreAccount("ann@x.io", "password1"));
    settle();
    ASSERT_TRUE(restored.done());
    EXPECT_TRUE(restored.value());
    EXPECT_EQ(auth->state(), AuthState::authenticated);
    EXPECT_FALSE(auth->pendingDeletionEmail().has_value());
    EXPECT_EQ(events.count("InvitationsCheckedEvent"), 0) << "no invitation check after a restore";
}

TEST_F(AuthProviderTest, ASignInWhoseConnectionFailsNeverLeavesAHiddenSession) {
    start();
    client.replyWith("auth.login", jsonObject(kSignIn));

    // May heal: the user stays signed in on the failure screen while the manager keeps trying.
    manager.behaviour = FakeConnectionManager::ConnectBehaviour::fails;
    manager.failure = [] { throw NetworkException("Connection refused"); };
    run(auth->login("ann@x.io", "password1"));
    EXPECT_EQ(auth->state(), AuthState::connectionFailure);
    EXPECT_EQ(auth->userId(), "u1");
    EXPECT_TRUE(adapter->values.contains("refresh_token"));
    EXPECT_TRUE(manager.scheduledLifetime.has_value()) << "the token stays fresh meanwhile";
    // The phase change is enough to leave the failure screen; no second sign-in takes place.
    manager.setPhase(ConnectionPhase::connected);
    EXPECT_EQ(auth->state(), AuthState::authenticated);

    // Refused: nothing keeps running, nothing stays stored.
    manager.calls.clear();
    manager.failure = [] { throw AuthException::unauthorized(); };
    run(auth->login("ann@x.io", "password1"));
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_TRUE(auth->errorMessage()->startsWith("Failed to connect: AuthException"));
    EXPECT_TRUE(manager.calls.contains("disconnect"));
    EXPECT_EQ(manager.phase(), ConnectionPhase::disconnected);
    EXPECT_FALSE(adapter->values.contains("refresh_token"));
    // Checked besides the stored key, because the token store could still hand out an access token
    // after the refresh token is gone.
    EXPECT_FALSE(store.getAccessToken().has_value());
}

TEST_F(AuthProviderTest, RegistrationWithAnInvitationPublishesBothEventsAndLeadsToVerification) {
    start();
    client.replyWith("auth.register", jsonObject(kSignIn));
    invitations = {PendingInvitation{"i1", "sp1", "Team"}};
    run(auth->registerUser("ann", "ann@x.io", "password1"));
    EXPECT_EQ(auth->state(), AuthState::authenticated);
    EXPECT_TRUE(auth->justRegistered());
    EXPECT_TRUE(auth->hasPendingInvitations());
    EXPECT_FALSE(auth->isCheckingInvitations());
    // Follows from email_verified being false in the registration reply.
    EXPECT_TRUE(auth->showEmailVerification());
    const QStringList names = events.names();
    EXPECT_LT(names.indexOf("InvitationsCheckedEvent"), names.indexOf("RegistrationCompletedEvent"));
    EXPECT_EQ(client.count("user.me"), 0) << "no profile load after a registration";

    client.replyWith("auth.verify_email", jsonObject(R"({"success":true})"));
    client.setConnected(true);
    Pending<bool> verified(auth->verifyEmail("1234"));
    settle(1s);
    ASSERT_TRUE(verified.done() && verified.value());
    EXPECT_TRUE(auth->emailVerified());
    EXPECT_TRUE(auth->justRegistered()) << "invitations still pending";
    EXPECT_EQ(events.count("EmailVerifiedEvent"), 1);

    // Names sp1, the space of the pending invitation i1, and reaches the provider over the bus,
    // hence the pump before the check.
    bus.emit(InvitationsActivatedEvent(1, {"sp1"}));
    pumpEvents();
    EXPECT_FALSE(auth->hasPendingInvitations());
}

TEST_F(AuthProviderTest, SignOutClearsEverythingAndAnnouncesItLast) {
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    start();
    ASSERT_EQ(auth->state(), AuthState::authenticated);
    // Seeds a watermark, and the next line a navigation flag, so that their absence after the
    // sign-out proves they were cleared and not just never set.
    syncState.setLastSyncedAt("sp1", clock.now());
    auth->updateNavigationState(AppNavigationState::initial().copyWith({.spacesLoaded = true}));
    client.setConnected(true);
    events.clear();

    run(auth->logout());
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_FALSE(auth->user().has_value());
    EXPECT_FALSE(auth->errorMessage().has_value());
    EXPECT_EQ(client.count("auth.logout"), 1);
    EXPECT_TRUE(adapter->values.isEmpty());
    EXPECT_FALSE(syncState.hasSyncState("sp1"));
    EXPECT_FALSE(auth->navigationState().spacesLoaded);
    // The successful start adds nothing to this counter, so 1 is the sign-out itself.
    EXPECT_EQ(sequenceResets, 1);
    EXPECT_EQ(manager.phase(), ConnectionPhase::disconnected);
    EXPECT_EQ(events.names().last(), "AuthSessionClearedEvent");
    EXPECT_EQ(draftsDropped, 2) << "once at once and once more after the next frame";
}

TEST_F(AuthProviderTest, SignOutGoesOnPastFailuresAndReportsASessionItCouldNotRemove) {
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    start();
    // The service is unreachable and the upload queue cannot be cleared: the session still ends.
    client.failConnect = [] { throw NetworkException("offline"); };
    // Fails in the middle of emptying the scope; the checks below show that token removal and the
    // final event do not depend on that step succeeding.
    uploadsFailure = [] { throw std::runtime_error("queue locked"); };
    run(auth->logout());
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_TRUE(adapter->values.isEmpty()) << "the tokens are gone although an earlier step failed";
    EXPECT_EQ(auth->errorMessage(), QString("Logout error: queue locked"));
    EXPECT_EQ(events.count("AuthSessionClearedEvent"), 1);

    // A store that keeps the refresh token is not reported as a sign-out.
    uploadsFailure = nullptr;
    // The first sign-out emptied the map, so a token is put back for the failing removal to act
    // on.
    adapter->values.insert("refresh_token", "r9");
    adapter->failingRemoves = {"refresh_token"};
    run(auth->logout());
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    ASSERT_TRUE(auth->errorMessage().has_value());
    EXPECT_TRUE(auth->errorMessage()->contains("refresh_token"));
}

TEST_F(AuthProviderTest, AStartOrSignInWhoseSessionCannotBeKeptEmptiesTheSessionScopeToo) {
    // A stored session the service refuses for good: whatever the previous run kept goes with it.
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(R"({"error_code":"SESSION_EXPIRED","message":"expired"})"));
    start();
    ASSERT_EQ(auth->state(), AuthState::unauthenticated);
    // The counter runs through the whole test: 1 after the refused start, 2 after the refused
    // sign-in, and still 2 after the connection that may heal.
    EXPECT_EQ(sequenceResets, 1);

    // A sign-in whose connection is refused.
    client.replyWith("auth.login", jsonObject(kSignIn));
    manager.behaviour = FakeConnectionManager::ConnectBehaviour::fails;
    manager.failure = [] { throw AuthException::unauthorized(); };
    run(auth->login("ann@x.io", "password1"));
    ASSERT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_EQ(sequenceResets, 2);

    // A sign-in whose connection may heal keeps its session and its state.
    manager.failure = [] { throw NetworkException("Connection refused"); };
    run(auth->login("ann@x.io", "password1"));
    ASSERT_EQ(auth->state(), AuthState::connectionFailure);
    EXPECT_EQ(sequenceResets, 2);
}

TEST_F(AuthProviderTest, AForcedSignOutShowsItsBannerOnce) {
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    start();
    // Set by the provider while it is built; calling it empty would throw instead of failing with
    // a clear message.
    ASSERT_TRUE(manager.onSessionInvalidated);
    run(manager.onSessionInvalidated(QString("Этот аккаунт был удалён")));
    EXPECT_EQ(auth->state(), AuthState::unauthenticated);
    EXPECT_EQ(events.count("AuthSessionClearedEvent"), 1);
    EXPECT_EQ(auth->consumeSessionEndedBanner(), QString("Этот аккаунт был удалён"));
    // Reading the banner clears it, so a page that is built again does not show it twice.
    EXPECT_FALSE(auth->consumeSessionEndedBanner().has_value());
}

TEST_F(AuthProviderTest, ConnectionPhasesMoveOnlyTheStatesTheyConcern) {
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    start();
    ASSERT_EQ(auth->state(), AuthState::authenticated);
    manager.setPhase(ConnectionPhase::reconnecting);
    EXPECT_EQ(auth->state(), AuthState::authenticated);
    // Set before the phase changes, because the state is checked right after setPhase() with no
    // pumping in between. The clock does not move either, so the retry time can be compared
    // exactly: now plus 5 seconds.
    manager.info = ConnectionFailureInfo{ConnectionFailureReason::noInternet, clock.now().addSecs(5)};
    manager.setPhase(ConnectionPhase::retrying);
    EXPECT_EQ(auth->state(), AuthState::connectionFailure);
    EXPECT_EQ(auth->connectionFailureReason(), ConnectionFailureReason::noInternet);
    EXPECT_EQ(auth->nextRetryAt(), clock.now().addSecs(5));
    manager.info.reset();
    manager.setPhase(ConnectionPhase::connected);
    EXPECT_EQ(auth->state(), AuthState::authenticated);

    // While signing in, a retrying phase changes nothing.
    client.holdReplies("auth.login");
    Pending<void> signingIn(auth->login("ann@x.io", "password1"));
    pumpEvents();
    ASSERT_EQ(auth->state(), AuthState::authenticating);
    manager.setPhase(ConnectionPhase::retrying);
    EXPECT_EQ(auth->state(), AuthState::authenticating);
    client.release("auth.login");  // the sign-in ends within the test
    pumpEvents();
    EXPECT_TRUE(signingIn.done());
}

TEST_F(AuthProviderTest, AnUpdatedProfileIsMergedIntoTheSignedInUser) {
    storeSession();
    client.replyWith("auth.refresh_token", jsonObject(kRefreshed));
    start();
    // Leaves the time zone unset on purpose: the loaded profile had one, and its absence at the
    // end shows that an empty value in the event replaces the old one, while the differing
    // username is ignored.
    User updated;
    updated.userId = "u1";
    updated.username = "other-name";
    updated.firstName = "Anna";
    bus.emit(ProfileUpdatedEvent(updated));
    pumpEvents();
    EXPECT_EQ(auth->user()->firstName, QString("Anna"));
    EXPECT_EQ(auth->username(), "ann") << "only names, zone and pictures are taken";
    EXPECT_FALSE(auth->user()->timezone.has_value());
}

} // namespace
