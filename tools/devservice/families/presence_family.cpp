// Presence: online while the user has an open session connection, "last seen" from heartbeats and
// the last disconnect, the focus flag, batch queries, and "user.presence_changed" to the people who
// can see the user.
#include "dev_service.h"
#include "families/families.h"

#include "families/space_store.h"

#include "core/utils/clock.h"

#include <QJsonArray>

namespace vintorra::devservice {

namespace {

// An exact limit: 100 ids are answered, while 101 refuse the whole request instead of being cut
// short.
constexpr qsizetype kMaxBatch = 100;

class PresenceFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_spaces = &service.stores().get<SpaceStore>();
        // The count is read with the new connection already in it, so 1 means that there was none
        // before.
        service.onSessionConnected([this](ServiceConnection *, const Caller &c) {
            // The first connection of a user makes them online; further devices change nothing.
            if (m_service->connectionsOfUser(c.user.id).size() == 1) announce(c.user.id);
        });
        // The time is stored before announce() builds the presence, so the pushed frame carries
        // this disconnect as "last_seen". It is stored even while other devices stay connected,
        // although nothing is announced then.
        service.onSessionDisconnected([this](const QString &userId, const QString &) {
            m_lastSeen.insert(userId, m_service->clock().now());
            if (m_service->connectionsOfUser(userId).isEmpty()) announce(userId);
        });
        service.handleSession(QStringLiteral("presence.get_multiple"), [this](const ServiceRequest &r, const Caller &c) {
            const QJsonArray ids = r.payload().value("user_ids").toArray();
            if (ids.size() > kMaxBatch)
                return replyFailure(r, QStringLiteral("too many user_ids (max 100)"), QStringLiteral("VALIDATION_ERROR"));
            QJsonArray presences;
            // An unknown user and one the caller may not see are both left out without an error,
            // so the answer can be shorter than the request. Clients must match entries by
            // "user_id", not by place.
            for (const QJsonValue &id : ids) {
                const QString userId = id.toString();
                if (m_service->accounts().user(userId) && canSee(c.user.id, userId))
                    presences.append(presenceOf(userId));
            }
            r.reply(QJsonObject{{"presences", presences}});
        });
        // A heartbeat only moves the stored time. Nobody is pushed a frame, so others see the new
        // value with their next query or the next online change.
        service.handleSession(QStringLiteral("presence.update_last_seen"), [this](const ServiceRequest &r, const Caller &c) {
            m_lastSeen.insert(c.user.id, m_service->clock().now());
            r.reply(QJsonObject{{"success", true}});
        });
        service.handleSession(QStringLiteral("user.focus.set"), [this](const ServiceRequest &r, const Caller &c) {
            m_focused.insert(c.user.id, r.payload().value("focused").toBool());
            r.reply(QJsonObject{{"success", true}});
        });
    }

private:
    // People see the presence of those they share a space with, and their own.
    bool canSee(const QString &viewerId, const QString &userId) const {
        return viewerId == userId || m_spaces->shareASpace(viewerId, userId);
    }

    // Online is worked out from the open connections at each call and never stored, so it cannot
    // drift from them. A user with no recorded time has no "last_seen" key at all, since value()
    // then yields an invalid date.
    QJsonObject presenceOf(const QString &userId) const {
        QJsonObject out{{"user_id", userId}, {"online", !m_service->connectionsOfUser(userId).isEmpty()}};
        if (const QDateTime seen = m_lastSeen.value(userId); seen.isValid())
            out.insert("last_seen", seen.toUTC().toString(Qt::ISODateWithMs));
        return out;
    }

    // Goes through every account and applies the same canSee() rule as the batch query, so a push
    // reveals nothing that a query would hide.
    void announce(const QString &userId) {
        const QJsonObject presence = presenceOf(userId);
        for (const DevUser *other : m_service->accounts().users())
            if (other->id != userId && canSee(other->id, userId))
                m_service->pushToUser(other->id, QStringLiteral("user.presence_changed"), presence);
    }

    DevService *m_service = nullptr;
    const SpaceStore *m_spaces = nullptr;
    QHash<QString, QDateTime> m_lastSeen;
    QHash<QString, bool> m_focused;
};

} // namespace

std::unique_ptr<ServiceFamily> makePresenceFamily() { return std::make_unique<PresenceFamily>(); }

} // namespace vintorra::devservice
