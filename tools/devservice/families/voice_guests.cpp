// Call guests: the invite links of a voice room ("voice.invite.generate/list/revoke"), the lobby
// of guests who used one ("voice.guest.list/admit/reject"), and the guest's own side, a connection
// without an account that claims a link with "voice.guest.join" and waits there. Only members of
// the room who hold "voice:moderate" in the room's space manage links and decide on guests; they
// hear a new guest ("voice.guest.waiting_notification"), every other change of the lobby
// ("voice.guest.lobby_updated_notification") and each use of a link ("voice.invite.claimed").
// The guest hears the decision; an admitted guest is put into the room by the voice family. When
// the room ends, its guests hear it ("voice.room_ended_notification") and are let go.
#include "dev_service.h"
#include "families/families.h"
#include "families/space_store.h"
#include "families/voice_room_directory.h"

#include "core/utils/clock.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace vintorra::devservice {

namespace {

// An invite link as kept in m_invites. Its state is not stored: statusOf derives it from revoked,
// the use counter and expiresAt whenever it is asked, so nothing has to run at the moment a link
// expires. Revoked, used-up and expired entries stay in the map, and the moderators' list still
// shows them with that status.
struct GuestInvite {
    QString token;
    QString roomId;
    QString createdBy;
    std::optional<QString> label;
    qint64 maxUses = 1;
    qint64 usesCount = 0;
    QDateTime createdAt;
    QDateTime expiresAt;
    bool revoked = false;
    QJsonObject permissions;
};

// A guest from join until rejection, a closed connection or the end of the room. Admission only
// sets admitted and keeps the entry, because guestGone needs it to take the guest out of the room
// and letGoOfRoom to tell the guest that the room ended.
struct LobbyGuest {
    QString guestId;
    QString roomId;
    QString displayName;
    std::optional<QString> inviteLabel;
    QDateTime joinedAt;
    // Becomes null by itself once the connection object is destroyed, so it is tested before each
    // frame.
    QPointer<ServiceConnection> connection;
    bool admitted = false;
    quint64 arrival = 0;  // the lobby lists guests in the order they came
};

class VoiceGuestsFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_rooms = &service.stores().get<VoiceRoomDirectory>();
        m_spaces = service.stores().find<SpaceStore>();
        // The directory calls back into this object, so the family must still exist whenever a
        // room ends.
        m_rooms->roomEnded = [this](const QString &roomId) { letGoOfRoom(roomId); };
        service.handleSession(QStringLiteral("voice.invite.generate"), [this](const ServiceRequest &r, const Caller &c) {
            generate(r, c.user.id);
        });
        service.handleSession(QStringLiteral("voice.invite.list"), [this](const ServiceRequest &r, const Caller &c) {
            const QString roomId = r.payload().value("room_id").toString();
            if (!checkModerator(r, roomId, c.user.id)) return;
            QJsonArray invites;
            for (const GuestInvite &invite : std::as_const(m_invites))
                if (invite.roomId == roomId) invites.append(inviteJson(invite));
            r.reply(QJsonObject{{"invites", invites}});
        });
        service.handleSession(QStringLiteral("voice.invite.revoke"), [this](const ServiceRequest &r, const Caller &c) {
            // The request names only the token; the room whose moderators may revoke it comes from
            // the invite itself. Once that room has ended, checkModerator answers "room not found"
            // although the entry still exists.
            const auto it = m_invites.find(r.payload().value("invite_token").toString());
            if (it == m_invites.end()) return replyGuestError(r, QStringLiteral("invite not found"), QStringLiteral("NOT_FOUND"));
            if (!checkModerator(r, it->roomId, c.user.id)) return;
            // Stops later joins only: guests who already used the link stay in the lobby. Revoking
            // twice gives the same answer.
            it->revoked = true;
            r.reply(QJsonObject{{"invite_token", it->token}, {"status", statusOf(*it)}});
        });
        service.handleSession(QStringLiteral("voice.guest.list"), [this](const ServiceRequest &r, const Caller &c) {
            const QString roomId = r.payload().value("room_id").toString();
            if (!checkModerator(r, roomId, c.user.id)) return;
            // Points into m_guests, which holds because nothing in this handler changes the map.
            QList<const LobbyGuest *> waiting;
            for (const LobbyGuest &guest : std::as_const(m_guests))
                if (guest.roomId == roomId && !guest.admitted) waiting.append(&guest);
            // The map is ordered by guest id, which is random. The arrival number is unique,
            // whereas two guests may share the same joinedAt.
            std::sort(waiting.begin(), waiting.end(), [](const LobbyGuest *a, const LobbyGuest *b) { return a->arrival < b->arrival; });
            QJsonArray guests;
            for (const LobbyGuest *waitingGuest : std::as_const(waiting)) {
                const LobbyGuest &guest = *waitingGuest;
                QJsonObject entry{{"guest_id", guest.guestId},
                                  {"display_name", guest.displayName},
                                  {"joined_at", guest.joinedAt.toUTC().toString(Qt::ISODateWithMs)}};
                if (guest.inviteLabel) entry.insert("invite_label", *guest.inviteLabel);
                guests.append(entry);
            }
            r.reply(QJsonObject{{"guests", guests}});
        });
        service.handleSession(QStringLiteral("voice.guest.admit"), [this](const ServiceRequest &r, const Caller &c) {
            decide(r, c.user.id, true);
        });
        service.handleSession(QStringLiteral("voice.guest.reject"), [this](const ServiceRequest &r, const Caller &c) {
            decide(r, c.user.id, false);
        });
        // Registered as public because the guest has no account; the handler therefore gets no
        // Caller, and the invite token is what admits the request.
        service.handlePublic(QStringLiteral("voice.guest.join"), [this](const ServiceRequest &r) { join(r); });
    }

private:
    static void replyGuestError(const ServiceRequest &r, const QString &error, const QString &code) {
        r.reply(QJsonObject{{"error", error}, {"code", code}});
    }

    // Needs both membership and the permission. A room without a space (a direct call) has no
    // moderators, and without a space store nobody is one, so each moderator request is then
    // refused.
    bool isModerator(const VoiceRoomView &room, const QString &userId) const {
        return !room.spaceId.isEmpty() && room.members.contains(userId) && m_spaces &&
               m_spaces->permissionsOf(room.spaceId, userId).contains(QStringLiteral("voice:moderate"));
    }

    // Answers the refusal itself; true when the caller moderates the live room.
    bool checkModerator(const ServiceRequest &r, const QString &roomId, const QString &userId) const {
        const std::optional<VoiceRoomView> room = m_rooms->find(roomId);
        if (!room) {
            replyGuestError(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
            return false;
        }
        if (!isModerator(*room, userId)) {
            replyGuestError(r, QStringLiteral("voice:moderate permission required"), QStringLiteral("PERMISSION_DENIED"));
            return false;
        }
        return true;
    }

    // Looks the room up afresh, so members who joined or left since the request began are counted
    // correctly. A room that is already gone makes this do nothing.
    void tellModerators(const QString &roomId, const QString &type, const QJsonObject &payload) {
        const std::optional<VoiceRoomView> room = m_rooms->find(roomId);
        if (!room) return;
        for (const QString &userId : room->members)
            if (isModerator(*room, userId)) m_service->pushToUser(userId, type, payload);
    }

    // The order decides which state wins: a revoked link says "revoked" even when it is also used
    // up or expired. With maxUses 2 the second claim raises usesCount to 2, and 2 >= 2 gives
    // "used". The link is already expired at the exact instant of expiresAt.
    QString statusOf(const GuestInvite &invite) const {
        if (invite.revoked) return QStringLiteral("revoked");
        if (invite.usesCount >= invite.maxUses) return QStringLiteral("used");
        if (m_service->clock().now() >= invite.expiresAt) return QStringLiteral("expired");
        return QStringLiteral("active");
    }

    // Note the two time formats: expires_at is in whole seconds since the epoch, created_at is ISO
    // text in UTC with milliseconds. The label key is left out when the invite has none.
    QJsonObject inviteJson(const GuestInvite &invite) const {
        QJsonObject json{{"invite_token", invite.token},
                         {"join_url", m_service->httpUrl(QStringLiteral("/guest/join/") + invite.token).toString()},
                         {"expires_at", invite.expiresAt.toSecsSinceEpoch()},
                         {"created_at", invite.createdAt.toUTC().toString(Qt::ISODateWithMs)},
                         {"max_uses", invite.maxUses},
                         {"uses_count", invite.usesCount},
                         {"status", statusOf(invite)},
                         {"room_id", invite.roomId},
                         {"permissions", invite.permissions}};
        if (invite.label) json.insert("label", *invite.label);
        return json;
    }

    void generate(const ServiceRequest &r, const QString &userId) {
        const QJsonObject p = r.payload();
        const QString roomId = p.value("room_id").toString();
        if (!checkModerator(r, roomId, userId)) return;
        // A missing max_uses means a single-use link, while a missing ttl_minutes becomes 0 and is
        // refused below, so the lifetime has to be given. The upper limit of 43200 minutes is 30
        // days.
        const qint64 maxUses = p.value("max_uses").toInteger(1);
        const qint64 ttl = p.value("ttl_minutes").toInteger(0);
        if (maxUses < 1 || maxUses > 100 || ttl < 1 || ttl > 43200)
            return replyGuestError(r, QStringLiteral("invalid invite settings"), QStringLiteral("INVALID_ARGUMENT"));
        GuestInvite invite;
        invite.token = QUuid::createUuid().toString(QUuid::Id128);
        invite.roomId = roomId;
        invite.createdBy = userId;
        // Anything but a string counts as no label; an empty string is kept as a label.
        if (p.value("label").isString()) invite.label = p.value("label").toString();
        invite.maxUses = maxUses;
        invite.createdAt = m_service->clock().now();
        // Minutes to seconds: a ttl of 90 adds 5400 seconds to createdAt.
        invite.expiresAt = invite.createdAt.addSecs(ttl * 60);
        invite.permissions = p.value("permissions").toObject();
        m_invites.insert(invite.token, invite);
        r.reply(inviteJson(invite));
    }

    // The guest's side: the token is the last part of the join address.
    void join(const ServiceRequest &r) {
        const QString displayName = r.payload().value("display_name").toString().trimmed();
        const auto it = m_invites.find(r.payload().value("invite_token").toString());
        // Invites are not erased when their room ends, so the room is looked up here too. Unknown,
        // inactive and roomless links get the same answer.
        if (it == m_invites.end() || statusOf(*it) != QLatin1String("active") || !m_rooms->find(it->roomId))
            return replyFailure(r, QStringLiteral("Ссылка недействительна"), QStringLiteral("INVITE_INVALID"));
        // Checked before the counter goes up, so a join without a name, or with only spaces, does
        // not cost a use.
        if (displayName.isEmpty()) return replyFailure(r, QStringLiteral("Имя не указано"), QStringLiteral("INVALID_ARGUMENT"));
        // The use is spent on joining the lobby, not on admission: a guest who is rejected or
        // leaves does not give it back.
        ++it->usesCount;
        LobbyGuest guest{QStringLiteral("g_") + QUuid::createUuid().toString(QUuid::Id128).left(12), it->roomId,
                         displayName, it->label, m_service->clock().now(), r.connection(), false, ++m_arrivals};
        m_guests.insert(guest.guestId, guest);
        if (ServiceConnection *connection = r.connection()) {
            const QString guestId = guest.guestId;
            // Captures the id rather than the entry, which may be erased before the connection
            // closes; guestGone then finds nothing and returns.
            QObject::connect(connection, &ServiceConnection::closed, m_service, [this, guestId] { guestGone(guestId); });
        }
        r.reply(QJsonObject{{"guest_id", guest.guestId}, {"room_id", guest.roomId}, {"status", "waiting"}});
        // Sent after the increment, so the count and status include this claim: the only use of a
        // single-use link is reported as 1 of 1 and "used".
        tellModerators(it->roomId, QStringLiteral("voice.invite.claimed"),
                       {{"invite_token", it->token}, {"uses_count", it->usesCount}, {"max_uses", it->maxUses},
                        {"status", statusOf(*it)}, {"guest_display_name", displayName}});
        QJsonObject waiting{{"room_id", guest.roomId}, {"guest_id", guest.guestId}, {"display_name", displayName}};
        if (guest.inviteLabel) waiting.insert("invite_label", *guest.inviteLabel);
        tellModerators(guest.roomId, QStringLiteral("voice.guest.waiting_notification"), waiting);
    }

    // Admits or rejects one waiting guest. The guest's frame goes out first, then the moderator's
    // reply, then the lobby update to the moderators in the room, the deciding one included.
    void decide(const ServiceRequest &r, const QString &userId, bool admit) {
        const QString roomId = r.payload().value("room_id").toString();
        if (!checkModerator(r, roomId, userId)) return;
        const auto it = m_guests.find(r.payload().value("guest_id").toString());
        // The guest must wait in the very room the caller was checked for; otherwise a moderator
        // of one room could decide on another room's guest. An already admitted guest can be
        // neither admitted again nor rejected.
        if (it == m_guests.end() || it->roomId != roomId || it->admitted)
            return replyGuestError(r, QStringLiteral("guest not waiting"), QStringLiteral("NOT_FOUND"));
        // The id and the connection are copied out now because a rejection erases the entry, after
        // which the iterator must not be used.
        const QJsonObject told{{"room_id", roomId}, {"guest_id", it->guestId}};
        QPointer<ServiceConnection> connection = it->connection;
        if (admit) {
            // The voice family has the last word: if it set no admitGuest or the call returns
            // false, admitted stays false, the guest keeps waiting and hears nothing.
            it->admitted = m_rooms->admitGuest && m_rooms->admitGuest(roomId, it->guestId, it->displayName);
            if (!it->admitted) return replyGuestError(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
        } else {
            m_guests.erase(it);
        }
        if (connection)
            connection->sendFrame({{"type", admit ? "voice.guest.admitted_notification" : "voice.guest.rejected_notification"},
                                   {"payload", told}});
        r.reply(QJsonObject{{"room_id", roomId}, {"guest_id", told.value("guest_id")}, {"admitted", admit}});
        tellModerators(roomId, QStringLiteral("voice.guest.lobby_updated_notification"), {{"room_id", roomId}});
    }

    // A guest who closes the connection leaves the lobby, or the room once admitted.
    void guestGone(const QString &guestId) {
        // Finds nothing when the guest was rejected or the room ended earlier, since both erase
        // the entry while the connection may still be open.
        const auto it = m_guests.find(guestId);
        if (it == m_guests.end()) return;
        // Copied because the entry is erased before the room and the moderators are told; a lobby
        // list requested after that no longer shows the guest.
        const LobbyGuest guest = *it;
        m_guests.erase(it);
        if (guest.admitted) {
            // An admitted guest was no longer listed in the lobby, so the moderators need no lobby
            // update here.
            if (m_rooms->dropGuest) m_rooms->dropGuest(guest.roomId, guestId);
            return;
        }
        tellModerators(guest.roomId, QStringLiteral("voice.guest.lobby_updated_notification"), {{"room_id", guest.roomId}});
    }

    // The room is gone: its guests, waiting or inside, hear so and are forgotten.
    void letGoOfRoom(const QString &roomId) {
        for (auto it = m_guests.begin(); it != m_guests.end();) {
            if (it->roomId != roomId) {
                ++it;
                continue;
            }
            if (it->connection)
                it->connection->sendFrame({{"type", "voice.room_ended_notification"}, {"payload", QJsonObject{{"room_id", roomId}}}});
            // Erasing yields the next entry, which is why only the skipping branch above advances
            // the iterator.
            it = m_guests.erase(it);
        }
    }

    DevService *m_service = nullptr;
    VoiceRoomDirectory *m_rooms = nullptr;
    const SpaceStore *m_spaces = nullptr;
    QMap<QString, GuestInvite> m_invites;  // by token
    QMap<QString, LobbyGuest> m_guests;    // by guest id
    // One counter for all rooms, raised before use, so the first guest gets 1. Gaps within a room
    // do no harm, as only the order matters.
    quint64 m_arrivals = 0;
};

} // namespace

std::unique_ptr<ServiceFamily> makeVoiceGuestsFamily() { return std::make_unique<VoiceGuestsFamily>(); }

} // namespace vintorra::devservice
