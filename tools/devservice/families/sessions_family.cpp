// The user's device sessions: list, end one, end all others. A session ended here loses its open
// connections at once and its refresh token stops working.
#include "dev_service.h"
#include "families/families.h"
#include "wire/account_wire.h"

#include <QJsonArray>

#include <algorithm>

namespace vintorra::devservice {

namespace {

class SessionsFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        service.handleSession(QStringLiteral("auth.sessions.list"), [this](const ServiceRequest &r, const Caller &c) {
            // The most recently used first, as a person scans the list for a device they know.
            QList<DevSession *> live = m_service->accounts().liveSessionsOf(c.user.id);
            // Being stable, the sort leaves sessions with equal times in the order the accounts
            // returned them.
            std::stable_sort(live.begin(), live.end(), [](const DevSession *a, const DevSession *b) {
                return a->lastActiveAt > b->lastActiveAt;
            });
            QJsonArray sessions;
            // The second argument is true for the session that asks, which lets the client mark it
            // in the list.
            for (const DevSession *s : std::as_const(live)) sessions.append(wire::session(*s, s->id == c.session.id));
            r.reply(QJsonObject{{"sessions", sessions}});
        });
        service.handleSession(QStringLiteral("auth.sessions.revoke"), [this](const ServiceRequest &r, const Caller &c) {
            // A session already revoked gets this answer too, so revoking the same id twice
            // succeeds once and then gives SESSION_NOT_FOUND.
            DevSession *target = m_service->accounts().session(textArg(r, "session_id"));
            // Another user's session is reported exactly like an unknown one.
            if (!target || target->userId != c.user.id || target->revoked)
                return replyFailure(r, QStringLiteral("Session not found"), QStringLiteral("SESSION_NOT_FOUND"));
            // Ending the caller's own session would drop the connection that this request came in
            // on, so it is refused before end() is reached.
            if (target->id == c.session.id)
                return replyFailure(r, QStringLiteral("Cannot revoke the current session; sign out instead"),
                                    QStringLiteral("CANNOT_REVOKE_CURRENT"));
            end(*target);
            r.reply(QJsonObject{{"success", true}});
        });
        service.handleSession(QStringLiteral("auth.sessions.revoke_all_except_current"),
                              [this](const ServiceRequest &r, const Caller &c) {
                                  qint64 count = 0;
                                  // The caller's session is skipped and not counted: with four
                                  // live sessions including this one, three end and
                                  // "revoked_count" is 3. With no others the request still
                                  // succeeds, with 0.
                                  for (DevSession *s : m_service->accounts().liveSessionsOf(c.user.id)) {
                                      if (s->id == c.session.id) continue;
                                      end(*s);
                                      ++count;
                                  }
                                  r.reply(QJsonObject{{"success", true}, {"revoked_count", count}});
                              });
    }

private:
    // Shared by both revoke requests. The session is revoked before its connections are dropped,
    // so a client that reacts to the drop by coming back already meets a revoked session. Both
    // callers reply only after this, so success means the work is done.
    void end(DevSession &session) {
        m_service->accounts().revoke(session);
        m_service->say(QStringLiteral("Session %1 (%2) revoked").arg(session.id, session.deviceName));
        m_service->dropSessionConnections(session.id, QStringLiteral("session revoked"));
    }

    DevService *m_service = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeSessionsFamily() { return std::make_unique<SessionsFamily>(); }

} // namespace vintorra::devservice
