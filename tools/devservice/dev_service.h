#pragma once

#include "account_store.h"
#include "file_store.h"
#include "file_transfer_server.h"
#include "http_routes.h"
#include "pin_book.h"
#include "service_family.h"
#include "store_registry.h"
#include "ws_service_host.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

using testing::ServiceConnection;
using testing::ServiceRequest;

// The demo accounts seeded at start; the demo spaces are seeded the first time either asks for them.
inline const QString kDemoEmail = QStringLiteral("demo@vintorra.local");
inline const QString kSecondDemoEmail = QStringLiteral("demo2@vintorra.local");

// Who sent a request on a session connection: a live session of an existing account.
struct Caller {
    DevUser &user;
    DevSession &session;
    ServiceConnection *connection;
};

class DevService;

// The one port of the devservice: "/ws" upgrades without a token (the short-lived auth connection)
// or with a live access token become connections; an upgrade with a token that is not (or no longer)
// valid is refused with 401; every other request goes to the HTTP routes.
class DevServiceHost : public testing::WsServiceHost {
    Q_OBJECT
public:
    DevServiceHost(AccountStore &accounts, HttpRoutes &http, QObject *parent = nullptr);

    // While down, every WebSocket upgrade is refused with 503, as a gateway answers for a service
    // that is not there.
    void setDown(bool down) { m_down = down; }
    bool isDown() const { return m_down; }

protected:
    std::optional<int> upgradeRefusal(const QUrl &target) const override;
    QHttpServerResponse answerHttp(const QHttpServerRequest &request) override;

private:
    AccountStore &m_accounts;
    HttpRoutes &m_http;
    bool m_down = false;
};

// The in-memory service: accounts, sessions and whatever the installed families keep, behind one
// loopback port. Families register handlers through the helpers below; the access check lives here,
// so no family can forget it. Every store sits in `stores()`, where families find each other's.
class DevService : public QObject {
    Q_OBJECT
public:
    using PublicHandler = std::function<void(const ServiceRequest &)>;
    using SessionHandler = std::function<void(const ServiceRequest &, const Caller &)>;
    using ConnectionHook = std::function<void(ServiceConnection *, const Caller &)>;

    // Installs `standardFamilies()`.
    explicit DevService(Clock &clock, QObject *parent = nullptr);
    // Installs these families in this order; fails (std::logic_error) when one looks up a store
    // that no family before it created.
    DevService(Clock &clock, std::vector<std::unique_ptr<ServiceFamily>> families, QObject *parent = nullptr);
    ~DevService() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_host->port(); }
    QUrl wsUrl() const { return m_host->url(); }
    // "http://127.0.0.1:<port><path>"
    QUrl httpUrl(const QString &path) const;
    // The storage side (pre-signed PUTs and GETs of file bytes), on a port of its own.
    FileTransferServer &transfers() { return *m_transfers; }

    // --- for families ---------------------------------------------------------------------------
    Clock &clock() const { return m_clock; }
    StoreRegistry &stores() { return m_stores; }
    // The stores the service itself keeps (also in `stores()`).
    AccountStore &accounts() { return m_accounts; }
    PinBook &pins() { return m_pins; }
    FileStore &files() { return m_files; }
    HttpRoutes &http() { return m_http; }
    DevServiceHost &host() { return *m_host; }

    // A request any connection may send (sign-in, registration, recovery, refresh).
    void handlePublic(const QString &type, PublicHandler handler);
    // A request that needs a session connection of a live session; others are answered with an error.
    void handleSession(const QString &type, SessionHandler handler);
    // Runs when a session connection has opened (after the token check) or closed.
    void onSessionConnected(ConnectionHook hook) { m_connectedHooks.push_back(std::move(hook)); }
    void onSessionDisconnected(std::function<void(const QString &userId, const QString &sessionId)> hook) {
        m_disconnectedHooks.push_back(std::move(hook));
    }

    // A server event to every session connection of the user, stamped with the connection's "seq"
    // and the user's "user_seq".
    void pushToUser(const QString &userId, const QString &type, const QJsonObject &payload);
    // Runs after every server event pushed to a user: a family that follows what others tell their
    // users (the notification pushes follow "message.new").
    using PushObserver = std::function<void(const QString &userId, const QString &type, const QJsonObject &payload)>;
    void onPush(PushObserver observer) { m_pushObservers.push_back(std::move(observer)); }
    qint64 userSeq(const QString &userId) const { return m_userSeq.value(userId, 0); }
    qint64 connectionSeq(const ServiceConnection *connection) const;
    // Open session connections, all or of one user / one session.
    QList<ServiceConnection *> sessionConnections() const;
    QList<ServiceConnection *> connectionsOfUser(const QString &userId) const;
    // Ends the session's open connections (after a revoke, a sign-out or an account deletion).
    void dropSessionConnections(const QString &sessionId, const QString &reason);
    // An outage as a client lives through it: its session connections are cut without a close frame
    // (as a dropped network cuts them) and, until `endOutage`, no connection is let in again. What
    // happens meanwhile (another member's messages) reaches it only through its catch-up.
    void startOutage(const QString &userId);
    void endOutage() { m_host->setDown(false); }
    // Resolves the session of a session connection; none when it was revoked since.
    std::optional<Caller> callerOf(ServiceConnection *connection);

    // Two verified accounts to sign in with at once: the demo user, and a second one who is a plain
    // member of the demo user's spaces, so that two clients can act as two members of one space.
    // Their passwords are made up per start and printed. Returns the first.
    DevUser &seedDemoUser();

    // What a dev server prints for its user (PINs, the demo account, addresses).
    void say(const QString &line) const;
    void setConsole(std::function<void(const QString &)> console) { m_console = std::move(console); }

private:
    void onConnectionOpened(ServiceConnection *connection);
    DevUser &seedDemoAccount(const QString &email, const QString &username, const QString &firstName);

    Clock &m_clock;
    StoreRegistry m_stores;
    AccountStore &m_accounts;
    PinBook &m_pins;
    FileStore &m_files;
    HttpRoutes m_http;
    std::unique_ptr<DevServiceHost> m_host;
    std::unique_ptr<FileTransferServer> m_transfers;
    std::vector<std::unique_ptr<ServiceFamily>> m_families;
    std::vector<ConnectionHook> m_connectedHooks;
    std::vector<std::function<void(const QString &, const QString &)>> m_disconnectedHooks;
    std::vector<PushObserver> m_pushObservers;
    QHash<QString, qint64> m_userSeq;
    std::function<void(const QString &)> m_console;
};

// Reply helpers shared by the families. The error frame is type + ".error" with "error" and, when
// given, "error_code".
void replyFailure(const ServiceRequest &request, const QString &error, const QString &errorCode = {});
// The payload's text under `key`, trimmed; empty when absent or not a text.
QString textArg(const ServiceRequest &request, const char *key);

} // namespace vintorra::devservice
