/*
 * Plays one guest over a WebSocket. The constructor wires the socket's signals, open() stores the
 * link's token and starts connecting, and the connected handler sends the join request by itself.
 * Incoming text goes through onFrame(), which turns frames into the state the getters report. Only
 * the connected flag goes back to false; ids, errors and decisions stay set once they arrive.
 */
#include "guest_test_client.h"

#include <QJsonDocument>

namespace vintorra::testing {

GuestTestClient::GuestTestClient(QUrl serviceWsUrl, QString displayName)
    : m_wsUrl(std::move(serviceWsUrl)), m_displayName(std::move(displayName)), m_socket(std::make_unique<QWebSocket>()) {
    // The request goes out from here, not from open(), because the socket can't send before its
    // handshake is done. The socket is also the connection's context object, so these handlers end
    // with it.
    QObject::connect(m_socket.get(), &QWebSocket::connected, m_socket.get(), [this] {
        m_connected = true;
        const QJsonObject request{{"type", "voice.guest.join"},
                                  {"request_id", "guest-join-1"},
                                  {"payload", QJsonObject{{"invite_token", m_token}, {"display_name", m_displayName}}}};
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    });
    QObject::connect(m_socket.get(), &QWebSocket::disconnected, m_socket.get(), [this] { m_connected = false; });
    QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, m_socket.get(),
                     [this](const QString &text) { onFrame(text); });
}

GuestTestClient::~GuestTestClient() { close(); }

void GuestTestClient::open(const QUrl &joinUrl) {
    // A path of "/join/abc" gives "abc", while a trailing slash would give an empty token. It must
    // be set before the socket opens, since the connected handler reads it.
    m_token = joinUrl.path().section(QLatin1Char('/'), -1);
    m_socket->open(m_wsUrl);
}

void GuestTestClient::close() {
    if (m_socket) m_socket->close();
}

// Text that isn't a JSON object parses to an empty frame, whose empty type matches no branch and
// is dropped.
void GuestTestClient::onFrame(const QString &text) {
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = frame.value("type").toString();
    const QJsonObject payload = frame.value("payload").toObject();
    // A response can still carry a refusal, so the error key is looked at before a guest id is
    // taken.
    if (type == QLatin1String("voice.guest.join.response")) {
        if (payload.contains("error"))
            m_joinError = payload.value("error").toString();
        else
            m_guestId = payload.value("guest_id").toString();
    } else if (type == QLatin1String("voice.guest.join.error")) {
        m_joinError = payload.value("error").toString();
    } else if (type == QLatin1String("voice.guest.admitted_notification")) {
        m_admitted = true;
    } else if (type == QLatin1String("voice.guest.rejected_notification")) {
        m_rejected = true;
    } else if (type == QLatin1String("voice.room_ended_notification")) {
        m_roomEnded = true;
    }
}

} // namespace vintorra::testing
