#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>

namespace vintorra::devservice {

// What an outgoing webhook's address answered: its HTTP status (0 when none came), the time it took
// and, for anything but a 2xx answer, why it failed.
struct WebhookAnswer {
    int httpStatus = 0;
    qint64 durationMs = 0;
    QString error;
};

// POSTs an event's JSON body to an outgoing webhook's address, signed with the webhook's signing
// secret ("X-Quorvalin-Signature") and named by "X-Quorvalin-Event". A loopback receiver (127.0.0.1,
// localhost, ::1) is reached over plain HTTP even for an https address: it runs beside the
// devservice and has no certificate.
class WebhookSender : public QObject {
public:
    using Done = std::function<void(const WebhookAnswer &)>;

    explicit WebhookSender(QObject *parent = nullptr);

    void post(const QString &url, const QString &eventType, const QByteArray &body, const QString &signingSecret, Done done);

private:
    QNetworkAccessManager m_network;
};

} // namespace vintorra::devservice
