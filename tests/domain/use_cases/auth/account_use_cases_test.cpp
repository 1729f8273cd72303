/*
 * Runs the account use cases against an in-memory repository whose answer, yes-or-no reply or
 * thrown failure each test sets before the call. Every use case takes the repository by reference,
 * so a test can change the prepared answer between two calls on the same object. A call goes
 * through the input checks, then to the repository, and its answer or exception comes back as a
 * Result; the tests read the error's kind and text, and the repository's list of calls shows
 * whether a request went out. The refresh tests also follow a failure's text and code to the
 * decision whether the session ends.
 */
#include "core/exceptions/api_exception.h"
#include "domain/services/auth_error_classifier.h"
#include "domain/use_cases/auth/delete_account_use_case.h"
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
#include "support/async_helpers.h"
#include "support/fake_auth_repository.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Starts from a refresh answer, which carries tokens, and adds the user that a sign-in must also
// have. Without that user LoginUseCase answers "Login failed", as the noUser case below shows.
AuthResult signedIn(const QString &userId = "u1") {
    AuthResult r = AuthResult::refreshSuccess("acc", 900, "ref", QString("s"));
    User u;
    u.userId = userId;
    r.user = u;
    return r;
}

// Joins kind and message so that one comparison covers both, for example "NetworkException:
// offline". A success gives the plain word "success" and never touches the error, which exists
// only on failure.
template <typename T>
QString failureText(const Result<T> &r) {
    return r.isFailure() ? r.error().kindName() + ": " + r.error().message() : QString("success");
}

// GoogleTest builds a new fixture for each test, so answers, thrown failures and recorded calls do
// not pass from one test to the next.
struct AccountUseCasesTest : ::testing::Test {
    FakeAuthRepository repo;
};

// Input is checked in a fixed order and the first failing check answers before anything is sent.
TEST_F(AccountUseCasesTest, InputChecksAnswerTheFirstFailureWithoutARequest) {
    // The two sides of the user name limit: 50 characters are accepted and 51 refused.
    const QString n50(50, 'a');
    const QString n51(51, 'a');
    // Each row holds a deferred call, because the loop must empty the call list before the use
    // case runs.
    struct Case {
        std::function<Result<bool>()> run;
        QString expected;  // "success" when the request goes out
    };
    LoginUseCase login(repo);
    RegisterUseCase reg(repo);
    RestoreAccountUseCase restore(repo);
    VerifyEmailUseCase verify(repo);
    ResendVerificationUseCase resend(repo);
    UpdateEmailUseCase update(repo);
    ForgotPasswordUseCase forgot(repo);
    ResetPasswordUseCase reset(repo);
    DeleteAccountUseCase del(repo);
    // Rows that pass the checks reach the repository, and sign-in and registration need a full
    // answer there to end in "success".
    repo.signInAnswer = signedIn();
    // The use cases return different value types. This drops the value and keeps the error object,
    // so that every row fits Result<bool> while the kind and message stay readable.
    auto ok = [](auto r) { return r.isSuccess() ? Result<bool>::success(true) : Result<bool>::failure(r.errorPtr()); };
    auto l = [&](QString e, QString p) { return ok(runTask(login.execute(e, p, "d", "ua"))); };
    auto r = [&](QString n, QString e, QString p) { return ok(runTask(reg.execute(n, e, p, "d", "ua"))); };
    // Several rows break two rules at once to pin the order. An empty address with "abc" reports
    // the missing input and not the short password, and an empty user ID with PIN "12" reports the
    // ID. The user name with a trailing newline guards against a pattern whose end anchor also
    // matches before a final line break.
    const QList<Case> cases{
        {[&] { return l("", "abc"); }, "ValidationException: Email and password are required"},
        {[&] { return l("ann.x.io", "password1"); }, "ValidationException: Invalid email format"},
        {[&] { return l("ann@x.io", "1234567"); }, "ValidationException: Password must be at least 8 characters"},
        {[&] { return l("ann@", "12345678"); }, "success"},  // the form rule is stricter than the use case
        {[&] { return r("ab", "a@x.io", "12345678"); }, "ValidationException: Username must be at least 3 characters"},
        {[&] { return r(n51, "a@x.io", "12345678"); }, "ValidationException: Username must be less than 50 characters"},
        {[&] { return r(n50, "a@x.io", "12345678"); }, "success"},
        {[&] { return r("ann-b", "a@x.io", "12345678"); },
         "ValidationException: Username can only contain letters, numbers, and underscore"},
        {[&] { return r("ann\n", "a@x.io", "12345678"); },
         "ValidationException: Username can only contain letters, numbers, and underscore"},
        {[&] { return r("ann", "a@x.i", "12345678"); }, "ValidationException: Invalid email format"},
        {[&] { return r("ann", "", ""); }, "ValidationException: Email is required"},
        {[&] { return r("ann", "a@x.io", ""); }, "ValidationException: Password is required"},
        {[&] { return ok(runTask(restore.execute("a", "12345678", "d", "ua"))); },
         "ValidationException: Invalid email format"},
        {[&] { return ok(runTask(verify.execute("", "12"))); }, "ValidationException: User ID is required"},
        {[&] { return ok(runTask(verify.execute("u", "123"))); }, "ValidationException: PIN code must be 4 digits"},
        {[&] { return ok(runTask(verify.execute("u", "12a4"))); }, "ValidationException: PIN code must be 4 digits"},
        {[&] { return ok(runTask(verify.execute("u", ""))); }, "ValidationException: PIN code is required"},
        {[&] { return ok(runTask(resend.execute(""))); }, "ValidationException: User ID is required"},
        {[&] { return ok(runTask(update.execute("u", "a.b@c"))); }, "success"},  // "@" and "." anywhere
        {[&] { return ok(runTask(update.execute("u", "a@bc"))); }, "ValidationException: Invalid email format"},
        {[&] { return ok(runTask(forgot.execute(""))); }, "ValidationException: Email обязателен"},
        {[&] { return ok(runTask(forgot.execute("ann"))); }, "ValidationException: Введите корректный адрес email"},
        {[&] { return ok(runTask(reset.execute("a@x", "12345", "12345678"))); },
         "ValidationException: PIN-код должен содержать 4 цифры"},
        {[&] { return ok(runTask(reset.execute("a@x", "1234", "1234567"))); },
         "ValidationException: Пароль должен содержать не менее 8 символов"},
        {[&] { return ok(runTask(del.execute("", "ua"))); }, "ValidationException: Password is required"},
    };
    for (int i = 0; i < cases.size(); ++i) {
        // Accepted rows leave an entry in the list, which would make the next refused row look as
        // if it had sent something.
        repo.calls.clear();
        const Result<bool> result = cases[i].run();
        EXPECT_EQ(failureText(result), cases[i].expected) << "case " << i;
        // Checks both directions: a refused row must leave the list empty, and an accepted one
        // must have reached the repository.
        EXPECT_EQ(repo.calls.isEmpty(), cases[i].expected != "success") << "case " << i;
    }
}

// Follows refused or incomplete sign-in answers through LoginUseCase. A message that mentions a
// password is replaced by a neutral text with its own code, other messages pass unchanged, and an
// answer lacking an access token or a user falls back to "Login failed".
TEST_F(AccountUseCasesTest, SignInRefusalsBecomeAuthFailures) {
    struct Case {
        AuthResult answer;
        QString message;
        std::optional<QString> code;
        std::optional<QString> serverCode;
    };
    // The message contains "password" on purpose. Sign-in must look at the pending-deletion code
    // before the wording, or this answer would turn into "Invalid email or password" and lose its
    // code.
    AuthResult pendingWithPassword = AuthResult::failure("password kept until deletion", QString("ACCOUNT_PENDING_DELETION"));
    AuthResult noUser = signedIn();
    noUser.user.reset();
    const QList<Case> cases{
        {pendingWithPassword, "password kept until deletion", QString("ACCOUNT_PENDING_DELETION"),
         QString("ACCOUNT_PENDING_DELETION")},
        {AuthResult::failure("Wrong PASSWORD"), "Invalid email or password", QString("invalid_credentials"), {}},
        {AuthResult::failure("User is banned"), "User is banned", {}, {}},
        {AuthResult::refreshSuccess("", 900, "r", QString("s")), "Login failed", {}, {}},
        {noUser, "Login failed", {}, {}},
    };
    LoginUseCase login(repo);
    for (const Case &c : cases) {
        repo.signInAnswer = c.answer;
        const auto result = runTask(login.execute("a@x.io", "12345678", "Desk", "ua"));
        ASSERT_TRUE(result.isFailure());
        const auto *auth = dynamic_cast<const AuthException *>(&result.error());
        // Stops the test when the error is of another kind, since the lines below use the pointer.
        ASSERT_NE(auth, nullptr) << result.error().toString().toStdString();
        EXPECT_EQ(auth->message(), c.message);
        EXPECT_EQ(auth->code(), c.code);
        EXPECT_EQ(auth->serverCode(), c.serverCode);
    }
    // The call list is not cleared in the loop, and each row passes the same address, so the last
    // entry stands for the last row's request.
    EXPECT_EQ(repo.calls.last(), "login a@x.io desktop");

    // A restore knows no pending deletion and has its own default.
    RestoreAccountUseCase restore(repo);
    // The same answer that kept its text and code at sign-in is now judged by its wording alone.
    repo.signInAnswer = pendingWithPassword;
    EXPECT_EQ(runTask(restore.execute("a@x.io", "pw", "d", "ua")).error().message(), "Invalid email or password");
    repo.signInAnswer = AuthResult::failure("");
    // Removing the text altogether, instead of leaving it empty, gives a failure with no message,
    // which is what brings out the default.
    repo.signInAnswer.error.reset();
    EXPECT_EQ(runTask(restore.execute("a@x.io", "pw", "d", "ua")).error().message(), "Account restore failed");
}

// The same "no" from the repository is a failure for verification, resending and password reset,
// yet a successful false for the forgotten password. The kind differs too: the first two give a
// ValidationException, the reset an UnknownApiException.
TEST_F(AccountUseCasesTest, AnswersOfTheRepositoryBecomeValuesOrFailures) {
    repo.yesNo = false;
    EXPECT_EQ(failureText(runTask(VerifyEmailUseCase(repo).execute("u", "1234"))),
              "ValidationException: Invalid PIN code or email already verified");
    EXPECT_EQ(failureText(runTask(ResendVerificationUseCase(repo).execute("u"))),
              "ValidationException: Failed to resend verification email");
    EXPECT_EQ(failureText(runTask(ResetPasswordUseCase(repo).execute("a@x", "1234", "12345678"))),
              "UnknownApiException: Не удалось сбросить пароль");
    const auto forgot = runTask(ForgotPasswordUseCase(repo).execute("a@x"));
    ASSERT_TRUE(forgot.isSuccess());
    EXPECT_FALSE(forgot.value()) << "no is a value the recovery screen reads";

    repo.signInAnswer = AuthResult::failure("");
    repo.signInAnswer.error.reset();
    RegisterUseCase reg(repo);
    EXPECT_EQ(failureText(runTask(reg.execute("ann", "a@x.io", "12345678", "d", "ua"))),
              "UnknownApiException: Registration failed");
    // The registration use case made above sees this new answer through its reference to the
    // repository. The flow use case wraps it and hands out the user alone, hence userId directly
    // on the value.
    repo.signInAnswer = signedIn("u7");
    const auto flow = runTask(HandleRegistrationFlowUseCase(reg).execute("ann", "a@x.io", "12345678", "d", "ua"));
    ASSERT_TRUE(flow.isSuccess());
    EXPECT_EQ(flow.value().userId, "u7");
    // The expected address differs from the one passed in, which proves that the value comes from
    // the repository's answer and is not an echo of the input.
    EXPECT_EQ(runTask(UpdateEmailUseCase(repo).execute("u", "n@x.io")).value(), "new@x.io");
}

// An exception from the project's own family keeps its kind and text. A plain std::runtime_error
// becomes an UnknownApiException, with a prefix that depends on the use case.
TEST_F(AccountUseCasesTest, ThrownFailuresKeepTheirKindOrGetTheOperationsPrefix) {
    repo.fail = [] { throw NetworkException("offline"); };
    EXPECT_EQ(failureText(runTask(LoginUseCase(repo).execute("a@x.io", "12345678", "d", "ua"))),
              "NetworkException: offline");
    // Stays set for the three calls that follow; each has valid input, so that it gets past the
    // checks to the throwing repository.
    repo.fail = [] { throw std::runtime_error("Invalid response from server"); };
    EXPECT_EQ(failureText(runTask(UpdateEmailUseCase(repo).execute("u", "n@x.io"))),
              "UnknownApiException: Unexpected error during email update: Invalid response from server");
    EXPECT_EQ(failureText(runTask(ForgotPasswordUseCase(repo).execute("a@x"))),
              "UnknownApiException: Unexpected error: Invalid response from server");
    EXPECT_EQ(failureText(runTask(DeleteAccountUseCase(repo).execute("pw", "ua"))),
              "UnknownApiException: Unexpected error during account delete: Invalid response from server");
}

TEST_F(AccountUseCasesTest, SignOutSucceedsOfflineButReportsASessionLeftInStorage) {
    LogoutUseCase logout(repo);
    EXPECT_TRUE(runTask(logout.execute()).isSuccess());
    // Stands for a sign-out that could not remove the stored session. LogoutUseCase must pass this
    // failure on with its text unchanged.
    repo.fail = [] { throw KeychainException("Failed to clear the saved session (refresh_token)"); };
    const auto failed = runTask(logout.execute());
    ASSERT_TRUE(failed.isFailure()) << "a session still resumable must not be reported as signed out";
    EXPECT_EQ(failed.error().message(), "Failed to clear the saved session (refresh_token)");
}

// Feeds failed answers to the static mapping and then gives the mapped error to the classifier, so
// the table covers both steps of the decision to end a session. Among these rows only
// SESSION_REVOKED ends it; being an AuthException is not enough, as "RATE" and "Session expired"
// show.
TEST_F(AccountUseCasesTest, FailedRefreshesMapToTheKindThatDecidesTheSession) {
    struct Case {
        AuthResult result;
        QString kind;
        std::optional<QString> serverCode;
        bool endsSession;
    };
    // An explicit code is kept as it is. Without one the text is read: "code=Unauthenticated:
    // expired" yields the lower-case code "unauthenticated", and an exception name after "failed
    // after 3 attempts:" decides the kind. Text that matches nothing known becomes an
    // UnknownApiException.
    const QList<Case> cases{
        {AuthResult::failure("revoked", QString("SESSION_REVOKED")), "AuthException", QString("SESSION_REVOKED"), true},
        {AuthResult::failure("later", QString("RATE")), "AuthException", QString("RATE"), false},
        {AuthResult::failure("No refresh token available"), "AuthException", {}, false},
        {AuthResult::failure("code=Unauthenticated: expired"), "AuthException", QString("unauthenticated"), false},
        {AuthResult::failure("code=internal: boom"), "UnknownApiException", {}, false},
        {AuthResult::failure("Token refresh failed after 3 attempts: TimeoutException: x"), "TimeoutException", {},
         false},
        {AuthResult::failure("Token refresh failed after 3 attempts: NetworkException: Auth-service unavailable"),
         "NetworkException", {}, false},
        {AuthResult::failure("Bad Gateway"), "NetworkException", {}, false},
        {AuthResult::failure("Session expired"), "AuthException", {}, false},
        {AuthResult::failure("Refresh token was replaced during the refresh"), "UnknownApiException", {}, false},
        {AuthResult::failure("something odd"), "UnknownApiException", {}, false},
    };
    for (const Case &c : cases) {
        // Reads the error text without a check, so each row must be built with one.
        SCOPED_TRACE(c.result.error->toStdString());
        const ApiError error = RefreshTokenUseCase::mapRefreshFailure(c.result);
        EXPECT_EQ(error->kindName(), c.kind);
        const auto *auth = dynamic_cast<const AuthException *>(error.get());
        // Only an AuthException has a server code. For other kinds the pointer is null and the row
        // must expect no code.
        EXPECT_EQ(auth ? auth->serverCode() : std::nullopt, c.serverCode);
        EXPECT_EQ(AuthErrorClassifier::shouldInvalidateSession(*error), c.endsSession);
    }
}

// An empty stored token counts as no token: the use case answers by itself and the repository
// records no call.
TEST_F(AccountUseCasesTest, RefreshWithoutAStoredTokenSendsNothing) {
    RefreshTokenUseCase refresh(repo);
    repo.refreshToken = QString("");
    const auto result = runTask(refresh.execute("d", "ua"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().message(), "No refresh token available. Please login again.");
    EXPECT_TRUE(repo.calls.isEmpty());

    // The same use case object now succeeds, so the token is read again on each run and the
    // earlier refusal is not remembered.
    repo.refreshToken = QString("r1");
    repo.refreshAnswer = AuthResult::refreshSuccess("a2", 60, "r2", std::nullopt);
    const auto ok = runTask(refresh.execute("d", "ua"));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value().accessToken, QString("a2"));
    // Comparing the whole list shows that exactly one request was sent over both runs.
    EXPECT_EQ(repo.calls, QStringList{"refresh desktop"});
}

} // namespace
