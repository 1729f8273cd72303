// Sign-in, registration with the e-mail PIN, token refresh with rotation, sign-out, e-mail change and
// password recovery.
#include "dev_service.h"
#include "families/families.h"
#include "wire/account_wire.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace vintorra::devservice {

namespace {

// The purpose is passed along with the user id when a PIN is issued and checked, which keeps a
// verification PIN and a reset PIN of one user apart.
const QString kVerifyPurpose = QStringLiteral("verify");
const QString kResetPurpose = QStringLiteral("reset");

// The checks the client's forms make, repeated here: the service is the one that must hold them.
QString registrationProblem(const QString &username, const QString &email, const QString &password) {
    // Static, so both patterns are built once, on the first call, and reused. The anchors make
    // them cover the whole text.
    static const QRegularExpression usernamePattern(QStringLiteral("^[A-Za-z0-9_]+$"));
    static const QRegularExpression emailPattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[A-Za-z]{2,}$)"));
    // The first rule broken decides the message, so the length checks come before the pattern and
    // a two-letter name hears about its length. An empty result means that no rule was broken.
    if (username.size() < 3) return QStringLiteral("Username must be at least 3 characters");
    if (username.size() > 50) return QStringLiteral("Username must be less than 50 characters");
    if (!usernamePattern.match(username).hasMatch())
        return QStringLiteral("Username can only contain letters, numbers, and underscore");
    if (!emailPattern.match(email).hasMatch()) return QStringLiteral("Invalid email format");
    if (password.size() < 8) return QStringLiteral("Password must be at least 8 characters");
    return {};
}

// A client that sends no device type, or a blank one, is recorded as a desktop.
QString deviceType(const ServiceRequest &request) {
    const QString type = textArg(request, "device_type");
    return type.isEmpty() ? QStringLiteral("desktop") : type;
}

// Turns the sign-in requests into calls on the account store and the PIN book and keeps no state
// of its own between them. Requests that prove themselves by password, PIN or refresh token are
// public; those that change the signed-in user's e-mail state need a session.
class AuthFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        service.handlePublic(QStringLiteral("auth.register"), [this](const ServiceRequest &r) { registerUser(r); });
        service.handlePublic(QStringLiteral("auth.login"), [this](const ServiceRequest &r) { login(r); });
        service.handlePublic(QStringLiteral("auth.refresh_token"), [this](const ServiceRequest &r) { refresh(r); });
        // Public although it needs a session: logout resolves its caller itself, so a session that
        // is already revoked is answered with UNAUTHENTICATED, not the SESSION_REVOKED that
        // handleSession would send.
        service.handlePublic(QStringLiteral("auth.logout"), [this](const ServiceRequest &r) { logout(r); });
        service.handlePublic(QStringLiteral("auth.forgot_password"), [this](const ServiceRequest &r) { forgot(r); });
        service.handlePublic(QStringLiteral("auth.reset_password"), [this](const ServiceRequest &r) { reset(r); });
        service.handleSession(QStringLiteral("auth.verify_email"),
                              [this](const ServiceRequest &r, const Caller &c) { verify(r, c); });
        service.handleSession(QStringLiteral("auth.resend_verification"),
                              [this](const ServiceRequest &r, const Caller &c) { resend(r, c); });
        service.handleSession(QStringLiteral("auth.update_email"),
                              [this](const ServiceRequest &r, const Caller &c) { updateEmail(r, c); });
    }

private:
    // The PIN is tied to the user id, not to the address. No mail is sent: the PIN is printed on
    // the service console, where the developer reads it.
    void sendVerificationPin(const DevUser &user) {
        const QString pin = m_service->pins().issue(kVerifyPurpose, user.id);
        m_service->say(QStringLiteral("[mail] Verification PIN for %1: %2").arg(user.email, pin));
    }

    void registerUser(const ServiceRequest &r) {
        const QString username = textArg(r, "username");
        const QString email = textArg(r, "email");
        // Read untrimmed, unlike the name and the address, because blanks at either end belong to
        // the password.
        const QString password = r.payload().value("password").toString();
        if (const QString problem = registrationProblem(username, email, password); !problem.isEmpty())
            return replyFailure(r, problem, QStringLiteral("VALIDATION_ERROR"));
        // Runs after the format checks, so a malformed request leaves no account behind. A taken
        // name or address comes back as a Refusal and is passed on with its own text and code.
        const auto created = m_service->accounts().createUser(username, email, password);
        if (const auto *refusal = std::get_if<Refusal>(&created)) return replyFailure(r, refusal->error, refusal->errorCode);
        DevUser &user = *std::get<DevUser *>(created);
        // The session opens while the e-mail is still unverified. It has to, because entering the
        // PIN is itself a session request; the client uses the issued access token to open that
        // connection.
        const IssuedTokens tokens =
            m_service->accounts().openSession(user, textArg(r, "device_name"), deviceType(r), textArg(r, "user_agent"));
        m_service->say(QStringLiteral("Registered %1 <%2>").arg(user.username, user.email));
        sendVerificationPin(user);
        r.reply(wire::signIn(user, tokens));
    }

    void login(const ServiceRequest &r) {
        const QString email = textArg(r, "email");
        const QString password = r.payload().value("password").toString();
        DevUser *user = m_service->accounts().userByEmail(email);
        // One answer for an unknown address and a wrong password: the reply must not tell which.
        if (!user || !m_service->accounts().checkPassword(*user, password))
            return replyFailure(r, QStringLiteral("Invalid email or password"), QStringLiteral("INVALID_CREDENTIALS"));
        // Asked after the password check, so a stranger trying addresses does not learn which
        // accounts await deletion. The distinct code lets the client offer a restore.
        if (user->deleted)
            return replyFailure(r, QStringLiteral("Account is pending deletion"), QStringLiteral("ACCOUNT_PENDING_DELETION"));
        // Opens a further session and leaves the user's other devices signed in.
        const IssuedTokens tokens =
            m_service->accounts().openSession(*user, textArg(r, "device_name"), deviceType(r), textArg(r, "user_agent"));
        r.reply(wire::signIn(*user, tokens));
    }

    // Public because the access token may have expired by now; the refresh token in the payload is
    // the proof. The reply carries a new pair, and the client must store its refresh token, as the
    // one just presented is spent.
    void refresh(const ServiceRequest &r) {
        const QJsonValue sessionValue = r.payload().value("session_id");
        // Keeps "not given" apart from "given": a missing or non-text value becomes nullopt, while
        // a text is handed to the store, which refuses it if it is not the token's session.
        const std::optional<QString> sessionId =
            sessionValue.isString() ? std::optional<QString>(sessionValue.toString()) : std::nullopt;
        const auto outcome = m_service->accounts().refresh(r.payload().value("refresh_token").toString(), sessionId);
        if (const auto *refusal = std::get_if<Refusal>(&outcome)) return replyFailure(r, refusal->error, refusal->errorCode);
        const auto &tokens = std::get<IssuedTokens>(outcome);
        r.reply(wire::tokens(tokens));
    }

    // Only the session's own connection may end it: a bare session id proves nothing.
    void logout(const ServiceRequest &r) {
        const auto caller = m_service->callerOf(r.connection());
        if (!caller) return replyFailure(r, QStringLiteral("authentication required"), QStringLiteral("UNAUTHENTICATED"));
        // The id is optional, but when sent it must name the caller's own session, so a client
        // cannot end another device's session this way.
        const QString sessionId = textArg(r, "session_id");
        if (!sessionId.isEmpty() && sessionId != caller->session.id)
            return replyFailure(r, QStringLiteral("Session not found"), QStringLiteral("SESSION_NOT_FOUND"));
        // Revoke, reply, then close: the session is dead before the client hears of success, and
        // the reply must leave before its own connection is closed.
        m_service->accounts().revoke(caller->session);
        r.reply(QJsonObject{{"success", true}});
        m_service->dropSessionConnections(caller->session.id, QStringLiteral("signed out"));
    }

    void forgot(const ServiceRequest &r) {
        const QString email = textArg(r, "email");
        // A light check that tells nothing about accounts. An account pending deletion also gets
        // the plain success below, but no PIN is issued for it.
        if (!email.contains(QLatin1Char('@'))) return replyFailure(r, QStringLiteral("Invalid email format"));
        // The same answer whether or not the address has an account.
        if (DevUser *user = m_service->accounts().userByEmail(email); user && !user->deleted) {
            const QString pin = m_service->pins().issue(kResetPurpose, user->id);
            m_service->say(QStringLiteral("[mail] Password reset PIN for %1: %2").arg(user->email, pin));
        }
        r.reply(QJsonObject{{"success", true}});
    }

    void reset(const ServiceRequest &r) {
        const QString newPassword = r.payload().value("new_password").toString();
        // Comes before the PIN check, so a password that is too short does not cost the user an
        // attempt.
        if (newPassword.size() < 8) return replyFailure(r, QStringLiteral("Password must be at least 8 characters"));
        DevUser *user = m_service->accounts().userByEmail(textArg(r, "email"));
        // An unknown address counts as a missing PIN and so gets the same answer as a wrong one.
        const PinBook::Check check = user ? m_service->pins().check(kResetPurpose, user->id, textArg(r, "pin_code"))
                                          : PinBook::Check::Missing;
        if (check == PinBook::Check::TooManyAttempts) return replyFailure(r, QStringLiteral("Too many attempts"));
        if (check != PinBook::Check::Ok) return replyFailure(r, QStringLiteral("Invalid or expired PIN code"));
        // The user cannot be null here: a null one gave Missing above and has already returned.
        m_service->accounts().setPassword(*user, newPassword);
        m_service->say(QStringLiteral("Password reset for %1").arg(user->email));
        r.reply(QJsonObject{{"success", true}});
        // Whoever knew the old password may hold one of these: the new one ends them all, as the
        // client tells the user ("Все активные сессии завершены").
        QStringList ended;
        // Two passes: all sessions are revoked first and the connections closed afterwards, so
        // when the first closing hook runs no old session is still live. The ids are copied for
        // the second pass.
        for (DevSession *session : m_service->accounts().liveSessionsOf(user->id)) {
            m_service->accounts().revoke(*session);
            ended.append(session->id);
        }
        for (const QString &sessionId : std::as_const(ended))
            m_service->dropSessionConnections(sessionId, QStringLiteral("password reset"));
    }

    // The user_id in the payload must match the session's user; the session decides who is
    // verified and the payload cannot pick someone else.
    void verify(const ServiceRequest &r, const Caller &c) {
        if (textArg(r, "user_id") != c.user.id) return replyFailure(r, QStringLiteral("Forbidden"), QStringLiteral("FORBIDDEN"));
        if (c.user.emailVerified) return replyFailure(r, QStringLiteral("Email already verified"));
        // Reached only while the address is unverified, so a repeated request after success does
        // not touch the PIN book.
        const PinBook::Check check = m_service->pins().check(kVerifyPurpose, c.user.id, textArg(r, "pin_code"));
        if (check == PinBook::Check::TooManyAttempts) return replyFailure(r, QStringLiteral("Too many attempts"));
        if (check != PinBook::Check::Ok) return replyFailure(r, QStringLiteral("Invalid or expired PIN code"));
        // The caller holds a reference to the stored user, so this changes the account itself and
        // not a copy.
        c.user.emailVerified = true;
        m_service->say(QStringLiteral("Verified %1").arg(c.user.email));
        r.reply(QJsonObject{{"success", true}});
    }

    // Refused once verified, so no PIN is issued that verify would turn away anyway.
    void resend(const ServiceRequest &r, const Caller &c) {
        if (textArg(r, "user_id") != c.user.id) return replyFailure(r, QStringLiteral("Forbidden"), QStringLiteral("FORBIDDEN"));
        if (c.user.emailVerified) return replyFailure(r, QStringLiteral("Email already verified"));
        sendVerificationPin(c.user);
        r.reply(QJsonObject{{"success", true}});
    }

    void updateEmail(const ServiceRequest &r, const Caller &c) {
        if (textArg(r, "user_id") != c.user.id) return replyFailure(r, QStringLiteral("Forbidden"), QStringLiteral("FORBIDDEN"));
        const QString email = textArg(r, "new_email");
        if (!email.contains(QLatin1Char('@'))) return replyFailure(r, QStringLiteral("Invalid email format"));
        if (const DevUser *other = m_service->accounts().userByEmail(email); other && other != &c.user)
            return replyFailure(r, QStringLiteral("Email already registered"), QStringLiteral("EMAIL_TAKEN"));
        c.user.email = email;
        // The new address has to be proved afresh. Without this reset verify would answer "Email
        // already verified" and the PIN sent next could not be used.
        c.user.emailVerified = false;
        sendVerificationPin(c.user);
        r.reply(QJsonObject{{"success", true}, {"email", email}});
    }

    // Set by install before a handler can run, and not owned: the service owns this family.
    DevService *m_service = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeAuthFamily() { return std::make_unique<AuthFamily>(); }

} // namespace vintorra::devservice
