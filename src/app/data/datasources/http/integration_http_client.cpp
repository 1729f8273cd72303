/*
 * Posts one JSON object to the service with a bearer token and gives back the JSON object of the
 * answer. post fetches the token and calls send, which checks the address, runs the exchange under
 * a timer and judges the outcome in a fixed order: time-out, network error, status, body. send
 * signals transport failures with private types that post turns into API exceptions, so the two
 * must be changed together. No connection is kept between calls.
 */
#include "data/datasources/http/integration_http_client.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/json_reader.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>
#include <stdexcept>

namespace vintorra {

namespace {

// Failures of the exchange itself, before the sorting of `post` gives them their kinds.
struct IntegrationSocketFailure {
    QString text;
};
struct IntegrationProtocolFailure {
    QString text;
};
struct IntegrationTimedOut {};

// Keys are lowered because HTTP header names ignore case, and the first value that is not empty
// wins: an empty "Retry-After" followed by one of "5" gives "5" under "retry-after".
QHash<QString, QString> integrationHeadersOf(const QNetworkReply &reply) {
    QHash<QString, QString> headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        if (value.isEmpty() || headers.contains(key)) continue;
        headers.insert(key, QString::fromLatin1(value));
    }
    return headers;
}

std::optional<std::chrono::milliseconds> integrationRetryAfter(const QHash<QString, QString> &headers) {
    const QString text = headers.contains(QStringLiteral("retry-after")) ? headers.value(QStringLiteral("retry-after"))
                                                                          : headers.value(QStringLiteral("Retry-After"));
    bool ok = false;
    // Whole seconds are read: "120" gives two minutes, while the date form HTTP also allows for
    // this header gives no wait.
    const qint64 seconds = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return std::chrono::seconds(seconds);
}

// A 2xx body: empty is an empty object, a JSON object is itself, anything else fails.
QJsonObject integrationObjectOf(const QString &text) {
    if (text.isEmpty()) return {};
    QJsonParseError error{};
    // Qt reads documents only: the body is read as the one element of a list, so any JSON value parses.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    // The size test catches what the added brackets would let through: a body of 1,2 parses as a
    // list of two.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw UnknownApiException(QStringLiteral("Invalid JSON response: ") + error.errorString());
    const QJsonValue value = document.array().first();
    if (!value.isObject()) throw UnknownApiException(QStringLiteral("Expected JSON object, got ") + json::kindName(value));
    return value.toObject();
}

bool isSocketError(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    // A failed TLS handshake is no socket error (the peer answered, but not as it should); the
    // redirect errors belong to the protocol.
    if (error == E::SslHandshakeFailedError || error == E::TooManyRedirectsError || error == E::InsecureRedirectError)
        return false;
    // The errors refused above lie inside the first range, so they have to be sorted out before
    // it. A 404 or 500 also sets a Qt error, but outside both ranges, and goes on to the status
    // check in send.
    return (error > E::NoError && error <= E::UnknownNetworkError) ||
           (error >= E::ProxyConnectionRefusedError && error <= E::UnknownProxyError);
}

bool isProtocolError(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    return error == E::TooManyRedirectsError || error == E::InsecureRedirectError ||
           (error >= E::ProtocolUnknownError && error <= E::ProtocolFailure);
}

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // QHostAddress reads literal addresses and looks up no name, so any name but localhost gives a
    // null address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

IntegrationHttpClient::IntegrationHttpClient(const ApiConfig &config, TokenSource accessToken, const ApiLogger &logger,
                                             Clock &clock)
    : m_config(config), m_accessToken(std::move(accessToken)), m_logger(logger), m_clock(clock) {}

bool IntegrationHttpClient::mayCarryBearer(const QUrl &address) {
    if (!address.isValid() || address.host().isEmpty()) return false;
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(address.host()));
}

QCoro::Task<QJsonObject> IntegrationHttpClient::post(QJsonObject body, QString path) {
    // Asked for on each call, so a renewed token is picked up. Without one the call ends as a 401
    // before any request.
    const std::optional<QString> token = m_accessToken ? m_accessToken() : std::nullopt;
    if (!token || token->isEmpty()) throw HttpApiException(QStringLiteral("No auth token — not authenticated"), 401);
    try {
        co_return co_await send(std::move(body), path, *token);
    } catch (const RateLimitException &) {
        throw;
    } catch (const HttpApiException &) {
        throw;
    } catch (const IntegrationTimedOut &) {
        // The private failure types do not derive from std::exception, so each needs its own
        // handler or it would leave post untranslated.
        throw TimeoutException(QStringLiteral("HTTP ") + path + QStringLiteral(" timed out"), m_config.requestTimeout,
                               ErrorDetails{{}, QStringLiteral("timed out"), {}});
    } catch (const IntegrationSocketFailure &failure) {
        throw NetworkException(QStringLiteral("Network error: ") + failure.text);
    } catch (const IntegrationProtocolFailure &failure) {
        throw NetworkException(QStringLiteral("HTTP protocol error: ") + failure.text);
    } catch (const std::exception &e) {
        // The runtime_errors of send land here: a refused address, an exchange without HTTP
        // status, a body that is not UTF-8.
        const QString text = errorText(e);
        m_logger.error(QStringLiteral("IntegrationHttpClient unexpected error: ") + text);
        throw UnknownApiException(QStringLiteral("Integration REST request failed: ") + text);
    }
}

QCoro::Task<QJsonObject> IntegrationHttpClient::send(QJsonObject body, QString path, QString token) {
    // StrictMode leaves a malformed address invalid instead of repairing it, and mayCarryBearer
    // refuses an invalid one.
    const QUrl address(m_config.httpBaseUrl() + path, QUrl::StrictMode);
    // Refused before anything leaves: the bearer would travel in the clear.
    if (!mayCarryBearer(address))
        throw std::runtime_error("refusing to send credentials to a non-https address");

    // Has to stay declared before reply: the manager is the reply's parent, and destroyed first it
    // would delete the reply that the unique_ptr then deletes again.
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    // A redirect is not followed, so the token is not passed on to another address; a 3xx ends as
    // an HttpApiException below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("authorization", QByteArray("Bearer ") + token.toUtf8());
    request.setRawHeader("content-type", "application/json; charset=utf-8");
    request.setRawHeader("accept", "application/json");
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(network.post(request, bytes));

    // One wait at a time, each the request time-out: sending, then the head, then the body.
    bool timedOut = false;
    std::unique_ptr<ClockTimer> wait = m_clock.singleShotTimer(m_config.requestTimeout);
    QObject::connect(wait.get(), &ClockTimer::timeout, reply.get(), [&] {
        // Set before abort(), which emits finished() and so may resume the waiting coroutine
        // within the call.
        timedOut = true;
        reply->abort();
    });
    // With a limit of 30 s, a request sent at 20 s moves the deadline to 50 s, and a head at 45 s
    // moves it to 75 s. Arriving body data does not move it, so the whole body has to fit into the
    // last wait.
    QObject::connect(reply.get(), &QNetworkReply::requestSent, wait.get(), [&] { wait->start(m_config.requestTimeout); });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, wait.get(), [&] { wait->start(m_config.requestTimeout); });
    wait->start();
    co_await qCoro(reply.get()).waitForFinished();
    wait->stop();

    // Must be tested first: abort() leaves OperationCanceledError, which isSocketError would take
    // for a network failure.
    if (timedOut) throw IntegrationTimedOut{};
    const QNetworkReply::NetworkError networkError = reply->error();
    if (isSocketError(networkError)) throw IntegrationSocketFailure{reply->errorString()};
    if (isProtocolError(networkError)) throw IntegrationProtocolFailure{reply->errorString()};
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A failed TLS handshake ends here: it is neither a socket nor a protocol error and brings no
    // status.
    if (!statusValue.isValid()) throw std::runtime_error(reply->errorString().toStdString());

    const int status = statusValue.toInt();
    // Stateless makes a character cut off at the end of the body an error instead of holding it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(reply->readAll());
    if (decoder.hasError()) throw std::runtime_error("the response body is not valid UTF-8");
    m_logger.debug(QStringLiteral("IntegrationHttpClient POST ") + path + QStringLiteral(" → ") + QString::number(status) +
                   QStringLiteral(" (") + QString::number(text.size()) + QStringLiteral("B)"));

    if (status < 200 || status > 299) {
        const QHash<QString, QString> headers = integrationHeadersOf(*reply);
        if (status == 429) throw RateLimitException::fromHeaders(headers);
        throw HttpApiException(QStringLiteral("HTTP ") + QString::number(status), status, integrationRetryAfter(headers), text);
    }
    co_return integrationObjectOf(text);
}

} // namespace vintorra
