/*
 * Declares a family of failures that are thrown by value, caught by the root type and kept as
 * shared const copies. The root holds the message and the optional code, original error and stack
 * trace; each kind adds its own fields and says whether a retry makes sense. A macro gives each
 * concrete kind its name, its copying and its rethrow, so clone() and raise() work through a root
 * reference without losing the kind. Callers normally test the type, isRetryable() or code(), and
 * use toString() for logs.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace vintorra {

// Root of the failure family. Repositories throw kinds of it; use cases turn them into a Result.
// The kind name printed in text forms is the class name.
class ApiException : public std::exception {
public:
    ~ApiException() override;

    const QString &message() const { return m_message; }
    // Text even when it stands for a number: the factories set values such as "429" and
    // "permission_denied".
    const std::optional<QString> &code() const { return m_code; }
    // Text form of the wrapped underlying error, when there is one.
    const std::optional<QString> &originalError() const { return m_originalError; }
    // Not included in the text forms, so a log that needs it must add it.
    const std::optional<QString> &stackTrace() const { return m_stackTrace; }

    // Pure, as are clone() and raise(), so the root cannot be created or thrown by itself.
    virtual QString kindName() const = 0;
    // False unless a kind opts in, so a new kind is not retried until it overrides this.
    virtual bool isRetryable() const { return false; }
    // "<kind>: <message>[ (code: <code>)][\nOriginal error: <error>]" unless the kind says otherwise.
    virtual QString toString() const;
    // The pointer refers to storage inside this object: it is valid until the next what() call on
    // it or its destruction.
    const char *what() const noexcept override;

    // Polymorphic copy, so a Result can keep the failure after the throw site is gone.
    virtual std::shared_ptr<const ApiException> clone() const = 0;
    // Throws this failure again as its own concrete kind.
    [[noreturn]] virtual void raise() const = 0;

protected:
    ApiException(QString message, std::optional<QString> code, std::optional<QString> originalError,
                 std::optional<QString> stackTrace);
    // Kept apart from toString so that an override can still reach the standard form.
    QString rootForm() const;

private:
    // This and the three fields below are set by the constructor and have no setters, so holders
    // of one shared ApiError see the same values.
    QString m_message;
    std::optional<QString> m_code;
    std::optional<QString> m_originalError;
    std::optional<QString> m_stackTrace;
    // Backs the pointer returned by what(); mutable because what() is const.
    mutable std::string m_what;
};

// Shared handle to a failure kept by Results, state holders and events.
using ApiError = std::shared_ptr<const ApiException>;

// Must stand in each concrete kind. The copy and the throw use the static type of *this, so a
// class derived from a kind needs its own use of the macro, or clone() and raise() would cut it
// down to its parent. It leaves the access level at public.
#define VINTORRA_API_EXCEPTION_KIND(Kind)                                                              \
public:                                                                                                \
    QString kindName() const override { return QStringLiteral(#Kind); }                                \
    std::shared_ptr<const ApiException> clone() const override { return std::make_shared<Kind>(*this); } \
    [[noreturn]] void raise() const override { throw *this; }

// Optional fields every kind accepts after its own.
struct ErrorDetails {
    // Field order matters because callers fill the struct by position: {QStringLiteral("429"), {},
    // {}} sets only the code.
    std::optional<QString> code;
    std::optional<QString> originalError;
    std::optional<QString> stackTrace;
};

// A request that failed at connection level; it has no status to report and counts as retryable.
class NetworkException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(NetworkException)
public:
    explicit NetworkException(QString message, ErrorDetails details = {});
    bool isRetryable() const override { return true; }
    // Picks a user-facing message from the error's text (socket, DNS, refused, reset).
    static NetworkException fromError(const QString &errorText, std::optional<QString> stackTrace = {});
};

// A request that ran out of time. The limit is kept in milliseconds and shown in whole seconds.
class TimeoutException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(TimeoutException)
public:
    TimeoutException(QString message, std::chrono::milliseconds timeout, ErrorDetails details = {});
    std::chrono::milliseconds timeout() const { return m_timeout; }
    bool isRetryable() const override { return true; }
    QString toString() const override;
    static TimeoutException request(const QString &requestType, std::chrono::milliseconds waited);

private:
    std::chrono::milliseconds m_timeout;
};

// Server-side failure. The status is optional, so the kind can be used when only a message is
// known.
class ServerException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(ServerException)
public:
    explicit ServerException(QString message, std::optional<int> statusCode = {}, ErrorDetails details = {});
    std::optional<int> statusCode() const { return m_statusCode; }
    // Does not look at the status, so 501 counts as retryable just like 503.
    bool isRetryable() const override { return true; }
    QString toString() const override;
    static ServerException fromStatusCode(int statusCode, std::optional<QString> message = {});

private:
    std::optional<int> m_statusCode;
};

class RateLimitException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(RateLimitException)
public:
    RateLimitException(QString message, std::optional<std::chrono::milliseconds> retryAfter,
                       std::optional<qint64> remaining, ErrorDetails details = {});
    // Unset means the wait is unknown, which differs from a wait of zero. Callers need their own
    // delay in that case.
    std::optional<std::chrono::milliseconds> retryAfter() const { return m_retryAfter; }
    // Unset when the count was missing or unreadable; 0 means it was reported as used up.
    std::optional<qint64> remaining() const { return m_remaining; }
    bool isRetryable() const override { return true; }
    QString toString() const override;
    static RateLimitException tooManyRequests(std::optional<qint64> remaining = {},
                                              std::optional<std::chrono::milliseconds> retryAfter = {});
    // Header names are matched as given: lower-case first, then the canonical spelling.
    static RateLimitException fromHeaders(const QHash<QString, QString> &headers);

private:
    std::optional<std::chrono::milliseconds> m_retryAfter;
    std::optional<qint64> m_remaining;
};

// Input or data that failed a check. It keeps the root's answer on retries, false, since repeating
// the same input would fail again.
class ValidationException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(ValidationException)
public:
    explicit ValidationException(QString message, std::optional<QString> field = {},
                                 std::optional<QStringList> fieldErrors = {}, ErrorDetails details = {});
    const std::optional<QString> &field() const { return m_field; }
    // May be unset or empty; both mean there are no separate field messages.
    const std::optional<QStringList> &fieldErrors() const { return m_fieldErrors; }
    QString toString() const override;
    static ValidationException missingField(const QString &field);

private:
    std::optional<QString> m_field;
    std::optional<QStringList> m_fieldErrors;
};

// An HTTP failure that keeps its status and, when given, the response body for callers to examine.
class HttpApiException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(HttpApiException)
public:
    HttpApiException(QString message, int statusCode, std::optional<std::chrono::milliseconds> retryAfter = {},
                     std::optional<QString> body = {}, ErrorDetails details = {});
    int statusCode() const { return m_statusCode; }
    std::optional<std::chrono::milliseconds> retryAfter() const { return m_retryAfter; }
    const std::optional<QString> &body() const { return m_body; }
    // Retries follow the status: 500 and above and 429 return true, while 400 or 404 return false.
    bool isRetryable() const override { return m_statusCode >= 500 || m_statusCode == 429; }
    QString toString() const override;

private:
    int m_statusCode;
    std::optional<std::chrono::milliseconds> m_retryAfter;
    std::optional<QString> m_body;
};

// Brings a command's result to the catching code, along with the conversation and optional thread
// it belongs to. The payload is content(); message() is only a fixed label unless one is passed.
class EphemeralCommandException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(EphemeralCommandException)
public:
    EphemeralCommandException(QString content, QString conversationId, std::optional<QString> threadId,
                              QString message = QStringLiteral("Ephemeral command result"));
    const QString &content() const { return m_content; }
    const QString &conversationId() const { return m_conversationId; }
    // Unset when there is no thread; the text form then shows "null".
    const std::optional<QString> &threadId() const { return m_threadId; }
    QString toString() const override;

private:
    QString m_content;
    QString m_conversationId;
    std::optional<QString> m_threadId;
};

class RecipientDeletedException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(RecipientDeletedException)
public:
    // The code RECIPIENT_DELETED comes from the default details. Passing other details replaces
    // them whole, so the caller must set the code again to keep it.
    explicit RecipientDeletedException(QString conversationId,
                                       QString message = QStringLiteral("recipient deleted their account"),
                                       ErrorDetails details = {QStringLiteral("RECIPIENT_DELETED"), {}, {}});
    const QString &conversationId() const { return m_conversationId; }

private:
    QString m_conversationId;
};

// Signals by its type that an incremental sync cannot continue. It has no default code and is not
// retryable, since the remedy named in its message is a full resync.
class StaleSyncException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(StaleSyncException)
public:
    explicit StaleSyncException(QString message = QStringLiteral("Sync data is stale (>7 days). Full resync required."),
                                ErrorDetails details = {});
};

// For failures that fit no other kind; not retryable.
class UnknownApiException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(UnknownApiException)
public:
    explicit UnknownApiException(QString message, ErrorDetails details = {});
};

// Refusal for lack of rights. `resource` and `action` are kept when built by the factory.
class PermissionException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(PermissionException)
public:
    // The code argument has priority over details.code. Resource and action are not printed
    // separately.
    explicit PermissionException(QString message, std::optional<QString> code = {}, std::optional<QString> resource = {},
                                 std::optional<QString> action = {}, ErrorDetails details = {});
    const std::optional<QString> &resource() const { return m_resource; }
    const std::optional<QString> &action() const { return m_action; }
    // "Insufficient permissions to <action> <resource>", code "permission_denied".
    static PermissionException insufficientPermissions(const QString &action, const QString &resource);

private:
    std::optional<QString> m_resource;
    std::optional<QString> m_action;
};

// Authentication refusals. `statusCode` is 401 for an unauthorized refusal; `serverCode` is the
// service's own error code ("SESSION_REVOKED", …).
class AuthException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(AuthException)
public:
    // Only the message is required. Like PermissionException, it prefers the code argument to
    // details.code.
    explicit AuthException(QString message, std::optional<QString> code = {}, std::optional<int> statusCode = {},
                           std::optional<QString> serverCode = {}, ErrorDetails details = {});
    std::optional<int> statusCode() const { return m_statusCode; }
    const std::optional<QString> &serverCode() const { return m_serverCode; }
    static AuthException unauthorized(std::optional<QString> message = {}, std::optional<QString> serverCode = {});
    // Sets the same word as code and server code, and leaves the status unset.
    static AuthException accountPendingDeletion(QString message);

private:
    std::optional<int> m_statusCode;
    std::optional<QString> m_serverCode;
};

// The secure store failed to keep the session.
class KeychainException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(KeychainException)
public:
    explicit KeychainException(QString message, ErrorDetails details = {});
};

// Text form of any caught error, for "Unexpected error …: <error>" messages and log lines.
QString errorText(const std::exception &error);
// For use where only an exception_ptr is at hand. A null pointer and a thrown value that is not a
// std::exception both give "unknown error".
QString currentErrorText(std::exception_ptr error);

} // namespace vintorra
