/*
 * Fetches the preview of a space invite over HTTP and maps the outcome to a preview or a typed
 * exception. fetch() sends the request, guards it with one restarted timer, then judges the result
 * in a fixed order: time-outs, missing status, body, status code. The helpers above it parse the
 * body, pick its error text and gather the headers. Invite tokens are shortened for the log path
 * and for the error texts that go through redactText.
 */
#include "data/repositories/invite_preview_request.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace vintorra {

namespace {

// What ended the wait before a response could be read.
enum class PreviewWaitEnd { none, timedOut, connectTimedOut };

// The whole body as one JSON value; none for text that is not JSON (Qt reads only documents, so
// the body is read as the one element of a list).
std::optional<QJsonValue> parsePreviewBody(const QString &text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    // The size check rejects text that only becomes valid inside the brackets: "1,2" turns into
    // [1,2] with two elements, and blank text into an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) return std::nullopt;
    return document.array().first();
}

// "Expected JSON object, got <kind>" for a body that is JSON but no object.
QJsonObject previewObjectOf(const QString &text) {
    // A blank body counts as an empty object, so an error status without a body still reaches the
    // status checks.
    if (text.trimmed().isEmpty()) return {};
    const std::optional<QJsonValue> value = parsePreviewBody(text);
    // Not an ApiException, so fetch() logs and wraps it, while the one on the next line passes
    // through unchanged.
    if (!value) throw std::runtime_error("the body is not JSON");
    if (!value->isObject()) throw UnknownApiException(QStringLiteral("Expected JSON object, got ") + json::kindName(*value));
    return value->toObject();
}

// A non-empty "error" wins. {"error": "", "message": "Expired"} gives "Expired".
QString previewBodyMessage(const QJsonObject &body) {
    if (auto error = json::optString(body, QLatin1StringView("error")); error && !error->isEmpty()) return *error;
    return json::stringOr(body, QLatin1StringView("message"));
}

// Names are lower-cased so that lookups need not care about case: "Retry-After: 30" is stored as
// "retry-after" with "30". Empty values are skipped, and the first value kept for a name stays.
QHash<QString, QString> previewHeadersOf(const QNetworkReply &reply) {
    QHash<QString, QString> headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        if (value.isEmpty() || headers.contains(key)) continue;
        headers.insert(key, QString::fromLatin1(value));
    }
    return headers;
}

// Qt numbers its network-layer errors below the proxy errors, and content, protocol and server
// errors above them, so this range covers cases such as a refused connection or an unknown host.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

} // namespace

InvitePreviewRequest::InvitePreviewRequest(const ApiConfig &config, const ApiLogger &logger, Clock &clock)
    : m_config(config), m_logger(logger), m_clock(clock) {}

QString InvitePreviewRequest::redactInviteToken(const QString &token) {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("<empty>");
    // Three characters of a token of eight or fewer would give most or all of it away.
    if (trimmed.size() <= 8) return QStringLiteral("***");
    // At nine characters or more the two ends cannot overlap. "abcdefghijkl" becomes
    // "abcd...ijkl".
    return trimmed.left(4) + QStringLiteral("...") + trimmed.right(4);
}

QString InvitePreviewRequest::redactText(const QString &value, const QString &token) {
    if (value.isEmpty()) return value;
    const QString trimmed = token.trimmed();
    // An empty search text matches at every position, so replace() would scatter the placeholder
    // through the whole value.
    if (trimmed.isEmpty()) return value;
    QString out = value;
    return out.replace(trimmed, redactInviteToken(trimmed));
}

// A slash is encoded too, so the token cannot add path segments: "a/b c" becomes "a%2Fb%20c".
QByteArray InvitePreviewRequest::encodeToken(const QString &token) {
    return QUrl::toPercentEncoding(token, QByteArray("!*'()"));
}

QCoro::Task<SpaceInvitePreview> InvitePreviewRequest::fetch(QString token) {
    const QString logPath = QStringLiteral("/api/space/invite/") + redactInviteToken(token);
    // The token is already percent-encoded, so the address is read as encoded bytes; strict mode
    // makes Qt reject a malformed address instead of repairing it.
    const QUrl address = QUrl::fromEncoded(m_config.httpBaseUrl().toUtf8() + QByteArray("/api/space/invite/") + encodeToken(token),
                                           QUrl::StrictMode);
    const QString host = address.host();
    // Used only in the log line below; 443 stands in when the address names no port.
    const int port = address.port(443);
    const qint64 startedAt = m_clock.monotonicMs();
    // The duration is taken when this is called, so each entry shows the time up to its own
    // failure. Error text is redacted here, and callers may pass it raw.
    const auto context = [&](const std::optional<QString> &error) {
        QJsonObject out{{"method", "GET"},
                        {"path", logPath},
                        {"host", host},
                        {"duration_ms", m_clock.monotonicMs() - startedAt}};
        if (error) out.insert("error", redactText(*error, token));
        return out;
    };
    m_logger.debug(QStringLiteral("HTTP REQUEST: GET ") + logPath + QStringLiteral(" host=") + host + QLatin1Char(':') +
                   QString::number(port));

    // Declared before the reply, so it is destroyed after it; both live in the coroutine frame
    // across the wait.
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setRawHeader("accept", "application/json");
    std::unique_ptr<QNetworkReply> reply(network.get(request));

    // One wait at a time: connecting, then the head, then the body. The timer belongs to this call.
    PreviewWaitEnd waitEnd = PreviewWaitEnd::none;
    bool connected = false;
    std::unique_ptr<ClockTimer> wait = m_clock.singleShotTimer(m_config.connectTimeout);
    // waitEnd is set before abort(), because abort() makes the reply finish and that ends the wait
    // below. The captured locals are declared before the timer and so outlive it.
    QObject::connect(wait.get(), &ClockTimer::timeout, reply.get(), [&] {
        waitEnd = connected ? PreviewWaitEnd::timedOut : PreviewWaitEnd::connectTimedOut;
        reply->abort();
    });
    // Ends the connection phase and restarts the same timer with the request time-out. With 10 s
    // to connect and 30 s per request phase, and each signal coming once, a call can wait up to 10
    // + 30 + 30 = 70 s.
    QObject::connect(reply.get(), &QNetworkReply::requestSent, wait.get(), [&] {
        connected = true;
        wait->start(m_config.requestTimeout);
    });
    // Arriving data does not restart the timer, so the body has to be complete within one request
    // time-out of the last such signal.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, wait.get(), [&] { wait->start(m_config.requestTimeout); });
    wait->start();
    // Resumes on failure and abort as well as on success, so the outcome has to be worked out
    // afterwards.
    co_await qCoro(reply.get()).waitForFinished();
    wait->stop();

    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString networkText = reply->errorString();
    // Checked first: a time-out during the body can leave a valid status behind, and abort() sets
    // an error that isConnectionFailure would accept.
    if (waitEnd == PreviewWaitEnd::timedOut) {
        m_logger.logError(QStringLiteral("Invite preview timed out"), nullptr, context(std::nullopt));
        throw NetworkException(QStringLiteral("Invite preview timed out"), ErrorDetails{{}, QStringLiteral("timed out"), {}});
    }
    // The network error counts only when no status came, since Qt also reports an error for
    // answers such as 404, which are handled by status below.
    if (waitEnd == PreviewWaitEnd::connectTimedOut || (!statusValue.isValid() && isConnectionFailure(networkError))) {
        const QString text = waitEnd == PreviewWaitEnd::connectTimedOut ? QStringLiteral("socket connect timed out") : networkText;
        m_logger.logError(QStringLiteral("Invite preview network error"), nullptr, context(text));
        throw NetworkException::fromError(redactText(text, token));
    }
    // No response head and no connection failure, for example a proxy or protocol error; it
    // differs from the case above only in the log text.
    if (!statusValue.isValid()) {
        m_logger.logError(QStringLiteral("Invite preview HTTP error"), nullptr, context(networkText));
        throw NetworkException::fromError(redactText(networkText, token));
    }

    const int status = statusValue.toInt();
    const QByteArray bytes = reply->readAll();
    try {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() converts only when its result becomes a QString, so hasError() means something
        // only after this line. The stateless flag makes a sequence cut off at the end count as an
        // error.
        const QString text = decoder.decode(bytes);
        if (decoder.hasError()) throw std::runtime_error("the body is not valid UTF-8");
        // The service's 404 page need not be JSON: the link is unknown whatever the body says.
        QJsonObject body;
        try {
            body = previewObjectOf(text);
        } catch (...) {
            // For a 404 the failure is dropped and `body` stays an empty object.
            if (status != 404) throw;
        }
        m_logger.debug(QStringLiteral("HTTP RESPONSE: GET ") + logPath + QStringLiteral(" status=") + QString::number(status) +
                       QStringLiteral(" duration=") + QString::number(m_clock.monotonicMs() - startedAt) +
                       QStringLiteral("ms preview_status=") + json::stringOr(body, QLatin1StringView("status")) +
                       QStringLiteral(" error=") + redactText(previewBodyMessage(body), token));
        if (status == 200) co_return SpaceInvitePreview::fromJson(body);
        // An unknown link is a normal outcome: the caller gets a default-built preview, not an
        // exception.
        if (status == 404) co_return SpaceInvitePreview{};
        // Comes before the general 4xx handling, and takes its data from the headers, not from the
        // body.
        if (status == 429) throw RateLimitException::fromHeaders(previewHeadersOf(*reply));
        const QString message = previewBodyMessage(body);
        if (status >= 500)
            throw ServerException::fromStatusCode(status, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
        // Takes every remaining status below 500. A 410 with {"message": "Expired"} gives the
        // message "Expired" and "410" in the details.
        throw ValidationException(message.isEmpty() ? QStringLiteral("Invite preview failed") : message, std::nullopt,
                                  std::nullopt, ErrorDetails{QString::number(status), {}, {}});
    } catch (const ApiException &) {
        // Exceptions that already have their kind leave unchanged and without an error log entry
        // from this block.
        throw;
    } catch (const std::exception &e) {
        // Reached by text that is not UTF-8 or not JSON, and by other standard exceptions raised
        // while the body is read.
        QJsonObject details = context(errorText(e));
        details.insert("error_type", QStringLiteral("FormatException"));
        m_logger.logError(QStringLiteral("Failed to load invite preview"), nullptr, details);
        throw UnknownApiException(QStringLiteral("Failed to load invite preview"), ErrorDetails{{}, errorText(e), {}});
    }
}

} // namespace vintorra
