// Space invitations: e-mail invitations (printed like the sign-up PIN), invite links with their
// rules, joining by a link at once or through a join request that a manager decides, and the
// link preview on the HTTP side ("/api/space/invite/<token>", no credentials). The records live
// here; membership and tags are the space store's.
#include "dev_service.h"
#include "families/families.h"
#include "families/space_store.h"
#include "families/store_answer.h"
#include "wire/wire_time.h"

#include "core/utils/clock.h"
#include "core/utils/json_reader.h"

#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

namespace vintorra::devservice {

namespace {

// Inviting, listing, managing links and deciding requests all need kInviteUsers. Turning links on
// or off for a whole space needs kManageSpace instead, and only allowLinks() asks for it.
const QString kInviteUsers = QStringLiteral("space:invite_users");
const QString kManageSpace = QStringLiteral("space:manage");

// One invite link with its rules and usage. Whether it still works is not stored: statusOf()
// derives it from these fields at each read, so a link expires or runs out without anything having
// to update the record.
struct InviteLinkRecord {
    QString id;
    QString token;
    QString spaceId;
    QString createdBy;
    QDateTime createdAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> lastUsedAt;
    QString label;
    QStringList tagIds;
    // With approval required, joinByLink() refuses the link and requestJoin() accepts it; without
    // it, the two swap roles.
    bool requireApproval = true;
    qint64 maxUses = 0;  // 0: no limit
    // Goes up by one for each join through the link: at once in joinByLink(), or at approval in
    // decide(). A request that is pending, rejected or cancelled does not count.
    qint64 usesCount = 0;
    // One-way: no handler clears it, and update() refuses a revoked link.
    bool revoked = false;
    // The reversible counterpart of revoked, which update() sets and clears through the "enabled"
    // field.
    bool disabled = false;
    // At most one link per space carries this: generate() clears it on the others before setting a
    // new one, and revoke() drops it.
    bool isDefault = false;
};

// A person's wish to join through a link that requires approval. The status starts as pending and
// changes once, to approved, rejected or cancelled. The record stays in the list afterwards, so a
// late second decision gets "already_decided" rather than "request_not_found".
struct JoinRequestRecord {
    QString id;
    QString spaceId;
    QString linkId;
    QString userId;
    QString displayName;
    QString status = QStringLiteral("pending");
    QDateTime createdAt;
    // Empty until decide() fills it together with reviewedAt. A request cancelled by its own
    // author keeps both unset.
    QString reviewedBy;
    std::optional<QDateTime> reviewedAt;
    QStringList defaultTagIds;
};

// An invitation for an address that had no account when it was sent. The space's name is copied in
// at that moment, so a later rename does not show in the invitee's list.
struct EmailInviteRecord {
    QString id;
    QString spaceId;
    QString spaceName;
    QString email;
};

// An unset time becomes an explicit JSON null, so the key stays present in the reply.
QJsonValue inviteTime(const std::optional<QDateTime> &time) {
    return time ? QJsonValue(wire::isoTime(*time)) : QJsonValue(QJsonValue::Null);
}

// Each handler reads its payload, checks the caller, and returns a SpaceOutcome: either a refusal
// code, or a reply with the frames to push to other users. The checks come before the changes to
// records and membership, so a refusal leaves those as they were. Links and requests refer to each
// other and to spaces by id, and are found by a linear search of the lists.
class InviteFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_spaces = &service.stores().get<SpaceStore>();
        using Op = SpaceOutcome (InviteFamily::*)(const Caller &, const QJsonObject &);
        // Every session request has the same signature, so adding one takes a method and a row
        // here. The row's text is the request type the client sends.
        const std::pair<const char *, Op> requests[] = {
            {"space.invite", &InviteFamily::inviteByEmail},
            {"space.pending_invitations", &InviteFamily::pendingInvitations},
            {"space.invite_link.list", &InviteFamily::listLinks},
            {"space.invite_link.generate", &InviteFamily::generate},
            {"space.invite_link.revoke", &InviteFamily::revoke},
            {"space.invite_link.update", &InviteFamily::update},
            {"space.allow_invite_links.update", &InviteFamily::allowLinks},
            {"space.join_request.list", &InviteFamily::listRequests},
            {"space.join_request.approve", &InviteFamily::approve},
            {"space.join_request.reject", &InviteFamily::reject},
            {"space.join_request.bulk_approve", &InviteFamily::bulkApprove},
            {"space.invite_link.join", &InviteFamily::joinByLink},
            {"space.invite_link.request_join", &InviteFamily::requestJoin},
            {"space.invite_link.cancel_request", &InviteFamily::cancelRequest},
        };
        for (const auto &[type, op] : requests)
            service.handleSession(QString::fromLatin1(type), [this, op](const ServiceRequest &r, const Caller &c) {
                answerWith(*m_service, r, [&] { return (this->*op)(c, r.payload()); });
            });
        // The route is registered by its prefix. preview() cuts the same prefix off the path to
        // find the token, so the two literals must stay equal.
        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/api/space/invite/"),
                             [this](const QHttpServerRequest &request) { return preview(request); });
    }

private:
    // --- helpers -----------------------------------------------------------------------------------
    QString newId(const char *prefix) { return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(++m_nextId); }

    static QString newToken() {
        static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
        QString token;
        // bounded() excludes its upper limit, so the index stays within the alphabet.
        for (int i = 0; i < 24; ++i) token.append(alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size()))));
        return token;
    }

    // The order decides which reason wins when several apply: a revoked link that has also expired
    // reports "revoked". The space's own switch for invite links is not considered here;
    // usableLink() and preview() check it in addition.
    QString statusOf(const InviteLinkRecord &link) const {
        if (link.revoked) return QStringLiteral("revoked");
        if (link.disabled) return QStringLiteral("disabled");
        // The comparison is strict, so a link still works at the exact moment of its expiry. The
        // time comes from the service's clock, as createdAt does, which keeps the two comparable.
        if (link.expiresAt && *link.expiresAt < m_service->clock().now()) return QStringLiteral("expired");
        // With maxUses 3 the link is active at 2 uses and exhausted at 3. The first condition
        // keeps 0, meaning no limit, from counting as exhausted straight away.
        if (link.maxUses > 0 && link.usesCount >= link.maxUses) return QStringLiteral("exhausted");
        return QStringLiteral("active");
    }

    // The client's view of a link. An empty label and a limit of 0 go out as null, and the status
    // is worked out at the time of the call, so the object must be built after the record has been
    // changed.
    QJsonObject linkJson(const InviteLinkRecord &link) const {
        const QString url = QStringLiteral("quorvalin://invite/") + link.token;
        return {{"id", link.id},
                {"space_id", link.spaceId},
                {"created_by", link.createdBy},
                {"created_at", wire::isoTime(link.createdAt)},
                {"expires_at", inviteTime(link.expiresAt)},
                {"revoked", link.revoked},
                {"disabled", link.disabled},
                {"label", link.label.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(link.label)},
                {"tag_ids", QJsonArray::fromStringList(link.tagIds)},
                {"require_approval", link.requireApproval},
                {"max_uses", link.maxUses > 0 ? QJsonValue(link.maxUses) : QJsonValue(QJsonValue::Null)},
                {"uses_count", link.usesCount},
                {"last_used_at", inviteTime(link.lastUsedAt)},
                {"status", statusOf(link)},
                {"url", url},
                {"short_url", url},
                {"is_default", link.isDefault}};
    }

    static QJsonObject requestJson(const JoinRequestRecord &request) {
        return {{"id", request.id},
                {"space_id", request.spaceId},
                {"link_id", request.linkId},
                {"user_id", request.userId},
                {"display_name", request.displayName},
                {"status", request.status},
                {"created_at", wire::isoTime(request.createdAt)},
                {"reviewed_by", request.reviewedBy},
                {"reviewed_at", inviteTime(request.reviewedAt)},
                {"default_tag_ids", QJsonArray::fromStringList(request.defaultTagIds)},
                {"applied_tag_ids", QJsonArray()}};
    }

    // A permission counts only together with membership. Handlers pass the space id from the
    // payload, so wherever a record is involved they must also check that it belongs to that
    // space.
    bool may(const QString &spaceId, const QString &userId, const QString &permission) const {
        return m_spaces->isMember(spaceId, userId) && m_spaces->permissionsOf(spaceId, userId).contains(permission);
    }

    // The members who may see the space's invitations and requests: they hear their changes.
    QStringList managersOf(const QString &spaceId) const {
        QStringList out;
        for (const QString &id : m_spaces->connectableMemberIds(spaceId))
            if (may(spaceId, id, kInviteUsers)) out.append(id);
        return out;
    }

    // Returns a pointer into the list, or null when there is no such link. Appending to m_links
    // can move the records, so the pointer must not be kept past an append.
    InviteLinkRecord *linkById(const QString &linkId) {
        for (InviteLinkRecord &link : m_links)
            if (link.id == linkId) return &link;
        return nullptr;
    }

    InviteLinkRecord *linkByToken(const QString &token) {
        for (InviteLinkRecord &link : m_links)
            if (link.token == token) return &link;
        return nullptr;
    }

    JoinRequestRecord *requestById(const QString &requestId) {
        for (JoinRequestRecord &request : m_requests)
            if (request.id == requestId) return &request;
        return nullptr;
    }

    QString displayNameOf(const QString &userId) const {
        const DevUser *user = m_service->accounts().user(userId);
        if (!user) return {};
        // Trimming removes the separating space when one of the names is missing. If both are
        // empty the username is used, and an unknown account gives an empty string.
        const QString full = (user->firstName + QLatin1Char(' ') + user->lastName).trimmed();
        return full.isEmpty() ? user->username : full;
    }

    // A person who joined: tags from the link, and the frames the members and the person hear.
    QList<SpacePush> joined(const QString &spaceId, const QString &userId, const InviteLinkRecord &link,
                            const QString &requestId, const QString &joinType) {
        m_spaces->giveTags(spaceId, userId, link.tagIds);
        QList<SpacePush> pushes;
        const QJsonObject used{{"space_id", spaceId}, {"link_id", link.id}, {"request_id", requestId}, {"joined_user", userId}};
        // The managers learn which link was used and by whom; the frame to the person who joined
        // names neither.
        pushes.append({managersOf(spaceId), QStringLiteral("space.invite_link.used"), used});
        pushes.append({{userId}, QStringLiteral("space.member_joined"),
                       QJsonObject{{"space_id", spaceId}, {"request_id", requestId}, {"join_type", joinType}}});
        return pushes;
    }

    // --- e-mail invitations ------------------------------------------------------------------------
    SpaceOutcome inviteByEmail(const Caller &caller, const QJsonObject &payload) {
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        const QString email = json::stringOr(payload, QLatin1StringView("invitee_email")).trimmed();
        if (!caller.user.emailVerified) return SpaceOutcome::refuse(QStringLiteral("email verification required"));
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("permission denied"));
        // Null when no account has this address. That splits the rest of the method: an existing
        // account joins right away, an unknown address gets a stored invitation.
        const DevUser *invitee = m_service->accounts().userByEmail(email);
        if (invitee && m_spaces->isMember(spaceId, invitee->id)) return SpaceOutcome::refuse(QStringLiteral("already member"));
        const QString spaceName = m_spaces->spaceJsonOf(spaceId).value_or(QJsonObject{}).value("name").toString();
        if (invitee) {
            // There is no acceptance step for an existing account and no invitation record is
            // kept. The pushed frame is how the invitee's client learns of the new space.
            m_spaces->join(spaceId, invitee->id);
            m_service->say(QStringLiteral("[mail] %1 was added to \"%2\" by an invitation").arg(email, spaceName));
            return SpaceOutcome::ok({{"status", "instant_join"}},
                                    {{{invitee->id}, QStringLiteral("space.member_joined"),
                                      QJsonObject{{"space_id", spaceId}, {"join_type", "email"}}}});
        }
        // One invitation per address and space. Letter case is ignored, so the same address in
        // another spelling of capitals is also refused; the same address may still be invited to
        // other spaces.
        for (const EmailInviteRecord &invite : std::as_const(m_emailInvites))
            if (invite.spaceId == spaceId && invite.email.compare(email, Qt::CaseInsensitive) == 0)
                return SpaceOutcome::refuse(QStringLiteral("already invited"));
        m_emailInvites.append({newId("invitation"), spaceId, spaceName, email});
        m_service->say(QStringLiteral("[mail] Invitation to \"%1\" for %2").arg(spaceName, email));
        return SpaceOutcome::ok({{"status", "pending"}});
    }

    // Needs no space permission, because the caller's own address selects the records.
    SpaceOutcome pendingInvitations(const Caller &caller, const QJsonObject &) {
        QJsonArray out;
        for (const EmailInviteRecord &invite : std::as_const(m_emailInvites))
            if (invite.email.compare(caller.user.email, Qt::CaseInsensitive) == 0)
                out.append(QJsonObject{{"invitation_id", invite.id}, {"space_id", invite.spaceId}, {"space_name", invite.spaceName}});
        return SpaceOutcome::ok({{"invitations", out}});
    }

    // --- links -------------------------------------------------------------------------------------
    SpaceOutcome listLinks(const Caller &caller, const QJsonObject &payload) {
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        QJsonArray out;
        // Links are appended as they are made, so walking backwards lists the newest first.
        for (auto it = m_links.crbegin(); it != m_links.crend(); ++it)
            if (it->spaceId == spaceId) out.append(linkJson(*it));
        return SpaceOutcome::ok({{"links", out}});
    }

    SpaceOutcome generate(const Caller &caller, const QJsonObject &payload) {
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        const QJsonObject space = m_spaces->spaceJsonOf(spaceId).value_or(QJsonObject{});
        // A space without this field counts as allowing links; only an explicit false refuses.
        // usableLink() and preview() read it the same way.
        if (!space.value("allow_invite_links").toBool(true)) return SpaceOutcome::refuse(QStringLiteral("invite_links_disabled"));
        InviteLinkRecord link;
        // The number is taken before the remaining checks, so a refused request leaves a gap in
        // the ids. Nothing is stored until the append below.
        link.id = newId("link");
        link.token = newToken();
        link.spaceId = spaceId;
        link.createdBy = caller.user.id;
        link.createdAt = m_service->clock().now();
        const qint64 ttl = json::intOr(payload, QLatin1StringView("ttl_minutes"));
        // The lifetime runs from createdAt: 60 minutes sets the expiry 3600 seconds later. Zero or
        // less leaves expiresAt unset, and the link then does not expire.
        if (ttl > 0) link.expiresAt = link.createdAt.addSecs(ttl * 60);
        link.label = json::stringOr(payload, QLatin1StringView("label")).trimmed();
        // Measured after trimming, so surrounding spaces do not count: 64 characters pass, 65 are
        // refused.
        if (link.label.size() > 64) return SpaceOutcome::refuse(QStringLiteral("label_too_long"));
        link.tagIds = json::stringList(payload, QLatin1StringView("tag_ids"));
        // A single unknown tag refuses the whole request, as the tags are later given to everyone
        // who joins by this link.
        for (const QString &tagId : std::as_const(link.tagIds))
            if (!m_spaces->hasTag(spaceId, tagId)) return SpaceOutcome::refuse(QStringLiteral("invalid_tag_id"));
        link.requireApproval = json::boolOr(payload, QLatin1StringView("require_approval"), true);
        link.maxUses = json::intOr(payload, QLatin1StringView("max_uses"));
        if (link.maxUses < 0) return SpaceOutcome::refuse(QStringLiteral("max_uses_negative"));
        link.isDefault = json::boolOr(payload, QLatin1StringView("is_default"));
        // Comes after the last check on purpose: a refused request must not take the default mark
        // away from the link that holds it.
        if (link.isDefault)
            for (InviteLinkRecord &other : m_links)
                if (other.spaceId == spaceId) other.isDefault = false;
        m_links.append(link);
        const QJsonObject json = linkJson(link);
        return SpaceOutcome::ok({{"link", json}, {"url", json.value("url")}, {"short_url", json.value("short_url")},
                                 {"token_plaintext", link.token}},
                                {{managersOf(spaceId), QStringLiteral("space.invite_link.created"), QJsonObject{{"link", json}}}});
    }

    SpaceOutcome revoke(const Caller &caller, const QJsonObject &payload) {
        InviteLinkRecord *link = linkById(json::stringOr(payload, QLatin1StringView("link_id")));
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        // A link of another space gets the same answer as one that does not exist. This match also
        // ties the permission check below to the link: without it, a manager of one space could
        // revoke another space's link by naming their own space.
        if (!link || link->spaceId != spaceId) return SpaceOutcome::refuse(QStringLiteral("link_not_found"));
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        link->revoked = true;
        link->isDefault = false;
        // Revoking a link twice succeeds both times and announces it again.
        return SpaceOutcome::ok({{"link", linkJson(*link)}},
                                {{managersOf(spaceId), QStringLiteral("space.invite_link.revoked"),
                                  QJsonObject{{"space_id", spaceId}, {"link_id", link->id}}}});
    }

    SpaceOutcome update(const Caller &caller, const QJsonObject &payload) {
        InviteLinkRecord *link = linkById(json::stringOr(payload, QLatin1StringView("link_id")));
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        if (!link || link->spaceId != spaceId) return SpaceOutcome::refuse(QStringLiteral("link_not_found"));
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        if (link->revoked) return SpaceOutcome::refuse(QStringLiteral("link_revoked"));
        // Fields absent from the payload keep their value, so a client can change one setting
        // without sending the others.
        if (auto approval = json::optBool(payload, QLatin1StringView("require_approval"))) link->requireApproval = *approval;
        // contains() tells a missing list from an empty one: a missing list keeps the tags, an
        // empty one removes them all. A given list replaces the old one rather than adding to it.
        if (payload.contains(QLatin1StringView("tag_ids"))) link->tagIds = json::stringList(payload, QLatin1StringView("tag_ids"));
        // The wire speaks of enabled, the record of disabled, hence the negation: "enabled": false
        // sets disabled to true.
        if (auto enabled = json::optBool(payload, QLatin1StringView("enabled"))) link->disabled = !*enabled;
        const QJsonObject json = linkJson(*link);
        return SpaceOutcome::ok({{"link", json}},
                                {{managersOf(spaceId), QStringLiteral("space.invite_link.updated"), QJsonObject{{"link", json}}}});
    }

    SpaceOutcome allowLinks(const Caller &caller, const QJsonObject &payload) {
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        if (spaceId.isEmpty()) return SpaceOutcome::refuse(QStringLiteral("space_id is required"));
        // The optional keeps a missing "allow" apart from false, so a request without it cannot
        // switch the links off by accident.
        const auto allow = json::optBool(payload, QLatin1StringView("allow"));
        if (!allow) return SpaceOutcome::refuse(QStringLiteral("allow is required"));
        if (!may(spaceId, caller.user.id, kManageSpace)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        // The link records are not touched. They are refused while the switch is off and work
        // again, with their counts and expiry intact, once it is back on.
        m_spaces->setAllowInviteLinks(spaceId, *allow);
        // Goes to all connectable members, unlike the other link frames, which go to managers
        // only.
        return SpaceOutcome::ok({{"allow_invite_links", *allow}},
                                {{m_spaces->connectableMemberIds(spaceId), QStringLiteral("space.allow_invite_links.updated"),
                                  QJsonObject{{"space_id", spaceId}, {"allow_invite_links", *allow}, {"updated_by", caller.user.id}}}});
    }

    // --- join requests -----------------------------------------------------------------------------
    SpaceOutcome listRequests(const Caller &caller, const QJsonObject &payload) {
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        // A missing limit gives 50, a limit of 0 becomes 1 and a limit of 200 becomes 50.
        const qint64 limit = std::clamp<qint64>(json::intOr(payload, QLatin1StringView("limit"), 50), 1, 50);
        // The cursor is an offset into the pending requests, newest first, written as text. Text
        // that is not a number converts to 0, which is the first page.
        const qint64 start = json::stringOr(payload, QLatin1StringView("cursor")).toLongLong();
        QList<const JoinRequestRecord *> pending;
        for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it)
            if (it->spaceId == spaceId && it->status == QLatin1StringView("pending")) pending.append(&*it);
        QJsonArray out;
        for (qint64 i = start; i < pending.size() && i < start + limit; ++i) out.append(requestJson(*pending[i]));
        // With 120 pending requests and a limit of 50, the cursors handed out are "50" and "100";
        // the third page ends the list with an empty one.
        const QString next = start + limit < pending.size() ? QString::number(start + limit) : QString();
        return SpaceOutcome::ok({{"requests", out}, {"next_cursor", next}});
    }

    // The common path of approve(), reject() and each step of bulkApprove(). The checks run from
    // existence to permission to state, so someone without permission does not learn whether a
    // request has been decided.
    SpaceOutcome decide(const Caller &caller, const QJsonObject &payload, bool approve) {
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        JoinRequestRecord *request = requestById(json::stringOr(payload, QLatin1StringView("request_id")));
        if (!request || request->spaceId != spaceId) return SpaceOutcome::refuse(QStringLiteral("request_not_found"));
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        // A decision is final, and a request its author cancelled can no longer be approved. This
        // also keeps one request from counting as two uses of the link.
        if (request->status != QLatin1StringView("pending")) return SpaceOutcome::refuse(QStringLiteral("already_decided"));
        request->status = approve ? QStringLiteral("approved") : QStringLiteral("rejected");
        request->reviewedBy = caller.user.id;
        request->reviewedAt = m_service->clock().now();
        QList<SpacePush> pushes;
        const QJsonObject decided{{"space_id", spaceId}, {"request_id", request->id}};
        if (approve) {
            // Membership comes first, since joined() then gives tags to the person as a member of
            // the space.
            m_spaces->join(spaceId, request->userId);
            // The request holds only the link's id. If no such link were found, the person would
            // still join, but without tags, a counted use or the frames of joined().
            if (InviteLinkRecord *link = linkById(request->linkId)) {
                link->usesCount += 1;
                link->lastUsedAt = m_service->clock().now();
                pushes = joined(spaceId, request->userId, *link, request->id, QStringLiteral("link_approval"));
            }
            // Appended after the frames of joined(), so an approval yields the link use for the
            // managers, then the new membership and the approval for the person.
            pushes.append({{request->userId}, QStringLiteral("space.join_approved"), decided});
        } else {
            pushes.append({{request->userId}, QStringLiteral("space.join_rejected"), decided});
        }
        return SpaceOutcome::ok({{"request", requestJson(*request)}}, pushes);
    }

    SpaceOutcome approve(const Caller &caller, const QJsonObject &payload) { return decide(caller, payload, true); }
    SpaceOutcome reject(const Caller &caller, const QJsonObject &payload) { return decide(caller, payload, false); }

    SpaceOutcome bulkApprove(const Caller &caller, const QJsonObject &payload) {
        const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
        const QStringList ids = json::stringList(payload, QLatin1StringView("request_ids"));
        // Checked before anything is decided, so a list that is too long changes nothing at all.
        if (ids.size() > 50) return SpaceOutcome::refuse(QStringLiteral("bulk_too_large"));
        // decide() checks this for each request too. Asking once up front refuses the whole call,
        // instead of answering success with every id skipped.
        if (!may(spaceId, caller.user.id, kInviteUsers)) return SpaceOutcome::refuse(QStringLiteral("insufficient permissions"));
        QJsonArray approved;
        QJsonArray skipped;
        QList<SpacePush> pushes;
        for (const QString &id : ids) {
            // Each request stands alone, so one that fails does not stop or undo the others. An id
            // listed twice is approved the first time and skipped the second with
            // "already_decided".
            const SpaceOutcome one = decide(caller, QJsonObject{{"space_id", spaceId}, {"request_id", id}}, true);
            if (one.refused()) {
                skipped.append(QJsonObject{{"request_id", id}, {"reason", one.error}});
                continue;
            }
            approved.append(id);
            pushes.append(one.pushes);
        }
        return SpaceOutcome::ok({{"approved_ids", approved}, {"skipped", skipped}}, pushes);
    }

    // --- joining by a link -------------------------------------------------------------------------
    // The link a joiner names, or the code that refuses it.
    InviteLinkRecord *usableLink(const QJsonObject &payload, QString &refusal) {
        InviteLinkRecord *link = linkByToken(json::stringOr(payload, QLatin1StringView("token")).trimmed());
        if (!link) {
            refusal = QStringLiteral("link_not_found");
            return nullptr;
        }
        const QString status = statusOf(*link);
        if (status != QLatin1StringView("active")) {
            // Builds the code from the status, such as "link_expired" or "link_exhausted".
            refusal = QStringLiteral("link_") + status;
            return nullptr;
        }
        // The space's switch applies on top of the link's own state, and gives the same code as a
        // link that was itself disabled.
        if (!m_spaces->spaceJsonOf(link->spaceId).value_or(QJsonObject{}).value("allow_invite_links").toBool(true)) {
            refusal = QStringLiteral("link_disabled");
            return nullptr;
        }
        return link;
    }

    SpaceOutcome joinByLink(const Caller &caller, const QJsonObject &payload) {
        QString refusal;
        InviteLinkRecord *link = usableLink(payload, refusal);
        if (!link) return SpaceOutcome::refuse(refusal);
        // Stands before the approval check, so a member who opens the link again gets a plain
        // answer and no use is counted. The link has to be usable even for that: a member with an
        // expired link is refused.
        if (m_spaces->isMember(link->spaceId, caller.user.id))
            return SpaceOutcome::ok({{"status", "ALREADY_MEMBER"}, {"space_id", link->spaceId}});
        // Nothing has changed at this point; the client can follow up with a join request for the
        // same token.
        if (link->requireApproval) return SpaceOutcome::refuse(QStringLiteral("approval_required"));
        m_spaces->join(link->spaceId, caller.user.id);
        // This is what makes a limited link run out: with maxUses 1, the next statusOf() already
        // reports "exhausted".
        link->usesCount += 1;
        link->lastUsedAt = m_service->clock().now();
        const QList<SpacePush> pushes = joined(link->spaceId, caller.user.id, *link, QString(), QStringLiteral("link"));
        return SpaceOutcome::ok({{"status", "JOINED"}, {"space_id", link->spaceId}, {"assigned_tag_ids", QJsonArray::fromStringList(link->tagIds)}},
                                pushes);
    }

    SpaceOutcome requestJoin(const Caller &caller, const QJsonObject &payload) {
        QString refusal;
        InviteLinkRecord *link = usableLink(payload, refusal);
        if (!link) return SpaceOutcome::refuse(refusal);
        if (m_spaces->isMember(link->spaceId, caller.user.id))
            return SpaceOutcome::ok({{"status", "ALREADY_MEMBER"}, {"space_id", link->spaceId}});
        if (!link->requireApproval) return SpaceOutcome::refuse(QStringLiteral("approval_not_required"));
        // One pending request per person and space, whichever link it came through. Asking again
        // returns the existing id and does not notify the managers twice. A rejected or cancelled
        // request does not stand in the way of a new one.
        for (const JoinRequestRecord &request : std::as_const(m_requests))
            if (request.spaceId == link->spaceId && request.userId == caller.user.id && request.status == QLatin1StringView("pending"))
                return SpaceOutcome::ok({{"status", "PENDING"}, {"space_id", request.spaceId}, {"request_id", request.id}});
        JoinRequestRecord request;
        request.id = newId("request");
        request.spaceId = link->spaceId;
        request.linkId = link->id;
        request.userId = caller.user.id;
        // Name and tags are copied as they are now, so the request keeps showing them even if the
        // account or the link changes later.
        request.displayName = displayNameOf(caller.user.id);
        request.createdAt = m_service->clock().now();
        request.defaultTagIds = link->tagIds;
        // Only m_requests grows here, so the pointer into m_links stays valid. The local copy is
        // used below in place of the stored record.
        m_requests.append(request);
        const QJsonObject announced{{"space_id", request.spaceId},       {"link_id", request.linkId},
                                    {"request_id", request.id},          {"user_id", request.userId},
                                    {"display_name", request.displayName}};
        return SpaceOutcome::ok({{"status", "PENDING"}, {"space_id", request.spaceId}, {"request_id", request.id}},
                                {{managersOf(request.spaceId), QStringLiteral("space.join_requested"), announced}});
    }

    SpaceOutcome cancelRequest(const Caller &caller, const QJsonObject &payload) {
        JoinRequestRecord *request = requestById(json::stringOr(payload, QLatin1StringView("request_id")).trimmed());
        // Only the author may cancel. Someone else's request gets the same answer as one that does
        // not exist.
        if (!request || request->userId != caller.user.id) return SpaceOutcome::refuse(QStringLiteral("request_not_found"));
        if (request->status != QLatin1StringView("pending")) return SpaceOutcome::refuse(QStringLiteral("already_decided"));
        // The record stays with its new status: listRequests() passes over it and decide() refuses
        // it.
        request->status = QStringLiteral("cancelled");
        return SpaceOutcome::ok({{"request", requestJson(*request)}});
    }

    // --- the HTTP preview --------------------------------------------------------------------------
    QHttpServerResponse preview(const QHttpServerRequest &request) {
        const QString prefix = QStringLiteral("/api/space/invite/");
        // The prefix is cut from the encoded path and only the rest is decoded, so an escaped
        // slash stays part of the token instead of acting as a path separator.
        const QString token = QUrl::fromPercentEncoding(request.url().path(QUrl::FullyEncoded).mid(prefix.size()).toUtf8());
        InviteLinkRecord *link = linkByToken(token);
        const std::optional<QJsonObject> space = link ? m_spaces->spaceJsonOf(link->spaceId) : std::nullopt;
        // An unknown token and a link whose space is not found give the same 404. Links that no
        // longer work still get a normal answer, with the reason in the status.
        if (!link || !space)
            return QHttpServerResponse(QJsonObject{{"status", "not_found"}, {"error", "invite not found"}},
                                       QHttpServerResponse::StatusCode::NotFound);
        QString status = statusOf(*link);
        // The space's switch only overrides an active link; one that is revoked, expired or
        // exhausted keeps its own reason.
        if (status == QLatin1StringView("active") && !space->value("allow_invite_links").toBool(true)) status = QStringLiteral("disabled");
        const QJsonObject summary{{"id", link->spaceId},
                                  {"name", space->value("name")},
                                  {"description", space->value("description")},
                                  {"avatar_url", space->value("avatar_url")},
                                  {"member_count", qint64(m_spaces->memberIdsOf(link->spaceId).size())}};
        return QHttpServerResponse(QJsonObject{{"status", status}, {"require_approval", link->requireApproval}, {"space", summary}});
    }

    // Both pointers are null until install() sets them, and nearly every handler uses them. The
    // family does not own what they point to.
    DevService *m_service = nullptr;
    SpaceStore *m_spaces = nullptr;
    QList<InviteLinkRecord> m_links;  // in creation order
    // Also in order of creation, which listRequests() relies on to show the newest first. Decided
    // and cancelled requests remain in it.
    QList<JoinRequestRecord> m_requests;
    QList<EmailInviteRecord> m_emailInvites;
    quint64 m_nextId = 0;
};

} // namespace

// The object does nothing until install() is called on it.
std::unique_ptr<ServiceFamily> makeInviteFamily() { return std::make_unique<InviteFamily>(); }

} // namespace vintorra::devservice
