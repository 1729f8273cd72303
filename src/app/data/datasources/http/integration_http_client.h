#pragma once

#include "core/config/api_config.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiLogger;
class Clock;

// POSTs of bot interactions to the service's HTTPS side: the only requests of the client that carry
// the signed-in user's access token as a bearer token. The token goes only to an https address (a
// plain http one is taken only on loopback, where the development service listens) and never
// follows a redirect: a 3xx answer is a failure like any other status. Each call has its own
// network access and its own waits on the Clock (sending, the response head, the body), each the
// request time-out; nothing is kept between calls.
class IntegrationHttpClient {
public:
    using TokenSource = std::function<std::optional<QString>()>;

    IntegrationHttpClient(const ApiConfig &config, TokenSource accessToken, const ApiLogger &logger, Clock &clock);

    // The reply's JSON object (an empty body gives an empty object), or a kind of ApiException:
    // HttpApiException for no token (401) and for a status outside 2xx but 429, RateLimitException
    // for 429, TimeoutException, NetworkException for socket and protocol failures, and
    // UnknownApiException for anything else (a failed TLS handshake, a body that is no JSON object).
    QCoro::Task<QJsonObject> post(QJsonObject body, QString path);

    // True when the bearer may travel to this address: https, or http to a loopback host.
    static bool mayCarryBearer(const QUrl &address);

private:
    QCoro::Task<QJsonObject> send(QJsonObject body, QString path, QString token);

    const ApiConfig &m_config;
    TokenSource m_accessToken;
    const ApiLogger &m_logger;
    Clock &m_clock;
};

} // namespace vintorra
