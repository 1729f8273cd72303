/*
 * Builds the failure kinds and their text forms. Each constructor passes the shared fields up to
 * the root, which prints them through rootForm unless a kind overrides toString; what() uses the
 * same virtual text. Static factories turn raw input, such as an error string, a status code or
 * response headers, into a filled-in kind. The free functions at the end turn any caught exception
 * into text, and the event bus uses one of them to log failing listeners.
 */
#include "core/exceptions/api_exception.h"

#include "core/utils/json_reader.h"

namespace vintorra {

ApiException::ApiException(QString message, std::optional<QString> code, std::optional<QString> originalError,
                           std::optional<QString> stackTrace)
    : m_message(std::move(message)),
      m_code(std::move(code)),
      m_originalError(std::move(originalError)),
      m_stackTrace(std::move(stackTrace)) {}

ApiException::~ApiException() = default;

// Optional parts appear only when set. insufficientPermissions("delete", "space") prints
// "PermissionException: Insufficient permissions to delete space (code: permission_denied)". The
// stack trace is left out and must be read through its getter.
QString ApiException::rootForm() const {
    QString out = kindName() + QStringLiteral(": ") + m_message;
    if (m_code) out += QStringLiteral(" (code: %1)").arg(*m_code);
    if (m_originalError) out += QStringLiteral("\nOriginal error: ") + *m_originalError;
    return out;
}

QString ApiException::toString() const { return rootForm(); }

const char *ApiException::what() const noexcept {
    try {
        // The bytes are kept in a member because the returned pointer must outlive this call. The
        // text is rebuilt on each call, so a pointer from an earlier what() on the same object
        // should not be used after a new one.
        m_what = toString().toStdString();
    } catch (...) {
        // what() is noexcept, so a failed allocation while building the text must end here;
        // escaping would terminate the process.
        return "ApiException";
    }
    return m_what.c_str();
}

namespace {
// Whole seconds, cut toward zero: 1999 ms gives 1 and 500 ms gives 0.
qint64 secondsOf(std::chrono::milliseconds d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }
} // namespace

NetworkException::NetworkException(QString message, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)) {}

// Tests the lower-cased text in order and the first match wins, so the order decides mixed texts.
// "SocketException: Connection refused" gets the socket message, and "connection refused by host"
// gets the server-not-found one because "host" is tested before "connection refused". Text that
// matches nothing gets the general message.
NetworkException NetworkException::fromError(const QString &errorText, std::optional<QString> stackTrace) {
    const QString lower = errorText.toLower();
    QString message;
    if (lower.contains(QLatin1String("socket")))
        message = QStringLiteral("Unable to connect to server. Please check your internet connection.");
    else if (lower.contains(QLatin1String("dns")) || lower.contains(QLatin1String("host")))
        message = QStringLiteral("Server not found. Please verify the server address.");
    else if (lower.contains(QLatin1String("connection refused")))
        message = QStringLiteral("The server is currently unavailable. Please try again later.");
    else if (lower.contains(QLatin1String("connection reset")))
        message = QStringLiteral("Connection was lost. Please try again.");
    else
        message = QStringLiteral("Network connection failed");
    // The raw text is kept as the original error, so toString still shows it below the friendly
    // message. No code is set.
    return NetworkException(message, {std::nullopt, errorText, std::move(stackTrace)});
}

TimeoutException::TimeoutException(QString message, std::chrono::milliseconds timeout, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)),
      m_timeout(timeout) {}

// Replaces the root form, so the code and original error are not printed. A timeout of 30000 ms
// ends the text with "(after 30s)".
QString TimeoutException::toString() const {
    return QStringLiteral("TimeoutException: %1 (after %2s)").arg(message()).arg(secondsOf(m_timeout));
}

// The time waited is stored as the timeout, and the request type appears only inside the message.
TimeoutException TimeoutException::request(const QString &requestType, std::chrono::milliseconds waited) {
    return TimeoutException(
        QStringLiteral("The server is taking too long to respond to \"%1\" request. Please try again.").arg(requestType),
        waited);
}

ServerException::ServerException(QString message, std::optional<int> statusCode, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)),
      m_statusCode(statusCode) {}

// Prints the numeric status in place of the code; the original error is not shown.
QString ServerException::toString() const {
    QString out = QStringLiteral("ServerException: ") + message();
    if (m_statusCode) out += QStringLiteral(" (status: %1)").arg(*m_statusCode);
    return out;
}

// A supplied message wins, even an empty one; the table is used only when none is given. 503 gives
// "ServerException: Service unavailable (status: 503)", and a status outside the table, such as
// 599, gives "Server error (599)".
ServerException ServerException::fromStatusCode(int statusCode, std::optional<QString> message) {
    QString text;
    if (message) {
        text = *message;
    } else {
        switch (statusCode) {
        case 500: text = QStringLiteral("Internal server error"); break;
        case 501: text = QStringLiteral("Not implemented"); break;
        case 502: text = QStringLiteral("Bad gateway"); break;
        case 503: text = QStringLiteral("Service unavailable"); break;
        case 504: text = QStringLiteral("Gateway timeout"); break;
        default: text = QStringLiteral("Server error (%1)").arg(statusCode); break;
        }
    }
    // The status is stored twice, as a number and as the text code, so callers that compare code()
    // see "503" as well.
    return ServerException(text, statusCode, {QString::number(statusCode), {}, {}});
}

RateLimitException::RateLimitException(QString message, std::optional<std::chrono::milliseconds> retryAfter,
                                       std::optional<qint64> remaining, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)),
      m_retryAfter(retryAfter),
      m_remaining(remaining) {}

// Both limits are printed independently. With 30 seconds and 0 remaining the text ends "(retry
// after: 30s) (remaining: 0)"; a remaining count of 0 is still printed because only an unset value
// is skipped.
QString RateLimitException::toString() const {
    QString out = QStringLiteral("RateLimitException: ") + message();
    if (m_retryAfter) out += QStringLiteral(" (retry after: %1s)").arg(secondsOf(*m_retryAfter));
    if (m_remaining) out += QStringLiteral(" (remaining: %1)").arg(*m_remaining);
    return out;
}

// The wait goes both into the message and into the field, so callers can schedule from
// retryAfter() without parsing text. The code is "429" whether or not a wait is known.
RateLimitException RateLimitException::tooManyRequests(std::optional<qint64> remaining,
                                                       std::optional<std::chrono::milliseconds> retryAfter) {
    const QString message = retryAfter
                                ? QStringLiteral("Too many requests. Retry after %1s.").arg(secondsOf(*retryAfter))
                                : QStringLiteral("Too many requests. Please try again later.");
    return RateLimitException(message, retryAfter, remaining, {QStringLiteral("429"), {}, {}});
}

RateLimitException RateLimitException::fromHeaders(const QHash<QString, QString> &headers) {
    // QHash keys are case-sensitive, hence the two lookups. The first spelling found is final: if
    // its value does not parse, the second is not tried.
    auto firstOf = [&](const char *a, const char *b) -> std::optional<QString> {
        if (auto it = headers.constFind(QLatin1String(a)); it != headers.cend()) return *it;
        if (auto it = headers.constFind(QLatin1String(b)); it != headers.cend()) return *it;
        return std::nullopt;
    };
    // A missing header and one that is not a whole number both become "unset". HTTP also allows a
    // date in Retry-After; that form fails to parse here and leads to the message without a wait.
    auto asInt = [](const std::optional<QString> &text) -> std::optional<qint64> {
        if (!text) return std::nullopt;
        bool ok = false;
        const qint64 v = text->trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    };
    std::optional<std::chrono::milliseconds> retryAfter;
    // The header counts seconds and the field milliseconds; the chrono types convert, so "30" is
    // stored as 30000 ms.
    if (auto seconds = asInt(firstOf("retry-after", "Retry-After"))) retryAfter = std::chrono::seconds(*seconds);
    return tooManyRequests(asInt(firstOf("x-ratelimit-remaining", "X-RateLimit-Remaining")), retryAfter);
}

ValidationException::ValidationException(QString message, std::optional<QString> field,
                                         std::optional<QStringList> fieldErrors, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)),
      m_field(std::move(field)),
      m_fieldErrors(std::move(fieldErrors)) {}

QString ValidationException::toString() const {
    QString out = QStringLiteral("ValidationException: ") + message();
    // An unset list and an empty list both print nothing extra, which avoids a bare "Field
    // errors:" line.
    if (m_fieldErrors && !m_fieldErrors->isEmpty())
        out += QStringLiteral("\nField errors: ") + m_fieldErrors->join(QStringLiteral(", "));
    return out;
}

// The name goes into the message and into a one-entry error list. missingField("email") prints
// "ValidationException: Required field missing: email", then "Field errors: Missing: email" on the
// next line.
ValidationException ValidationException::missingField(const QString &field) {
    return ValidationException(QStringLiteral("Required field missing: ") + field, std::nullopt,
                               QStringList{QStringLiteral("Missing: ") + field});
}

HttpApiException::HttpApiException(QString message, int statusCode, std::optional<std::chrono::milliseconds> retryAfter,
                                   std::optional<QString> body, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)),
      m_statusCode(statusCode),
      m_retryAfter(retryAfter),
      m_body(std::move(body)) {}

// The response body is not printed, so code that wants it must read body(). A status of 429 with a
// 5000 ms wait gives "HttpApiException(429): <message> (retry after: 5s)".
QString HttpApiException::toString() const {
    QString out = QStringLiteral("HttpApiException(%1): %2").arg(m_statusCode).arg(message());
    if (m_retryAfter) out += QStringLiteral(" (retry after: %1s)").arg(secondsOf(*m_retryAfter));
    return out;
}

// Takes no ErrorDetails, so code, original error and stack trace stay empty for this kind.
EphemeralCommandException::EphemeralCommandException(QString content, QString conversationId,
                                                     std::optional<QString> threadId, QString message)
    : ApiException(std::move(message), std::nullopt, std::nullopt, std::nullopt),
      m_content(std::move(content)),
      m_conversationId(std::move(conversationId)),
      m_threadId(std::move(threadId)) {}

QString EphemeralCommandException::toString() const {
    // The three values are filled in by one arg call, so a "%1" or "%2" inside the content is
    // printed as it stands and not replaced by a later value. The inherited message is not part of
    // this text.
    return QStringLiteral("EphemeralCommandException(conversationId: %1, threadId: %2, content: %3)")
        .arg(m_conversationId, m_threadId.value_or(QStringLiteral("null")), m_content);
}

RecipientDeletedException::RecipientDeletedException(QString conversationId, QString message, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)),
      m_conversationId(std::move(conversationId)) {}

StaleSyncException::StaleSyncException(QString message, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)) {}

UnknownApiException::UnknownApiException(QString message, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)) {}

PermissionException::PermissionException(QString message, std::optional<QString> code, std::optional<QString> resource,
                                         std::optional<QString> action, ErrorDetails d)
    : ApiException(std::move(message), code ? std::move(code) : std::move(d.code), std::move(d.originalError),
                   std::move(d.stackTrace)),
      m_resource(std::move(resource)),
      m_action(std::move(action)) {}

PermissionException PermissionException::insufficientPermissions(const QString &action, const QString &resource) {
    return PermissionException(QStringLiteral("Insufficient permissions to %1 %2").arg(action, resource),
                               QStringLiteral("permission_denied"), resource, action);
}

// Three separate identifiers meet here: code for the text form, statusCode for the HTTP number and
// serverCode for the service's own word. As with PermissionException, the code argument takes
// precedence over the details.
AuthException::AuthException(QString message, std::optional<QString> code, std::optional<int> statusCode,
                             std::optional<QString> serverCode, ErrorDetails d)
    : ApiException(std::move(message), code ? std::move(code) : std::move(d.code), std::move(d.originalError),
                   std::move(d.stackTrace)),
      m_statusCode(statusCode),
      m_serverCode(std::move(serverCode)) {}

// A caller's message replaces only the default wording; the code "401" and the number 401 are set
// either way.
AuthException AuthException::unauthorized(std::optional<QString> message, std::optional<QString> serverCode) {
    return AuthException(message.value_or(QStringLiteral("Unauthorized. Please login again.")), QStringLiteral("401"),
                         401, std::move(serverCode));
}

AuthException AuthException::accountPendingDeletion(QString message) {
    // Used for both code() and serverCode(), so a check on either one finds it. statusCode() stays
    // empty, so a test for 401 does not match this refusal.
    const QString code = QStringLiteral("ACCOUNT_PENDING_DELETION");
    return AuthException(std::move(message), code, std::nullopt, code);
}

KeychainException::KeychainException(QString message, ErrorDetails d)
    : ApiException(std::move(message), std::move(d.code), std::move(d.originalError), std::move(d.stackTrace)) {}

// The specific types are tried first because they hold their text as QString; other exceptions
// offer only what(), which is read as UTF-8.
QString errorText(const std::exception &error) {
    if (auto *api = dynamic_cast<const ApiException *>(&error)) return api->toString();
    if (auto *jsonError = dynamic_cast<const json::JsonTypeError *>(&error)) return jsonError->message();
    return QString::fromUtf8(error.what());
}

QString currentErrorText(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try.
    if (!error) return QStringLiteral("unknown error");
    try {
        // An exception_ptr cannot be inspected directly; throwing it again lets the catch clauses
        // recover its type. Thrown values not derived from std::exception end in the last clause.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace vintorra
