// What the client's catch-up relies on: "sync.status" right after a session connection opens, and
// "heartbeat" answers to the client's "heartbeat.ping" that carry the current sequence numbers.
#include "dev_service.h"
#include "families/families.h"

#include <QUrlQuery>

namespace vintorra::devservice {

namespace {

class SyncFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        service.onSessionConnected([this](ServiceConnection *connection, const Caller &caller) {
            announceSyncStatus(connection, caller);
        });
        service.handleSession(QStringLiteral("heartbeat.ping"), [this](const ServiceRequest &r, const Caller &c) {
            r.send(QJsonObject{{"type", "heartbeat"},
                               {"payload", QJsonObject{{"seq", m_service->connectionSeq(r.connection())},
                                                       {"user_seq", m_service->userSeq(c.user.id)}}}});
        });
    }

private:
    // A client that already saw some of this user's events and missed later ones needs a catch-up;
    // one that reports no number yet loads its state from scratch anyway.
    void announceSyncStatus(ServiceConnection *connection, const Caller &caller) {
        bool ok = false;
        const qint64 known = connection->queryValue(QStringLiteral("last_user_seq")).value_or(QString()).toLongLong(&ok);
        const qint64 current = m_service->userSeq(caller.user.id);
        const bool needed = ok && known > 0 && known < current;
        connection->sendFrame(QJsonObject{{"type", "sync.status"},
                                          {"payload", QJsonObject{{"needed", needed}, {"user_seq", current}}}});
    }

    DevService *m_service = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeSyncFamily() { return std::make_unique<SyncFamily>(); }

} // namespace vintorra::devservice
