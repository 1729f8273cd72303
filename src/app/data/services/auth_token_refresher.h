#pragma once

#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "domain/entities/auth_result.h"

#include <QJsonObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthTokenStore;
class Clock;
class WebSocketClient;
struct ApiConfig;

// Buys a new token pair with the stored refresh token ("auth.refresh_token"), one flight at a time.
//
// The service rotates refresh tokens: each one may be spent once. So a caller that arrives during a
// flight waits for that flight's result, however long it takes (each attempt is bounded by the
// request time-out, so a flight always ends), and never starts a second one with the same token.
// Before each retry the stored refresh token is read again; when it is no longer the one this flight
// started with (a sign-out or a new sign-in replaced it), the flight stops instead of spending it.
// An attempt that timed out is not given up on at once: its reply may still come (the service then
// has already rotated the token, and the token this device holds is spent), so the retry waits for
// that late reply first and takes it when it comes.
class AuthTokenRefresher {
public:
    AuthTokenRefresher(WebSocketClient &client, AuthTokenStore &store, const ApiConfig &config, Clock &clock);

    // Never throws: every failure is a failed AuthResult (error text, optional error code).
    QCoro::Task<AuthResult> refresh(QString deviceName, QString userAgent);

    bool isRefreshing() const { return static_cast<bool>(m_inFlight); }

    // The client is closing: a flight waiting to try again ends now with a failure (its waiters
    // hear it while they still live), and no attempt starts any more. Without this, a refresh that
    // keeps failing (the service unreachable) would sit in its pause between attempts for good.
    void close();

private:
    struct FlightContext {
        QString deviceName;
        QString userAgent;
        bool connectedAtStart = false;
        std::optional<QString> startingRefreshToken;
        // The reply of an attempt that timed out, should it still come: the request may have been
        // carried out by the service, which then has already rotated the refresh token.
        std::optional<Completer<QJsonObject>> lateReply;
    };

    QCoro::Task<AuthResult> executeWithRetry(FlightContext &context);
    QCoro::Task<AuthResult> performRefresh(FlightContext &context);
    // Waits for a timed-out attempt's late reply until the attempt's own end, and at least `wait`.
    QCoro::Task<std::optional<QJsonObject>> awaitLateReply(Completer<QJsonObject> late, Millis wait);
    QCoro::Task<AuthResult> readReply(QJsonObject reply);
    // Waits `wait` on the clock, or until `close`; then fails the flight when the client is closing.
    QCoro::Task<> pause(Millis wait);

    WebSocketClient &m_client;
    AuthTokenStore &m_store;
    const ApiConfig &m_config;
    Clock &m_clock;
    std::shared_ptr<Completer<AuthResult>> m_inFlight;
    bool m_closed = false;
    // Settled by `close`, ending the pause that waits on it.
    std::optional<Completer<bool>> m_pause;
};

} // namespace vintorra
