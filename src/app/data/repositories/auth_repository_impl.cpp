/*
 * Carries out the account requests over one WebSocket client and keeps the resulting session in
 * the token store. Sign-in, registration and account restore build a payload and run through
 * signIn, which connects, sends, has readSignInReply store the session, and disconnects on every
 * outcome. Password recovery also closes its connection when done. Email verification, email
 * change and account deletion go through ensureSessionConnection instead, which connects with the
 * stored access token if needed, and they leave the connection open. Token queries pass straight
 * to the store, and token renewal to the refresher.
 */
#include "data/repositories/auth_repository_impl.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/auth_token_store.h"
#include "data/services/auth_token_refresher.h"

#include <QDebug>

#include <stdexcept>

namespace vintorra {

using namespace json;

namespace {

// Sent as the device type in each sign-in payload; the unnamed QString parameter of the public
// sign-in methods is ignored.
const QString kDesktop = QStringLiteral("desktop");

// The texts of one member of the sign-in family.
struct SignInTexts {
    // The tables in textsOf fill these fields by position, and as all of them are strings, a
    // swapped pair would still compile. Keep the order of both in step when adding a field.
    QString beforeSaving;  // empty: none
    QString successLine;
    QString refusalLine;
    QString networkText;
    QString timeoutText;
    QString apiText;
    QString unexpectedText;
    QString resultText;
    QString ownFailure;  // what the form shows when the reply cannot be read
};

// What a sign-in or registration says when the system's keyring cannot keep the session.
const QString kKeyringUnavailable =
    QStringLiteral("Не удалось сохранить токены доступа: системное хранилище ключей недоступно или заблокировано");

// AuthResult's failure for a user record that could not be read; the rest is the reader's detail.
const QString kUnreadableUser = QStringLiteral("Failed to parse user data");

// The tables are function-local statics, so the returned reference stays valid across the awaits
// of the coroutines that hold it.
const SignInTexts &textsOf(AuthRepositoryImpl::SignInKind kind) {
    static const SignInTexts login{
        QStringLiteral("AuthRepository: Login OK from server, saving tokens..."),
        QStringLiteral("AuthRepository: User logged in successfully: "),
        QStringLiteral("AuthRepository: Login failed: "),
        QStringLiteral("Login network error"),
        QStringLiteral("Login timeout error"),
        QStringLiteral("Login API error"),
        QStringLiteral("Login unexpected error: "),
        QStringLiteral("Login failed: "),
        QStringLiteral("Login failed")};
    static const SignInTexts registration{
        QString(),
        QStringLiteral("AuthRepository: User registered successfully: "),
        QStringLiteral("AuthRepository: Registration failed: "),
        QStringLiteral("Registration network error"),
        QStringLiteral("Registration timeout error"),
        QStringLiteral("Registration API error"),
        QStringLiteral("Registration unexpected error: "),
        QStringLiteral("Registration failed: "),
        QStringLiteral("Registration failed")};
    static const SignInTexts restore{
        QString(),
        QStringLiteral("AuthRepository: Account restored successfully: "),
        QStringLiteral("AuthRepository: Account restore failed: "),
        QStringLiteral("Account restore network error"),
        QStringLiteral("Account restore timeout error"),
        QStringLiteral("Account restore API error"),
        QStringLiteral("Account restore unexpected error: "),
        QStringLiteral("Account restore failed: "),
        QStringLiteral("Account restore failed")};
    switch (kind) {
    case AuthRepositoryImpl::SignInKind::login: return login;
    case AuthRepositoryImpl::SignInKind::registration: return registration;
    case AuthRepositoryImpl::SignInKind::restore: return restore;
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return login;
}

void debugLine(const QString &line) { qDebug().noquote() << line; }

// Each caller decides what a missing payload means: the sign-in family and account deletion read
// an empty object in its place, password recovery and the two verification requests report false,
// and updateEmail throws.
std::optional<QJsonObject> payloadOf(const QJsonObject &reply) {
    return optObject(reply, QLatin1StringView("payload"));
}

// An empty error text counts as no error, so callers go on to read the rest of the payload.
std::optional<QString> nonEmptyError(const QJsonObject &payload) {
    auto error = optString(payload, QLatin1StringView("error"));
    if (!error || error->isEmpty()) return std::nullopt;
    return error;
}

QJsonObject signInPayload(const QString &email, const QString &password, const QString &deviceName,
                          const QString &userAgent) {
    return QJsonObject{{QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("device_name"), deviceName},
                       {QStringLiteral("device_type"), kDesktop},
                       {QStringLiteral("user_agent"), userAgent}};
}

} // namespace

// Most coroutines below use members again after an await, so the repository has to stay alive
// until the tasks it has handed out are finished.
AuthRepositoryImpl::AuthRepositoryImpl(WebSocketClient &client, const ApiLogger &logger, const ApiConfig &config,
                                       AuthTokenStore &store, AuthTokenRefresher &refresher)
    : m_client(client), m_logger(logger), m_config(config), m_store(store), m_refresher(refresher) {}

// --- Sign-in family ---------------------------------------------------------------------------

QCoro::Task<AuthResult> AuthRepositoryImpl::login(QString email, QString password, QString deviceName, QString,
                                                  QString userAgent) {
    co_return co_await signIn(SignInKind::login, QStringLiteral("auth.login"),
                              signInPayload(email, password, deviceName, userAgent),
                              QStringLiteral("AuthRepository: Attempting to login user: ") + email);
}

QCoro::Task<AuthResult> AuthRepositoryImpl::registerUser(QString username, QString email, QString password,
                                                         QString deviceName, QString, QString userAgent) {
    // Registration sends the common sign-in fields plus the user name. None of the copied keys is
    // "username", so the loop does not overwrite it.
    QJsonObject payload{{QStringLiteral("username"), username}};
    const QJsonObject rest = signInPayload(email, password, deviceName, userAgent);
    for (auto it = rest.begin(); it != rest.end(); ++it) payload.insert(it.key(), it.value());
    co_return co_await signIn(SignInKind::registration, QStringLiteral("auth.register"), payload,
                              QStringLiteral("AuthRepository: Attempting to register user: ") + username);
}

QCoro::Task<AuthResult> AuthRepositoryImpl::restoreAccount(QString email, QString password, QString deviceName,
                                                           QString, QString userAgent) {
    co_return co_await signIn(SignInKind::restore, QStringLiteral("account.restore"),
                              signInPayload(email, password, deviceName, userAgent),
                              QStringLiteral("AuthRepository: Restoring account for: ") + email);
}

// Shared course of the sign-in family; `kind` selects only wording and logging, while the request
// itself comes from the caller. The arguments are taken by value so that they live in the
// coroutine frame and outlast the awaits. Connection losses and timeouts leave as exceptions, and
// other failures come back as a failed AuthResult, so a caller has to handle both.
QCoro::Task<AuthResult> AuthRepositoryImpl::signIn(SignInKind kind, QString requestType, QJsonObject payload,
                                                   QString firstLine) {
    const SignInTexts &texts = textsOf(kind);
    debugLine(firstLine);
    try {
        // An open connection is used as it is, yet it is closed afterwards like a new one. Later
        // requests on the session therefore connect again, with the token that was just stored.
        if (!m_client.isConnected()) co_await m_client.connectForAuth(m_config.wsUrl);
        const QJsonObject reply = co_await m_client.send(requestType, payload, m_config.requestTimeout);
        // Awaited inside the try and before the disconnect, so an exception from reading or saving
        // also passes through the clauses below, which close the connection.
        AuthResult result = co_await readSignInReply(kind, reply);
        m_client.disconnect();
        co_return result;
    } catch (const NetworkException &e) {
        m_logger.logError(texts.networkText, &e);
        m_client.disconnect();
        // Rethrown with its own type, so the caller can tell a connection problem from a refused
        // sign-in.
        throw;
    } catch (const TimeoutException &e) {
        m_logger.logError(texts.timeoutText, &e);
        m_client.disconnect();
        throw;
    } catch (const ApiException &e) {
        m_logger.logError(texts.apiText, &e);
        m_client.disconnect();
        // The exception's message becomes the text of the failed result.
        co_return AuthResult::failure(e.message());
    } catch (...) {
        // The text has to be taken here, while the exception is still being handled. It goes to
        // the log after one prefix and into the result after another.
        const QString error = currentErrorText(std::current_exception());
        m_logger.error(texts.unexpectedText + error);
        m_client.disconnect();
        co_return AuthResult::failure(texts.resultText + error);
    }
}

// Turns the reply into a result and, on success, stores the session before reporting it. A
// successful result therefore means that the tokens were saved.
QCoro::Task<AuthResult> AuthRepositoryImpl::readSignInReply(SignInKind kind, QJsonObject reply) {
    const SignInTexts &texts = textsOf(kind);
    if (kind == SignInKind::registration) {
        m_logger.debug(QStringLiteral("AuthRepository: Registration response received (type=%1, request_id=%2)")
                           .arg(optString(reply, QLatin1StringView("type")).value_or(QStringLiteral("null")),
                                optString(reply, QLatin1StringView("request_id")).value_or(QStringLiteral("null"))));
    }
    // A reply whose fields have the wrong kind is the service's fault, not the user's: the form says
    // it failed in its own words, and the reader's detail goes to the log only.
    AuthResult result;
    try {
        // A reply without a payload is read as an empty object, so AuthResult::fromJson decides
        // what it amounts to.
        result = AuthResult::fromJson(payloadOf(reply).value_or(QJsonObject{}));
    } catch (const json::JsonTypeError &e) {
        debugLine(texts.refusalLine + QStringLiteral("unreadable reply: ") + errorText(e));
        co_return AuthResult::failure(texts.ownFailure);
    }
    // This failure arrives as an error text rather than an exception, and only its beginning is
    // compared because the reader's detail follows it. The prefix has to match what AuthResult
    // writes; otherwise the raw detail would be returned to the caller.
    if (!result.isSuccess() && result.error && result.error->startsWith(kUnreadableUser)) {
        debugLine(texts.refusalLine + *result.error);
        co_return AuthResult::failure(texts.ownFailure);
    }
    // A refusal from the service keeps its own error text, and nothing is stored.
    if (!result.isSuccess()) {
        debugLine(texts.refusalLine + result.error.value_or(QString()));
        co_return result;
    }
    if (!texts.beforeSaving.isEmpty()) debugLine(texts.beforeSaving);
    // C++ allows no co_await inside a catch handler, so the handlers only note the error text and
    // the awaited cleanup runs after them.
    std::optional<QString> saveFailure;
    try {
        // A success without a user record is saved with a default User.
        co_await m_store.saveFullAuth(result, result.user.value_or(User{}));
    } catch (const std::exception &e) {
        saveFailure = errorText(e);
    } catch (...) {
        saveFailure = currentErrorText(std::current_exception());
    }
    if (saveFailure) {
        // A locked or broken keyring: the session cannot be kept on this device, so the one the
        // service just opened is ended rather than left open unseen, and the user is told why in
        // plain words (the storage's own message goes to the log).
        const bool restore = kind == SignInKind::restore;
        debugLine((restore ? QStringLiteral("AuthRepository: FAILED to save tokens after restore: ")
                           : QStringLiteral("AuthRepository: FAILED to save tokens (Keychain/storage): ")) +
                  *saveFailure);
        // Awaited before the throw, so by the time the caller hears of the failure the attempt to
        // end the session is over.
        co_await endUnsavedSession(result);
        const QString shown =
            restore ? QStringLiteral("Не удалось сохранить токены доступа после восстановления") : kKeyringUnavailable;
        // signIn's catch clauses receive this. The plain text is the exception's message, and the
        // storage's own text travels along in the details.
        throw KeychainException(shown,
                                ErrorDetails{.originalError = *saveFailure});
    }
    // The user record is optional even on success; without it the line ends after its prefix.
    debugLine(texts.successLine + (result.user ? result.user->username : QString()));
    co_return result;
}

// Undoes a sign-in whose tokens could not be saved, as far as possible. The two steps stand in
// separate try blocks, so a failed request to the service does not keep the local cleanup from
// running, and their errors are logged rather than thrown so that the caller can still report the
// original save failure.
QCoro::Task<> AuthRepositoryImpl::endUnsavedSession(AuthResult issued) {
    // Without both a token and a session id there is nothing to connect with or to name in the
    // request, so only the local cleanup runs.
    if (issued.accessToken && issued.sessionId) {
        try {
            // The service ends a session only when asked over that session's own connection.
            m_client.disconnectAuth();
            // Uses the token from the reply, not from the store, because saving it has just
            // failed.
            co_await m_client.connect(m_config.wsUrl, *issued.accessToken);
            const QJsonObject request{{QStringLiteral("session_id"), *issued.sessionId}};
            co_await m_client.send(QStringLiteral("auth.logout"), request, m_config.requestTimeout);
            debugLine(QStringLiteral("AuthRepository: Ended the session that could not be saved"));
        } catch (...) {
            m_logger.error(QStringLiteral("Ending the unsaved session failed: ") + currentErrorText(std::current_exception()));
        }
        // Stands after the handler, so the connection closes whether or not the request succeeded.
        m_client.disconnect();
    }
    try {
        // Clears the store in case part of the session was written before the failure.
        co_await m_store.clearAll();
    } catch (...) {
        m_logger.error(QStringLiteral("Removing the unsaved session failed: ") + currentErrorText(std::current_exception()));
    }
}

// --- Password recovery ------------------------------------------------------------------------

QCoro::Task<bool> AuthRepositoryImpl::forgotPassword(QString email) {
    const QJsonObject payload{{QStringLiteral("email"), email}};
    // The flag selects the log wording; the request type and payload are passed complete.
    co_return co_await recoverPassword(false, QStringLiteral("auth.forgot_password"), payload, email);
}

QCoro::Task<bool> AuthRepositoryImpl::resetPassword(QString email, QString pinCode, QString newPassword) {
    const QJsonObject payload{{QStringLiteral("email"), email},
                              {QStringLiteral("pin_code"), pinCode},
                              {QStringLiteral("new_password"), newPassword}};
    co_return co_await recoverPassword(true, QStringLiteral("auth.reset_password"), payload, email);
}

// Common course of both recovery requests. The result is the reply's success flag, or false when
// the reply has no payload; an error text in the reply and any failure on the way are thrown. Each
// path out calls disconnectAuth.
QCoro::Task<bool> AuthRepositoryImpl::recoverPassword(bool reset, QString requestType, QJsonObject payload,
                                                      QString email) {
    const QString name = reset ? QStringLiteral("Reset password") : QStringLiteral("Forgot password");
    debugLine((reset ? QStringLiteral("AuthRepository: Resetting password for: ")
                     : QStringLiteral("AuthRepository: Requesting password reset PIN for: ")) +
              email);
    try {
        if (!m_client.isConnected()) co_await m_client.connectForAuth(m_config.wsUrl);
        const QJsonObject reply = co_await m_client.send(requestType, payload, m_config.requestTimeout);
        const auto replyPayload = payloadOf(reply);
        if (!replyPayload) {
            // A plain return passes no catch clause, so the connection is closed here.
            m_client.disconnectAuth();
            co_return false;
        }
        if (const auto error = nonEmptyError(*replyPayload)) {
            m_logger.error(name + QStringLiteral(" failed: ") + *error);
            // The kind of refusal is recognised by its text, regardless of case: "Too many
            // attempts" becomes a RateLimitException, "Invalid PIN" an UnknownApiException. Both
            // are thrown inside the try, so a clause below closes the connection before passing
            // them on.
            if (error->toLower().contains(QStringLiteral("too many")))
                throw RateLimitException(*error, std::nullopt, std::nullopt);
            throw UnknownApiException(*error);
        }
        const bool success = boolOr(*replyPayload, QLatin1StringView("success"));
        if (success)
            debugLine(reset ? QStringLiteral("AuthRepository: Password reset successfully")
                            : QStringLiteral("AuthRepository: Password reset PIN requested successfully"));
        m_client.disconnectAuth();
        co_return success;
    } catch (const NetworkException &e) {
        m_logger.logError(name + QStringLiteral(" network error"), &e);
        m_client.disconnectAuth();
        throw;
    } catch (const TimeoutException &e) {
        m_logger.logError(name + QStringLiteral(" timeout error"), &e);
        m_client.disconnectAuth();
        throw;
    } catch (const ApiException &) {
        m_client.disconnectAuth();
        throw;
    } catch (...) {
        m_logger.error(name + QStringLiteral(" unexpected error: ") + currentErrorText(std::current_exception()));
        m_client.disconnectAuth();
        throw;
    }
}

// --- Requests on the session connection -------------------------------------------------------

QCoro::Task<> AuthRepositoryImpl::ensureSessionConnection() {
    // An open connection is taken as it is, without a look at the token; the token is needed only
    // to open a new one.
    if (m_client.isConnected()) co_return;
    const auto token = m_store.getAccessToken();
    // Callers run this inside their own try blocks, so a missing token makes verifyEmail and
    // resendVerification return false, while updateEmail and deleteAccount pass the exception on.
    if (!token) throw AuthException::unauthorized(QStringLiteral("Not authenticated — no access token in store"));
    co_await m_client.connect(m_config.wsUrl, *token);
}

// Reports every failure as false, whether it is a refusal, a lost connection or a missing token;
// only the log tells them apart.
QCoro::Task<bool> AuthRepositoryImpl::verifyEmail(QString userId, QString pinCode) {
    debugLine(QStringLiteral("AuthRepository: Verifying email for user: ") + userId);
    try {
        co_await ensureSessionConnection();
        const QJsonObject request{{QStringLiteral("user_id"), userId}, {QStringLiteral("pin_code"), pinCode}};
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("auth.verify_email"), request, m_config.requestTimeout);
        const auto payload = payloadOf(reply);
        if (!payload) co_return false;
        if (const auto error = nonEmptyError(*payload)) {
            m_logger.error(QStringLiteral("Email verification failed: ") + *error);
            co_return false;
        }
        const bool success = boolOr(*payload, QLatin1StringView("success"));
        if (success) {
            // The stored user is marked before success is reported. If the store throws here, the
            // result is false as well.
            co_await m_store.markEmailVerified();
            debugLine(QStringLiteral("AuthRepository: Email verified successfully"));
        }
        co_return success;
    } catch (const ApiException &e) {
        m_logger.logError(QStringLiteral("Email verification API error"), &e);
    } catch (...) {
        m_logger.error(QStringLiteral("Email verification unexpected error: ") +
                       currentErrorText(std::current_exception()));
    }
    // Reached only from the catch clauses, which log and then fall through to here.
    co_return false;
}

// Follows the pattern of verifyEmail, with every failure reported as false, but changes nothing in
// the store.
QCoro::Task<bool> AuthRepositoryImpl::resendVerification(QString userId) {
    debugLine(QStringLiteral("AuthRepository: Resending verification email for user: ") + userId);
    try {
        co_await ensureSessionConnection();
        const QJsonObject request{{QStringLiteral("user_id"), userId}};
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("auth.resend_verification"), request, m_config.requestTimeout);
        const auto payload = payloadOf(reply);
        if (!payload) co_return false;
        if (const auto error = nonEmptyError(*payload)) {
            m_logger.error(QStringLiteral("Resend verification failed: ") + *error);
            co_return false;
        }
        const bool success = boolOr(*payload, QLatin1StringView("success"));
        if (success) debugLine(QStringLiteral("AuthRepository: Verification email resent successfully"));
        co_return success;
    } catch (const ApiException &e) {
        m_logger.logError(QStringLiteral("Resend verification API error"), &e);
    } catch (...) {
        m_logger.error(QStringLiteral("Resend verification unexpected error: ") +
                       currentErrorText(std::current_exception()));
    }
    co_return false;
}

// Unlike the verification requests, this one throws on failure, because its result is an address
// and has no value that could stand for "failed".
QCoro::Task<QString> AuthRepositoryImpl::updateEmail(QString userId, QString newEmail) {
    debugLine(QStringLiteral("AuthRepository: Updating email for user: ") + userId);
    try {
        co_await ensureSessionConnection();
        const QJsonObject request{{QStringLiteral("user_id"), userId}, {QStringLiteral("new_email"), newEmail}};
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("auth.update_email"), request, m_config.requestTimeout);
        const auto payload = payloadOf(reply);
        // The runtime errors thrown in this block are logged by the last clause below and then
        // rethrown to the caller.
        if (!payload) throw std::runtime_error("Invalid response from server");
        if (const auto error = nonEmptyError(*payload)) {
            m_logger.error(QStringLiteral("Email update failed: ") + *error);
            throw std::runtime_error(error->toStdString());
        }
        const auto email = optString(*payload, QLatin1StringView("email"));
        if (!email) throw std::runtime_error("Invalid response from server");
        // The address from the reply is stored and returned, not the one passed in, so the local
        // record follows what the service accepted.
        co_await m_store.updateStoredEmail(*email);
        debugLine(QStringLiteral("AuthRepository: Email updated successfully to: ") + *email);
        co_return *email;
    } catch (const ApiException &e) {
        m_logger.logError(QStringLiteral("Email update API error"), &e);
        throw;
    } catch (...) {
        m_logger.error(QStringLiteral("Email update unexpected error: ") + currentErrorText(std::current_exception()));
        throw;
    }
}

// A refusal is an ordinary return: the result carries the error code and the spaces that block the
// deletion. Exceptions are left for requests that could not be completed or read. The stored
// tokens and the connection stay as they are, even after a success.
QCoro::Task<AccountDeleteResult> AuthRepositoryImpl::deleteAccount(QString password, QString userAgent) {
    debugLine(QStringLiteral("AuthRepository: Requesting account self-deletion"));
    try {
        co_await ensureSessionConnection();
        const QJsonObject request{{QStringLiteral("password"), password}, {QStringLiteral("user_agent"), userAgent}};
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("account.delete"), request, m_config.requestTimeout);
        const AccountDeleteResult result = AccountDeleteResult::fromJson(payloadOf(reply).value_or(QJsonObject{}));
        // The two texts are filled in together and the number afterwards, so the number lands in
        // the third place.
        debugLine(QStringLiteral("AuthRepository: account.delete response — success=%1, errorCode=%2, blockingSpaces=%3")
                      .arg(result.success ? QStringLiteral("true") : QStringLiteral("false"),
                           result.errorCode.value_or(QStringLiteral("null")))
                      .arg(result.blockingSpaces.size()));
        co_return result;
    } catch (const NetworkException &e) {
        m_logger.logError(QStringLiteral("Account delete network error"), &e);
        throw;
    } catch (const TimeoutException &e) {
        m_logger.logError(QStringLiteral("Account delete timeout error"), &e);
        throw;
    } catch (const ApiException &e) {
        m_logger.logError(QStringLiteral("Account delete API error"), &e);
        throw;
    } catch (...) {
        m_logger.error(QStringLiteral("Account delete unexpected error: ") +
                       currentErrorText(std::current_exception()));
        throw;
    }
}

// --- Sign-out ---------------------------------------------------------------------------------

QCoro::Task<> AuthRepositoryImpl::logout() {
    debugLine(QStringLiteral("AuthRepository: Logging out user"));
    // Has to be read before clearAll, since the request to the service names the session by this
    // id. Without an id the service is not contacted, but the local session still ends.
    const auto sessionId = co_await m_store.getSessionId();
    if (!sessionId || sessionId->isEmpty()) {
        debugLine(QStringLiteral("AuthRepository: Skip server logout, missing session_id"));
    } else {
        bool openedHere = false;
        try {
            if (!m_client.isConnected()) {
                const auto token = m_store.getAccessToken();
                // With no stored access token the connection is opened for authentication only,
                // and the session id in the request says which session to end.
                if (token && !token->isEmpty()) co_await m_client.connect(m_config.wsUrl, *token);
                else co_await m_client.connectForAuth(m_config.wsUrl);
                // Set only after a connection has been made, so a failed attempt leaves it false
                // and the first disconnect is skipped.
                openedHere = true;
            }
            const QJsonObject request{{QStringLiteral("session_id"), *sessionId}};
            co_await m_client.send(QStringLiteral("auth.logout"), request, m_config.requestTimeout);
        } catch (...) {
            // A failed request is only logged, so signing out also works without a network.
            m_logger.error(QStringLiteral("Logout server notification failed: ") +
                           currentErrorText(std::current_exception()));
        }
        if (openedHere) {
            try {
                m_client.disconnect();
            } catch (...) {
            }
        }
    }
    // The local session ends whatever the client does: a failed close must not keep the tokens.
    try {
        m_client.disconnect();
    } catch (...) {
        m_logger.error(QStringLiteral("Logout disconnect failed: ") + currentErrorText(std::current_exception()));
    }
    // Outside any try block, so a failure to remove the stored tokens reaches the caller instead
    // of passing for a completed sign-out.
    co_await m_store.clearAll();
}

// --- Tokens -----------------------------------------------------------------------------------

QCoro::Task<AuthResult> AuthRepositoryImpl::refreshTokens(QString deviceName, QString, QString userAgent) {
    // Only the device name and user agent are used; the unnamed parameter is ignored.
    co_return co_await m_refresher.refresh(deviceName, userAgent);
}

// The access token is the one value the store returns directly, without a task, which lets the
// connecting code above read it without an await.
std::optional<QString> AuthRepositoryImpl::getAccessToken() const { return m_store.getAccessToken(); }
// This and the methods below are no coroutines themselves: they return the store's own task, so
// its result or exception arrives when the caller awaits it.
QCoro::Task<std::optional<QString>> AuthRepositoryImpl::getRefreshToken() { return m_store.getRefreshToken(); }
QCoro::Task<std::optional<QString>> AuthRepositoryImpl::getSessionId() { return m_store.getSessionId(); }
QCoro::Task<std::optional<QDateTime>> AuthRepositoryImpl::getAccessTokenExpiry() { return m_store.getAccessTokenExpiry(); }
QCoro::Task<bool> AuthRepositoryImpl::isAccessTokenExpired() { return m_store.isAccessTokenExpired(); }
QCoro::Task<bool> AuthRepositoryImpl::hasValidToken() { return m_store.hasValidToken(); }
QCoro::Task<std::optional<User>> AuthRepositoryImpl::getCurrentUser() { return m_store.getCurrentUser(); }
QCoro::Task<> AuthRepositoryImpl::migrateFromSingleToken() { return m_store.migrateFromSingleToken(); }

} // namespace vintorra
