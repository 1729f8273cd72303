/*
 * Checks how AuthErrorClassifier decides whether a failure should end the session or is merely a
 * passing connection problem. The first table runs server codes through the wipe test, the
 * transport test and the banner lookup. The second builds real exception objects and asks
 * shouldInvalidateSession, which weighs the kind of exception, its code and its message. The
 * remaining tests cover a missing code and the guesses made from plain error texts.
 */
#include "core/exceptions/api_exception.h"
#include "domain/services/auth_error_classifier.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vintorra;

namespace {

// One server code with the answers expected for it. No row of the table sets both flags, as a code
// that ends the session is not a transport problem.
struct CodeCase {
    const char *code;
    bool wipe;
    bool transport;
    const char *banner;  // nullptr: none
};

// The fixture has no state of its own; it exists to carry the row to the test.
class AuthErrorCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(AuthErrorCodes, ClassifiesExactlyAndGivesTheBanner) {
    const CodeCase c = GetParam();
    // The code is passed as an optional that holds a value, even for the empty row. The case of no
    // code at all has its own test further down.
    const std::optional<QString> code = QString::fromUtf8(c.code);
    EXPECT_EQ(AuthErrorClassifier::isWipeCode(code), c.wipe);
    EXPECT_EQ(AuthErrorClassifier::isTransportCode(code), c.transport);
    const auto banner = AuthErrorClassifier::bannerMessageForCode(code);
    if (c.banner) {
        // This has to be an ASSERT: the next line dereferences the banner, which is undefined when
        // there is none.
        ASSERT_TRUE(banner.has_value());
        EXPECT_EQ(*banner, QString::fromUtf8(c.banner));
    } else {
        EXPECT_FALSE(banner.has_value());
    }
}

// The five codes that end the session each have a banner text for the user, with two of them
// sharing one. The four upstream codes are transport problems and show no banner.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthErrorCodes,
    ::testing::Values(CodeCase{"SESSION_REVOKED", true, false, "Сессия завершена"},
                      CodeCase{"ACCOUNT_DELETED", true, false, "Этот аккаунт был удалён"},
                      CodeCase{"TOKEN_INVALID", true, false, "Войдите в аккаунт ещё раз"},
                      CodeCase{"INVALID_REFRESH_TOKEN", true, false, "Войдите в аккаунт ещё раз"},
                      CodeCase{"SESSION_EXPIRED", true, false, "Срок сессии истёк, войдите снова"},
                      CodeCase{"AUTH_UPSTREAM_UNAVAILABLE", false, true, nullptr},
                      CodeCase{"AUTH_UPSTREAM_TIMEOUT", false, true, nullptr},
                      CodeCase{"AUTH_UPSTREAM_CANCELED", false, true, nullptr},
                      CodeCase{"AUTH_UPSTREAM_ERROR", false, true, nullptr},
                      // Case matters, and near misses are nothing.
                      CodeCase{"session_revoked", false, false, nullptr},
                      CodeCase{"auth_upstream_timeout", false, false, nullptr},
                      CodeCase{"SESSION_REVOKED ", false, false, nullptr},
                      CodeCase{"ACCOUNT_PENDING_DELETION", false, false, nullptr},
                      CodeCase{"", false, false, nullptr}));

TEST(AuthErrorClassifier, NoCodeIsNeitherWipeNorTransportAndHasNoBanner) {
    EXPECT_FALSE(AuthErrorClassifier::isWipeCode(std::nullopt));
    EXPECT_FALSE(AuthErrorClassifier::isTransportCode(std::nullopt));
    EXPECT_FALSE(AuthErrorClassifier::bannerMessageForCode(std::nullopt).has_value());
}

TEST(AuthErrorClassifier, TransientTextMarkers) {
    // These phrases matter beyond this test: in the table further down, a message with "socket
    // closed" holds back the end of the session even though the code alone would call for it.
    for (const char *text : {"networkexception: x", "request timeout", "websocket disconnected", "connection refused",
                             "connection reset by peer", "network error", "no connection", "socket closed"})
        EXPECT_TRUE(AuthErrorClassifier::looksLikeTransientFailure(QString::fromUtf8(text))) << text;
    for (const char *text : {"invalid refresh token", "session revoked", ""})
        EXPECT_FALSE(AuthErrorClassifier::looksLikeTransientFailure(QString::fromUtf8(text))) << text;
}

struct InvalidateCase {
    const char *name;
    // A factory returning a pointer to the base class lets different exception types share one
    // table, with the exception built when the test runs.
    std::function<std::shared_ptr<const ApiException>()> make;
    bool invalidates;
};

class ShouldInvalidateSession : public ::testing::TestWithParam<InvalidateCase> {};

TEST_P(ShouldInvalidateSession, Decides) {
    const auto &c = GetParam();
    // The exception is passed by reference to its base, so the classifier still sees the real
    // type. Copying it into an ApiException would cut that off.
    EXPECT_EQ(AuthErrorClassifier::shouldInvalidateSession(*c.make()), c.invalidates) << c.name;
}

// Moves the exception into shared storage under its own type T before the pointer is converted to
// the base, which keeps the type information for the classifier.
template <typename T>
std::shared_ptr<const ApiException> make(T e) {
    return std::make_shared<T>(std::move(e));
}

// Just the first row ends the session. It needs an AuthException with a wipe code and a message
// free of connection wording. A wipe code that appears merely as the message of a NetworkException
// does not count, nor does a different server code or none.
INSTANTIATE_TEST_SUITE_P(
    Table, ShouldInvalidateSession,
    ::testing::Values(
        InvalidateCase{"wipe code", [] { return make(AuthException::unauthorized("Session revoked", "SESSION_REVOKED")); },
                       true},
        InvalidateCase{"wipe code, message mentions a socket",
                       [] { return make(AuthException::unauthorized("socket closed while checking", "TOKEN_INVALID")); },
                       false},
        InvalidateCase{"other server code",
                       [] { return make(AuthException::unauthorized("nope", "ACCOUNT_PENDING_DELETION")); }, false},
        InvalidateCase{"no server code", [] { return make(AuthException::unauthorized()); }, false},
        InvalidateCase{"network failure even with a wipe-looking text",
                       [] { return make(NetworkException("SESSION_REVOKED")); }, false},
        InvalidateCase{"time-out", [] { return make(TimeoutException::request("auth.refresh_token", std::chrono::seconds(45))); }, false},
        InvalidateCase{"other kind", [] { return make(UnknownApiException("Unauthorized")); }, false}),
    [](const auto &info) {
        QString name = QString::fromUtf8(info.param.name);
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be unique, so "time-out" becomes "time_out". Two row names that differ only in
        // punctuation would collide.
        name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return name.toStdString();
    });

TEST(AuthErrorClassifier, TransientConnectionErrorByTextForm) {
    // An AuthException is not transient whatever its text says; for plain texts the decision rests
    // on the wording.
    EXPECT_FALSE(AuthErrorClassifier::isTransientConnectionError(AuthException("anything")));
    // The status numbers count inside a longer text as well as alone, and the words for them are
    // found in different letter cases.
    EXPECT_FALSE(AuthErrorClassifier::isTransientConnectionError(QStringLiteral("HTTP 403 from upstream")));
    EXPECT_FALSE(AuthErrorClassifier::isTransientConnectionError(QStringLiteral("401")));
    EXPECT_FALSE(AuthErrorClassifier::isTransientConnectionError(QStringLiteral("Forbidden")));
    EXPECT_FALSE(AuthErrorClassifier::isTransientConnectionError(QStringLiteral("UNAUTHORIZED")));
    EXPECT_TRUE(AuthErrorClassifier::isTransientConnectionError(NetworkException::fromError("socket hang up")));
    // An unknown error counts as transient. Signs of a refused login have to be present to get the
    // answer false.
    EXPECT_TRUE(AuthErrorClassifier::isTransientConnectionError(std::runtime_error("boom")));
}

} // namespace
