/*
 * Checks the API exceptions from the outside: their text, their retry rule, copying and
 * rethrowing, and the factories that build them from raw error text, status codes, headers or
 * field names. Most tests are tables with one row per kind or input, run through a single loop of
 * expectations. Where kinds are mixed, the rows hold pointers to the const base class, so the
 * result has to come from the concrete kind behind it. Expected texts are compared in full, which
 * means that a changed wording, space or line break fails a row here.
 */
#include "core/exceptions/api_exception.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vintorra;
using namespace std::chrono_literals;

namespace {
// Sets the code and the cause and leaves the third detail empty, for the rows that check how those
// two are printed.
ErrorDetails codeAndCause(const char *code, const char *cause) { return {QString(code), QString(cause), std::nullopt}; }
} // namespace

TEST(ApiException, TextFormsOfEveryKind) {
    struct Case {
        // A pointer to the base lets one table hold different kinds; a table of ApiException
        // values would cut each down to its base part.
        std::shared_ptr<const ApiException> error;
        QString text;
    };
    // Optional parts are printed only when they are set. A remaining count of 0 is set and so
    // appears, while nullopt leaves no trace; an empty list of field errors reads the same as
    // none. Durations come out in whole seconds, so 45500 ms is shown as 45s. A code goes on the
    // first line in brackets, and a cause gets a line of its own.
    const std::vector<Case> cases = {
        {std::make_shared<NetworkException>("Down"), "NetworkException: Down"},
        {std::make_shared<NetworkException>("Down", codeAndCause("E1", "socket closed")),
         "NetworkException: Down (code: E1)\nOriginal error: socket closed"},
        {std::make_shared<TimeoutException>("Slow", 45500ms), "TimeoutException: Slow (after 45s)"},
        {std::make_shared<ServerException>("Oops"), "ServerException: Oops"},
        {std::make_shared<ServerException>("Oops", 502), "ServerException: Oops (status: 502)"},
        {std::make_shared<RateLimitException>("Slow down", std::nullopt, std::nullopt), "RateLimitException: Slow down"},
        {std::make_shared<RateLimitException>("Slow down", 30s, 0),
         "RateLimitException: Slow down (retry after: 30s) (remaining: 0)"},
        {std::make_shared<ValidationException>("Bad"), "ValidationException: Bad"},
        {std::make_shared<ValidationException>("Bad", std::nullopt, QStringList{}), "ValidationException: Bad"},
        {std::make_shared<ValidationException>("Bad", std::nullopt, QStringList{"a", "b"}),
         "ValidationException: Bad\nField errors: a, b"},
        {std::make_shared<HttpApiException>("HTTP 404", 404), "HttpApiException(404): HTTP 404"},
        {std::make_shared<HttpApiException>("HTTP 429", 429, 12s, "body"), "HttpApiException(429): HTTP 429 (retry after: 12s)"},
        {std::make_shared<EphemeralCommandException>("hi", "c1", std::nullopt),
         "EphemeralCommandException(conversationId: c1, threadId: null, content: hi)"},
        {std::make_shared<EphemeralCommandException>("hi", "c1", "t1"),
         "EphemeralCommandException(conversationId: c1, threadId: t1, content: hi)"},
        {std::make_shared<RecipientDeletedException>("c1"),
         "RecipientDeletedException: recipient deleted their account (code: RECIPIENT_DELETED)"},
        {std::make_shared<StaleSyncException>(),
         "StaleSyncException: Sync data is stale (>7 days). Full resync required."},
        {std::make_shared<UnknownApiException>("What", codeAndCause("X", "inner")),
         "UnknownApiException: What (code: X)\nOriginal error: inner"},
        {std::make_shared<PermissionException>("Authentication required", "authentication_required"),
         "PermissionException: Authentication required (code: authentication_required)"},
        {std::make_shared<AuthException>("Nope"), "AuthException: Nope"},
        {std::make_shared<KeychainException>("Locked"), "KeychainException: Locked"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error->toString(), c.text);
        // what() has to carry the full text in UTF-8, not just the message, so a handler that
        // reads only what() still sees the kind and the code.
        EXPECT_EQ(QString::fromUtf8(c.error->what()), c.text);
        // A copy keeps its concrete kind and text (Results and events hold copies).
        EXPECT_EQ(c.error->clone()->toString(), c.text);
    }
}

TEST(ApiException, RetryRuleOfEveryKind) {
    struct Case {
        std::shared_ptr<const ApiException> error;
        bool retryable;
    };
    // For HttpApiException the status decides: 429 and the tested 5xx values may be retried, while
    // 404 and 499, the last value below 500, may not. For the other kinds the class alone decides,
    // so a ServerException without a status is still retryable.
    const std::vector<Case> cases = {
        {std::make_shared<NetworkException>("x"), true},
        {std::make_shared<TimeoutException>("x", 1s), true},
        {std::make_shared<ServerException>("x"), true},
        {std::make_shared<RateLimitException>("x", std::nullopt, std::nullopt), true},
        {std::make_shared<HttpApiException>("x", 429), true},
        {std::make_shared<HttpApiException>("x", 500), true},
        {std::make_shared<HttpApiException>("x", 503), true},
        {std::make_shared<HttpApiException>("x", 404), false},
        {std::make_shared<HttpApiException>("x", 499), false},
        {std::make_shared<ValidationException>("x"), false},
        {std::make_shared<EphemeralCommandException>("x", "c", std::nullopt), false},
        {std::make_shared<RecipientDeletedException>("c"), false},
        {std::make_shared<StaleSyncException>(), false},
        {std::make_shared<UnknownApiException>("x"), false},
        {std::make_shared<PermissionException>("x"), false},
        {std::make_shared<AuthException>("x"), false},
        {std::make_shared<KeychainException>("x"), false},
    };
    // The streamed text names the failing row, since the loop gives every row the same source
    // line.
    for (const auto &c : cases) EXPECT_EQ(c.error->isRetryable(), c.retryable) << c.error->toString().toStdString();
}

TEST(ApiException, RaiseThrowsTheConcreteKind) {
    // The static type is the base on purpose: a plain throw of *error would go by that type, and
    // the handler for RateLimitException would not match.
    const std::shared_ptr<const ApiException> error = std::make_shared<RateLimitException>("x", 5s, std::nullopt);
    try {
        error->raise();
        // Without this line the test would pass if raise() came back without throwing.
        FAIL() << "raise returned";
    } catch (const RateLimitException &e) {
        // The 5s given above is still there, so the throw keeps the fields of the concrete kind as
        // well as its type.
        EXPECT_EQ(e.retryAfter(), std::optional<std::chrono::milliseconds>(5s));
    }
}

TEST(NetworkException, FromErrorPicksTheFirstMatchingMessage) {
    struct Case {
        const char *error;
        QString message;
    };
    // Different causes can share one message, as the DNS and unreachable rows do, and text that
    // matches nothing gets the general wording of the last row.
    const std::vector<Case> cases = {
        {"SocketException: failed host lookup", "Unable to connect to server. Please check your internet connection."},
        {"DNS resolution failed", "Server not found. Please verify the server address."},
        {"Host unreachable", "Server not found. Please verify the server address."},
        {"Connection refused by peer", "The server is currently unavailable. Please try again later."},
        {"connection reset", "Connection was lost. Please try again."},
        {"something else", "Network connection failed"},
    };
    for (const auto &c : cases) {
        const auto e = NetworkException::fromError(c.error, QString("trace"));
        EXPECT_EQ(e.message(), c.message) << c.error;
        // The friendly message hides the technical text, so the raw error and the trace have to
        // stay readable beside it.
        EXPECT_EQ(e.originalError(), QString(c.error));
        EXPECT_EQ(e.stackTrace(), QString("trace"));
    }
}

TEST(ServerException, FromStatusCodeDefaultsAndCallerMessage) {
    struct Case {
        int status;
        std::optional<QString> given;
        QString message;
    };
    // A status without wording of its own gets its number in the message, as 418 does. A message
    // from the caller replaces the default, so 500 with "Custom" no longer mentions an internal
    // server error.
    const std::vector<Case> cases = {
        {500, std::nullopt, "Internal server error"}, {501, std::nullopt, "Not implemented"},
        {502, std::nullopt, "Bad gateway"},           {503, std::nullopt, "Service unavailable"},
        {504, std::nullopt, "Gateway timeout"},       {418, std::nullopt, "Server error (418)"},
        {500, QString("Custom"), "Custom"},
    };
    for (const auto &c : cases) {
        const auto e = ServerException::fromStatusCode(c.status, c.given);
        EXPECT_EQ(e.message(), c.message);
        // The status is kept twice, as a number and as the text of the code: 502 gives
        // statusCode() 502 and code() "502".
        EXPECT_EQ(e.code(), QString::number(c.status));
        EXPECT_EQ(e.statusCode(), c.status);
        // This holds for 418 too: the kind makes the error retryable here, not the range of the
        // status.
        EXPECT_TRUE(e.isRetryable());
    }
}

TEST(RateLimitException, TooManyRequestsAndHeaders) {
    const auto plain = RateLimitException::tooManyRequests();
    EXPECT_EQ(plain.message(), "Too many requests. Please try again later.");
    EXPECT_EQ(plain.code(), QString("429"));

    struct Case {
        // QHash compares keys with case, so "retry-after" and "Retry-After" are two entries and
        // can both be present.
        QHash<QString, QString> headers;
        std::optional<std::chrono::milliseconds> retryAfter;
        std::optional<qint64> remaining;
        QString text;
    };
    // Either spelling of a header is accepted, and with both present the lower-case one wins,
    // giving 7 and not 99. A value that is no plain number, such as the date or "abc", leaves its
    // field empty instead of failing. A usable delay also changes the message itself, which is why
    // "30s" shows up twice in the first row, while a remaining count only adds its bracket.
    const std::vector<Case> cases = {
        {{{"Retry-After", "30"}}, 30s, std::nullopt,
         "RateLimitException: Too many requests. Retry after 30s. (retry after: 30s)"},
        {{{"retry-after", "7"}, {"Retry-After", "99"}, {"x-ratelimit-remaining", "2"}}, 7s, 2,
         "RateLimitException: Too many requests. Retry after 7s. (retry after: 7s) (remaining: 2)"},
        {{{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}, {"X-RateLimit-Remaining", "abc"}}, std::nullopt, std::nullopt,
         "RateLimitException: Too many requests. Please try again later."},
        {{{"X-RateLimit-Remaining", "0"}}, std::nullopt, 0,
         "RateLimitException: Too many requests. Please try again later. (remaining: 0)"},
        {{}, std::nullopt, std::nullopt, "RateLimitException: Too many requests. Please try again later."},
    };
    for (const auto &c : cases) {
        const auto e = RateLimitException::fromHeaders(c.headers);
        EXPECT_EQ(e.retryAfter(), c.retryAfter);
        EXPECT_EQ(e.remaining(), c.remaining);
        EXPECT_EQ(e.toString(), c.text);
        // The code is fixed by the kind and does not depend on the headers, so it is there even
        // for an empty set.
        EXPECT_EQ(e.code(), QString("429"));
    }
}

TEST(ValidationAndTimeoutFactories, MessagesAndFields) {
    const auto missing = ValidationException::missingField("email");
    EXPECT_EQ(missing.message(), "Required field missing: email");
    // The message and the field entry are worded differently, so the full text names the field
    // twice, once on each line.
    EXPECT_EQ(missing.fieldErrors(), QStringList{"Missing: email"});
    EXPECT_EQ(missing.toString(), "ValidationException: Required field missing: email\nField errors: Missing: email");

    const auto timeout = TimeoutException::request("space.list", 45s);
    EXPECT_EQ(timeout.message(),
              "The server is taking too long to respond to \"space.list\" request. Please try again.");
    // The message quotes the request name but not the duration, so a caller who wants the 45s has
    // to read timeout().
    EXPECT_EQ(timeout.timeout(), 45s);
}

TEST(ErrorText, NamesApiKindsAndPlainErrors) {
    EXPECT_EQ(errorText(UnknownApiException("x")), "UnknownApiException: x");
    // An error outside the API family has no kind name to put in front, so its own text comes back
    // unchanged.
    EXPECT_EQ(errorText(std::runtime_error("plain")), "plain");
    // An int can be thrown but has no what() to read, so a fixed text stands in for it.
    EXPECT_EQ(currentErrorText(std::make_exception_ptr(42)), "unknown error");
    EXPECT_EQ(currentErrorText(std::make_exception_ptr(StaleSyncException())),
              "StaleSyncException: Sync data is stale (>7 days). Full resync required.");
}
