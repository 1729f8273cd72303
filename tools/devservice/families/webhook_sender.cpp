/*
 * Sends one signed POST per call and hands the outcome to the caller's callback later, from the
 * event loop. The URL is adjusted for loopback receivers first, then the headers, signature and
 * timeout are set. HTTP errors and network failures both arrive as a WebhookAnswer.
 */
#include "families/webhook_sender.h"

#include "families/integration_store.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace vintorra::devservice {

namespace {

constexpr int kWebhookTransferTimeoutMs = 10000;

QUrl reachableUrl(const QString &text) {
    QUrl url(text);
    const QHostAddress host(url.host());
    // The name needs its own test, since QHostAddress parses only literal addresses.
    if (url.scheme() == QLatin1StringView("https") && (url.host() == QLatin1StringView("localhost") || host.isLoopback()))
        url.setScheme(QStringLiteral("http"));
    return url;
}

} // namespace

WebhookSender::WebhookSender(QObject *parent) : QObject(parent) {}

void WebhookSender::post(const QString &url, const QString &eventType, const QByteArray &body, const QString &signingSecret,
                         Done done) {
    QNetworkRequest request(reachableUrl(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Quorvalin-Event", eventType.toUtf8());
    request.setRawHeader("X-Quorvalin-Signature", signatureOf(signingSecret, body));
    request.setTransferTimeout(kWebhookTransferTimeoutMs);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QNetworkReply *reply = m_network.post(request, body);
    // With this as context, a sender destroyed early means done is not called.
    connect(reply, &QNetworkReply::finished, this, [reply, elapsed, done = std::move(done)] {
        WebhookAnswer answer;
        answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.durationMs = elapsed->elapsed();
        // A 404 gives "HTTP 404"; status 0 means no HTTP answer came, so the network error text is
        // used.
        if (answer.httpStatus < 200 || answer.httpStatus >= 300)
            answer.error = answer.httpStatus == 0 ? reply->errorString() : QStringLiteral("HTTP %1").arg(answer.httpStatus);
        reply->deleteLater();
        done(answer);
    });
}

} // namespace vintorra::devservice
