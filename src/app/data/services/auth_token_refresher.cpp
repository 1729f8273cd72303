/*
 * Exchanges the stored refresh token for new tokens, with at most one such flight at a time, whose
 * result concurrent callers share. refresh() runs executeWithRetry(), which repeats
 * performRefresh() on passing failures; readReply() decides whether an answer is a success, a
 * final refusal or something to retry. Thrown exceptions steer the loop, and refresh() turns those
 * that leave it into a failed AuthResult. A FlightContext carries what must stay the same across
 * attempts: the token first read, whether the client was connected at the start, and a request
 * still awaiting its late reply.
 */
#include "data/services/auth_token_refresher.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "core/utils/task.h"
#include "core/utils/with_timeout.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/auth_token_store.h"
#include "domain/services/auth_error_classifier.h"

#include <QDebug>

namespace vintorra {

using namespace json;

namespace {

// The fallback text for a reply that explains nothing.
const QString kRefreshFailed = QStringLiteral("Token refresh failed");

// A refusal that retrying cannot change; ends the attempt loop at once.
class NonRetryableRefreshError : public std::runtime_error {
public:
    explicit NonRetryableRefreshError(QString message)
        : std::runtime_error(message.toStdString()), m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The flight saw its refresh token replaced before a retry; spending the old one is never right.
class RefreshTokenReplaced : public std::runtime_error {
public:
    explicit RefreshTokenReplaced(QString message)
        : std::runtime_error(message.toStdString()), m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Absent, empty and blank values all come back as none, so callers need no emptiness check: "  abc
// " gives "abc" and "   " gives none.
std::optional<QString> trimmedText(const QJsonObject &payload, QLatin1StringView key) {
    const auto value = optString(payload, key);
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> messageOf(const QJsonObject &payload) {
    if (auto message = trimmedText(payload, QLatin1StringView("message"))) return message;
    return trimmedText(payload, QLatin1StringView("error"));
}

// Reads "code", not the "error_code" that readReply() handles first and passes on in its own case.
std::optional<QString> lowerCode(const QJsonObject &payload) {
    const auto code = trimmedText(payload, QLatin1StringView("code"));
    if (!code) return std::nullopt;
    return code->toLower();
}

// With code "expired" and message "Try again" the failure text is "code=expired: Try again";
// without a code it is the message alone.
AuthResult formattedFailure(const std::optional<QString> &code, const QString &message) {
    const QString text = code && !code->isEmpty() ? QStringLiteral("code=%1: %2").arg(*code, message) : message;
    qDebug().noquote() << "AuthTokenRefresher: Token refresh failed: " + text;
    return AuthResult::failure(text);
}

// An "error" frame that nevertheless carries tokens is a mangled success, not a refusal.
bool looksLikeTokenReply(const QJsonObject &payload) {
    const auto access = optString(payload, QLatin1StringView("access_token"));
    if (access && !access->isEmpty()) return true;
    const auto refresh = optString(payload, QLatin1StringView("refresh_token"));
    if (refresh && !refresh->isEmpty()) return true;
    // A "session_id" that is present but null or empty also marks a token reply; a missing one, or
    // one with a value, does not.
    if (payload.contains(QLatin1StringView("session_id"))) {
        const QJsonValue session = payload.value(QLatin1StringView("session_id"));
        if (session.isNull() || (session.isString() && session.toString().isEmpty())) return true;
    }
    return false;
}

// How much longer than the request time-out an attempt keeps listening for its reply.
constexpr Millis kLateReplyGrace = 15s;

// Runs apart from the attempt that started it and puts the reply or the exception into the
// completer. The outcome therefore outlives the attempt's own time-out and can be picked up later.
QCoro::Task<> settleReply(QCoro::Task<QJsonObject> send, Completer<QJsonObject> reply) {
    try {
        reply.complete(co_await std::move(send));
    } catch (...) {
        reply.fail(std::current_exception());
    }
}

// Wraps the completer in a task that withTimeout() can take; giving up on this wait does not end
// the request itself.
QCoro::Task<QJsonObject> replyOf(Completer<QJsonObject> reply) { co_return co_await reply.wait(); }

} // namespace

AuthTokenRefresher::AuthTokenRefresher(WebSocketClient &client, AuthTokenStore &store, const ApiConfig &config,
                                       Clock &clock)
    : m_client(client), m_store(store), m_config(config), m_clock(clock) {}

void AuthTokenRefresher::close() {
    m_closed = true;
    // m_closed is set before this wakes a pausing flight, because pause() reads it on waking. The
    // member is emptied before completing, so a coroutine resumed from here does not find the old
    // completer.
    if (m_pause) std::exchange(m_pause, std::nullopt)->complete(true);
}

// Waits out a retry delay that close() can cut short. Both the timer and close() complete the same
// completer; which of them did is not read, as m_closed alone decides whether the flight goes on.
QCoro::Task<> AuthTokenRefresher::pause(Millis wait) {
    Completer<bool> woken;
    m_pause = woken;
    DeferredTimer timer = m_clock.startTimer(wait, false, nullptr, [woken]() mutable { woken.complete(false); });
    co_await woken.wait();
    if (m_closed) throw NonRetryableRefreshError(QStringLiteral("the client is closing"));
}

QCoro::Task<AuthResult> AuthTokenRefresher::refresh(QString deviceName, QString userAgent) {
    if (m_inFlight) {
        qDebug().noquote() << "AuthTokenRefresher: Refresh already in progress, waiting for its result...";
        // The local copy keeps the completer alive after the flight's owner clears m_inFlight. A
        // joining caller gets the running flight's result, and its own device name and user agent
        // go unused.
        const auto running = m_inFlight;
        co_return co_await running->wait();
    }

    const auto flight = std::make_shared<Completer<AuthResult>>();
    // Set before the first co_await, so that a call made while the token is being read joins this
    // flight instead of starting a second.
    m_inFlight = flight;
    FlightContext context{std::move(deviceName), std::move(userAgent), m_client.isConnected(), std::nullopt};

    AuthResult result;
    try {
        context.startingRefreshToken = co_await m_store.getRefreshToken();
        result = co_await executeWithRetry(context);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A connection this flight opened may still be up after a failure. An error while closing
        // it is swallowed so that the original failure is the one reported.
        if (!context.connectedAtStart && m_client.isConnected()) {
            try {
                m_client.disconnectAuth();
            } catch (...) {
            }
        }
        // Rethrown only to sort it by type. AuthException has to stand before ApiException, since
        // it alone hands the server's code on to the caller.
        try {
            std::rethrow_exception(failure);
        } catch (const AuthException &e) {
            result = AuthResult::failure(e.message(), e.serverCode());
        } catch (const NonRetryableRefreshError &e) {
            result = AuthResult::failure(QStringLiteral("Token refresh failed: ") + e.message());
        } catch (const RefreshTokenReplaced &e) {
            result = AuthResult::failure(e.message());
        } catch (const ApiException &e) {
            const QString text = QStringLiteral("Token refresh failed after %1 attempts: %2")
                                     .arg(m_config.retryPolicy.maxAttempts)
                                     .arg(e.toString());
            qWarning().noquote() << "AuthTokenRefresher: " + text;
            result = AuthResult::failure(text);
        } catch (...) {
            const QString text = QStringLiteral("Unexpected error during token refresh: ") +
                                 currentErrorText(std::current_exception());
            qWarning().noquote() << "AuthTokenRefresher: " + text;
            result = AuthResult::failure(text);
        }
    }
    // Cleared before the waiters are woken: one that calls refresh() again at once must start a
    // new flight, not join the finished one.
    if (m_inFlight == flight) m_inFlight.reset();
    flight->complete(result);
    co_return result;
}

QCoro::Task<AuthResult> AuthTokenRefresher::executeWithRetry(FlightContext &context) {
    const RetryPolicy &policy = m_config.retryPolicy;
    // A policy of 0 or fewer attempts still makes one.
    const int maxAttempts = std::max(1, policy.maxAttempts);
    for (int attempt = 1;; ++attempt) {
        if (m_closed) throw NonRetryableRefreshError(QStringLiteral("the client is closing"));
        ApiError failure;
        QString kind;
        try {
            // A failure returned as an AuthResult ends the loop just like a success; only thrown
            // exceptions can lead to a retry.
            co_return co_await performRefresh(context);
        } catch (const NetworkException &e) {
            // Cloned because the caught object ends with its handler, while the waiting has to
            // happen after it: co_await is not allowed inside a catch block.
            failure = e.clone();
            kind = QStringLiteral("network");
        } catch (const TimeoutException &e) {
            failure = e.clone();
            kind = QStringLiteral("timeout");
        } catch (const AuthException &) {
            throw;
        } catch (const ApiException &e) {
            if (!e.isRetryable()) throw NonRetryableRefreshError(e.message());
            failure = e.clone();
            kind = QStringLiteral("api");
        }
        const bool last = attempt >= maxAttempts;
        // With 3 attempts, the first two failures get a delay from the policy; the third gets none
        // and is raised below.
        const Millis wait = last ? 0ms : policy.getRetryDelay(attempt, *failure);
        if (!last) {
            qDebug().noquote() << QStringLiteral("AuthTokenRefresher: Refresh attempt %1 failed (%2), retrying in %3ms: %4")
                                      .arg(attempt)
                                      .arg(kind)
                                      .arg(wait.count())
                                      .arg(failure->toString());
        }
        // Set only by an attempt that timed out. Taking it out here keeps a later attempt from
        // finding an old request.
        if (context.lateReply) {
            const Completer<QJsonObject> late = *std::exchange(context.lateReply, std::nullopt);
            const std::optional<QJsonObject> reply = co_await awaitLateReply(late, wait);
            if (reply) {
                qDebug().noquote() << "AuthTokenRefresher: The timed-out refresh was answered late, taking its reply";
                // The timed-out attempt left its connection open for this reply, so it is closed
                // here.
                if (!context.connectedAtStart) m_client.disconnectAuth();
                // This runs outside the try above, so an exception from reading the late reply
                // leaves the loop without another attempt.
                co_return co_await readReply(*reply);
            }
        } else if (!last) {
            co_await pause(wait);
        }
        // Raised only after the late reply has been waited for, so even the last attempt can still
        // succeed by one.
        if (last) failure->raise();

        // Spend a refresh token at most on the flight that read it: when it was replaced meanwhile,
        // the newer session (or the sign-out) wins.
        const auto stored = co_await m_store.getRefreshToken();
        if (stored != context.startingRefreshToken) {
            qDebug().noquote() << "AuthTokenRefresher: Refresh token changed before retry, stopping this refresh";
            if (!stored || stored->isEmpty()) throw RefreshTokenReplaced(QStringLiteral("No refresh token available"));
            throw RefreshTokenReplaced(QStringLiteral("Refresh token was replaced during the refresh"));
        }
    }
}

// One attempt. A flight that began with the client connected neither opens nor closes a
// connection; otherwise one left open by an earlier attempt is reused.
QCoro::Task<AuthResult> AuthTokenRefresher::performRefresh(FlightContext &context) {
    const auto refreshToken = co_await m_store.getRefreshToken();
    // Thrown as a NetworkException, so the loop treats a missing token as a passing failure and
    // tries again.
    if (!refreshToken || refreshToken->isEmpty()) throw NetworkException(QStringLiteral("No refresh token available"));
    qDebug().noquote() << "AuthTokenRefresher: Performing token refresh attempt...";

    // With the session connection up the request goes over it; otherwise over a short-lived one.
    if (!context.connectedAtStart && !m_client.isConnected()) co_await m_client.connectForAuth(m_config.wsUrl);
    const auto sessionId = co_await m_store.getSessionId();

    QJsonObject payload{{QStringLiteral("refresh_token"), *refreshToken}};
    if (sessionId) payload.insert(QStringLiteral("session_id"), *sessionId);
    payload.insert(QStringLiteral("device_name"), context.deviceName);
    payload.insert(QStringLiteral("device_type"), QStringLiteral("desktop"));
    payload.insert(QStringLiteral("user_agent"), context.userAgent);

    // The request is given longer than the time-out, so that a reply arriving late still reaches
    // this flight (see awaitLateReply) instead of being dropped as an orphan.
    Completer<QJsonObject> answer;
    spawn(settleReply(m_client.send(QStringLiteral("auth.refresh_token"), payload, m_config.requestTimeout + kLateReplyGrace),
                      answer),
          "AuthTokenRefresher request");
    QCoro::Task<QJsonObject> waiting = replyOf(answer);
    // No value means the time-out passed; a request that failed earlier throws its own exception
    // from here.
    const std::optional<QJsonObject> reply = co_await withTimeout(m_clock, m_config.requestTimeout, std::move(waiting));
    if (!reply) {
        // Stored before the throw, so that the loop finds the request still running. The
        // connection stays open for the same reason.
        context.lateReply = answer;
        throw TimeoutException::request(QStringLiteral("auth.refresh_token"), m_config.requestTimeout);
    }
    if (!context.connectedAtStart) m_client.disconnectAuth();
    co_return co_await readReply(*reply);
}

// Waits for the overdue reply and counts that time towards the retry delay. With a delay of 5000
// ms and a request that fails after 3200 ms, 1800 ms of pause remain; after 15000 ms nothing is
// left and the next attempt follows at once. The wait has no limit of its own and relies on the
// longer time-out given to the request.
QCoro::Task<std::optional<QJsonObject>> AuthTokenRefresher::awaitLateReply(Completer<QJsonObject> late, Millis wait) {
    const qint64 start = m_clock.monotonicMs();
    std::optional<QJsonObject> reply;
    try {
        reply = co_await late.wait();
    } catch (...) {
        // The attempt ended without a reply after all (its own time-out, a lost connection).
    }
    const Millis left = wait - Millis(m_clock.monotonicMs() - start);
    if (!reply && left > 0ms) co_await pause(left);
    co_return reply;
}

QCoro::Task<AuthResult> AuthTokenRefresher::readReply(QJsonObject reply) {
    const auto type = optString(reply, QLatin1StringView("type"));
    const QJsonObject payload = objectOr(reply, QLatin1StringView("payload"));

    // Checked before the frame's type, so an "error_code" decides the outcome whatever kind of
    // frame carries it.
    if (const auto errorCode = trimmedText(payload, QLatin1StringView("error_code"))) {
        const QString code = *errorCode;
        const QString message = messageOf(payload).value_or(kRefreshFailed);
        if (AuthErrorClassifier::isTransportCode(code)) {
            qDebug().noquote() << QStringLiteral(
                                      "AuthTokenRefresher: Transport error_code=%1 (%2) — treating as transient "
                                      "(retry, no logout)")
                                      .arg(code, message);
            throw NetworkException(QStringLiteral("Auth-service unavailable: %1 (%2)").arg(code, message));
        }
        if (AuthErrorClassifier::isWipeCode(code)) {
            qDebug().noquote() << QStringLiteral("AuthTokenRefresher: Fatal error_code=%1 — wiping session").arg(code);
            // Nothing is erased here: the exception passes the loop without a retry, and refresh()
            // returns its message and code as the failure.
            throw AuthException::unauthorized(message, code);
        }
        qDebug().noquote()
            << QStringLiteral("AuthTokenRefresher: Unrecognised error_code=%1 — returning as failure (no forced action)")
                   .arg(code);
        // Returned rather than thrown, so an unknown code is final for this flight and is not
        // retried.
        co_return AuthResult::failure(message, code);
    }

    if (type == QStringLiteral("error")) {
        if (looksLikeTokenReply(payload)) {
            qDebug().noquote()
                << "AuthTokenRefresher: Malformed error payload detected (tokens present), treating as transient. "
                   "Raw error: " + messageOf(payload).value_or(QStringLiteral("<no message>"));
            throw NetworkException(QStringLiteral("Malformed refresh response (network degradation suspected)"));
        }
        co_return formattedFailure(lowerCode(payload), messageOf(payload).value_or(kRefreshFailed));
    }

    AuthResult result = AuthResult::fromRefreshJson(payload);
    if (result.isSuccess()) {
        // Awaited before the result is released, so callers resumed by this flight find the new
        // tokens already saved.
        co_await m_store.saveRefreshedTokens(result);
        co_return result;
    }
    const auto code = lowerCode(payload);
    const auto message = messageOf(payload);
    // With neither a code nor a message from the server, the error that parsing put into the
    // result is kept as it is.
    if (!code && !message) {
        qDebug().noquote() << "AuthTokenRefresher: Token refresh failed: " + result.error.value_or(QString());
        co_return result;
    }
    // The server's message comes first, then the parser's error, then the fixed text.
    co_return formattedFailure(code, message.value_or(result.error.value_or(kRefreshFailed)));
}

} // namespace vintorra
