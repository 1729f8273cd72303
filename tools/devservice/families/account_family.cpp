// Account self-deletion (marked, restorable for 30 days) and restore by signing in again.
#include "dev_service.h"
#include "families/families.h"
#include "wire/account_wire.h"

#include "families/space_store.h"

#include "core/utils/clock.h"

#include <QJsonArray>

namespace vintorra::devservice {

namespace {

constexpr qint64 kRestoreDays = 30;

// Deletion needs a live session, while restore is public: callerOf yields no caller for a deleted
// user, so a session request could not reach it.
class AccountFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        // The space store must already be registered, so the family that creates it has to come
        // earlier in the install list.
        m_spaces = &service.stores().get<SpaceStore>();
        service.handleSession(QStringLiteral("account.delete"), [this](const ServiceRequest &r, const Caller &c) {
            deleteAccount(r, c);
        });
        service.handlePublic(QStringLiteral("account.restore"), [this](const ServiceRequest &r) { restore(r); });
    }

private:
    // Refusals here are ordinary replies with success set to false, not error frames, which lets
    // the second one carry the list of blocking spaces.
    void deleteAccount(const ServiceRequest &r, const Caller &c) {
        // The password is taken as typed: blanks are part of it.
        if (!m_service->accounts().checkPassword(c.user, r.payload().value("password").toString()))
            return r.reply(QJsonObject{{"success", false}, {"error", "Invalid password"}, {"error_code", "INVALID_PASSWORD"}});
        // Owned spaces are all collected before answering, so the client can show the full list at
        // once. Nothing has been changed on the account up to this point.
        QJsonArray blocking;
        for (const SpaceStore::OwnedSpace &space : m_spaces->ownedBy(c.user.id))
            blocking.append(QJsonObject{{"space_id", space.spaceId}, {"name", space.name}, {"member_count", space.memberCount}});
        if (!blocking.isEmpty())
            return r.reply(QJsonObject{{"success", false},
                                       {"error", "Transfer or delete your spaces first"},
                                       {"error_code", "OWNED_SPACES_BLOCK"},
                                       {"blocking_spaces", blocking}});
        // Taken in UTC, so the ISO texts in the reply end in "Z" and do not depend on the server's
        // time zone. A request on 1 March at 10:00 gives 31 March at 10:00 for both fields.
        const QDateTime now = m_service->clock().now().toUTC();
        // From here on callerOf rejects this user, even before the sessions below are revoked.
        c.user.deleted = true;
        c.user.deletionScheduledFor = now.addDays(kRestoreDays);
        c.user.restoreUntil = c.user.deletionScheduledFor;
        const QString userId = c.user.id;
        r.reply(QJsonObject{{"success", true},
                            {"scheduled_for", c.user.deletionScheduledFor.toString(Qt::ISODate)},
                            {"restore_until", c.user.restoreUntil.toString(Qt::ISODate)}});
        m_service->say(QStringLiteral("Account %1 marked for deletion").arg(c.user.email));
        // Every device is signed out; the reply above went out first.
        for (DevSession *s : m_service->accounts().liveSessionsOf(userId)) {
            // Revoked before its connections are closed, so the session is already dead when the
            // closing hooks run. The caller's own session is among these.
            m_service->accounts().revoke(*s);
            m_service->dropSessionConnections(s->id, QStringLiteral("account deleted"));
        }
    }

    // The password is checked before the account's state is looked at, so that a pending deletion
    // is disclosed just to someone who knows the password.
    void restore(const ServiceRequest &r) {
        DevUser *user = m_service->accounts().userByEmail(textArg(r, "email"));
        if (!user || !m_service->accounts().checkPassword(*user, r.payload().value("password").toString()))
            return replyFailure(r, QStringLiteral("Invalid email or password"), QStringLiteral("INVALID_CREDENTIALS"));
        if (!user->deleted)
            return replyFailure(r, QStringLiteral("Account is not pending deletion"), QStringLiteral("ACCOUNT_NOT_PENDING_DELETION"));
        // The end itself is already too late: with the limit at 10:00:00, a request at exactly
        // 10:00:00 is refused. An unset limit does not block the restore.
        if (user->restoreUntil.isValid() && user->restoreUntil <= m_service->clock().now())
            return replyFailure(r, QStringLiteral("Restore period has ended"), QStringLiteral("RESTORE_PERIOD_EXPIRED"));
        // All three fields are cleared together, so no stale deadline remains on an active
        // account.
        user->deleted = false;
        user->deletionScheduledFor = {};
        user->restoreUntil = {};
        m_service->say(QStringLiteral("Account %1 restored").arg(user->email));
        QString deviceType = textArg(r, "device_type");
        if (deviceType.isEmpty()) deviceType = QStringLiteral("desktop");
        // A new session is needed because deletion revoked the earlier ones; the client goes on
        // with these tokens as after a normal sign-in.
        const IssuedTokens tokens =
            m_service->accounts().openSession(*user, textArg(r, "device_name"), deviceType, textArg(r, "user_agent"));
        r.reply(wire::signIn(*user, tokens));
    }

    // Both pointers are set by install and not owned. The handlers capture this object and run
    // only after that.
    DevService *m_service = nullptr;
    const SpaceStore *m_spaces = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeAccountFamily() { return std::make_unique<AccountFamily>(); }

} // namespace vintorra::devservice
