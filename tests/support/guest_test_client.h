#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <memory>
#include <optional>

namespace vintorra::testing {

// A call guest as the service sees one: no account, a connection of its own on the service's
// WebSocket endpoint, which claims an invite link by its join address and then waits in the room's
// lobby for a host's decision. Spin the event loop to let it talk (spinUntil).
class GuestTestClient {
public:
    GuestTestClient(QUrl serviceWsUrl, QString displayName);
    ~GuestTestClient();

    // Opens the connection and asks to join through the link; the token is the join address's last
    // path segment.
    void open(const QUrl &joinUrl);

    bool isConnected() const { return m_connected; }
    // The reply to the join request: the guest id, or the service's error text.
    const std::optional<QString> &guestId() const { return m_guestId; }
    const std::optional<QString> &joinError() const { return m_joinError; }
    bool admitted() const { return m_admitted; }
    bool rejected() const { return m_rejected; }
    // The room the guest waited for or sat in has ended.
    bool roomEnded() const { return m_roomEnded; }
    const QString &displayName() const { return m_displayName; }
    void close();

private:
    void onFrame(const QString &text);

    QUrl m_wsUrl;
    QString m_displayName;
    QString m_token;
    std::unique_ptr<QWebSocket> m_socket;
    bool m_connected = false;
    std::optional<QString> m_guestId;
    std::optional<QString> m_joinError;
    bool m_admitted = false;
    bool m_rejected = false;
    bool m_roomEnded = false;
};

} // namespace vintorra::testing
