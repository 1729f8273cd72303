#include "presentation/providers/space_event_dispatcher.h"

#include "domain/events/auth_events.h"
#include "domain/events/space_events.h"
#include "core/utils/json_reader.h"
#include "domain/entities/json_text.h"
#include "presentation/providers/spaces_provider.h"

#include <QDebug>

#include <exception>

namespace vintorra {

namespace {

QString text(const QJsonObject &payload, const char *key) { return json::stringOr(payload, QLatin1StringView(key)); }

bool isSpaceFrame(const QString &type) {
    static const QStringList types = {
        QStringLiteral("space.created"),
        QStringLiteral("space.updated"),
        QStringLiteral("space.avatar_variants_ready"),
        QStringLiteral("space.invitations_accepted"),
        QStringLiteral("space.member_joined"),
        QStringLiteral("space.invitation_received"),
        QStringLiteral("space.invite_link.created"),
        QStringLiteral("space.invite_link.updated"),
        QStringLiteral("space.invite_link.used"),
        QStringLiteral("space.invite_link.revoked"),
        QStringLiteral("space.join_requested"),
        QStringLiteral("space.join_approved"),
        QStringLiteral("space.join_rejected"),
        QStringLiteral("space.allow_invite_links.updated"),
    };
    return types.contains(type);
}

} // namespace

void SpaceEventDispatcher::handle(const QJsonObject &frame) {
    try {
        const std::optional<QString> type = json::optString(frame, QLatin1StringView("type"));
        if (!type || !isSpaceFrame(*type)) return;
        const std::optional<QJsonObject> payload = json::optObject(frame, QLatin1StringView("payload"));
        if (!payload) return;
        dispatch(*type, *payload);
    } catch (const std::exception &e) {
        qWarning().noquote() << "SpacesProvider: dropped an unreadable space frame:" << e.what();
    } catch (...) {
        qWarning().noquote() << "SpacesProvider: dropped an unreadable space frame";
    }
}

void SpaceEventDispatcher::dispatch(const QString &type, const QJsonObject &payload) {
    if (type == QLatin1StringView("space.created")) return onSpaceCreated(payload);
    if (type == QLatin1StringView("space.allow_invite_links.updated")) return onAllowInviteLinksUpdated(payload);

    if (type == QLatin1StringView("space.updated")) {
        Space space = Space::fromJson(payload);
        if (!space.spaceId.isEmpty()) m_bus.emit(SpaceUpdatedEvent(std::move(space)));
    } else if (type == QLatin1StringView("space.avatar_variants_ready")) {
        const QString spaceId = text(payload, "space_id");
        if (spaceId.isEmpty()) return;
        m_bus.emit(SpaceAvatarVariantsReadyEvent(spaceId));
        m_provider.startLoad("SpaceEventDispatcher.avatarVariantsReady");
    } else if (type == QLatin1StringView("space.invitations_accepted")) {
        const qint64 count = json::intOr(payload, QLatin1StringView("accepted_count"));
        const QStringList spaceIds = json::textList(payload, QLatin1StringView("space_ids"));
        qDebug().noquote() << "SpacesProvider: Received space.invitations_accepted notification";
        qDebug().noquote() << "  - Accepted count: " + QString::number(count);
        qDebug().noquote() << "  - Space IDs: [" + spaceIds.join(QStringLiteral(", ")) + "]";
        m_bus.emit(InvitationsActivatedEvent(count, spaceIds));
    } else if (type == QLatin1StringView("space.member_joined")) {
        const QString spaceId = text(payload, "space_id");
        const QString requestId = text(payload, "request_id");
        const QString joinType = text(payload, "join_type");
        qDebug().noquote() << "SpacesProvider: Received space.member_joined notification";
        qDebug().noquote() << "  - Space ID: " + spaceId;
        qDebug().noquote() << "  - Request ID: " + requestId;
        qDebug().noquote() << "  - Join type: " + joinType;
        m_bus.emit(SpaceMemberJoinedEvent(spaceId, requestId, joinType));
        m_provider.startLoad("SpaceEventDispatcher.memberJoined");
    } else if (type == QLatin1StringView("space.invitation_received")) {
        const QString spaceId = text(payload, "space_id");
        const QString inviterId = text(payload, "inviter_id");
        const QString spaceName = text(payload, "space_name");
        qDebug().noquote() << "SpacesProvider: Received space.invitation_received notification";
        qDebug().noquote() << QStringLiteral("  - Space: %1 (%2)").arg(spaceName, spaceId);
        qDebug().noquote() << "  - Inviter: " + inviterId;
        m_bus.emit(SpaceInvitationReceivedEvent(spaceId, inviterId, spaceName));
    } else if (type == QLatin1StringView("space.invite_link.created") ||
               type == QLatin1StringView("space.invite_link.updated")) {
        const QJsonValue nested = payload.value(QLatin1StringView("link"));
        SpaceInviteLink link = SpaceInviteLink::fromJson(nested.isObject() ? nested.toObject() : payload);
        if (type.endsWith(QLatin1StringView(".created")))
            m_bus.emit(SpaceInviteLinkCreatedEvent(std::move(link)));
        else
            m_bus.emit(SpaceInviteLinkUpdatedEvent(std::move(link)));
    } else if (type == QLatin1StringView("space.invite_link.used")) {
        m_bus.emit(SpaceInviteLinkUsedEvent(text(payload, "space_id"), text(payload, "link_id"), text(payload, "request_id")));
    } else if (type == QLatin1StringView("space.invite_link.revoked")) {
        m_bus.emit(SpaceInviteLinkRevokedEvent(text(payload, "space_id"), text(payload, "link_id")));
    } else if (type == QLatin1StringView("space.join_requested")) {
        const std::optional<QString> displayName = json::optString(payload, QLatin1StringView("display_name"));
        const QString name = displayName ? *displayName : text(payload, "user_display_name");
        m_bus.emit(SpaceJoinRequestedEvent(text(payload, "space_id"), text(payload, "link_id"),
                                           text(payload, "request_id"), text(payload, "user_id"), name));
    } else if (type == QLatin1StringView("space.join_approved")) {
        const QString spaceId = text(payload, "space_id");
        m_bus.emit(SpaceJoinApprovedEvent(spaceId, text(payload, "request_id")));
        if (!spaceId.isEmpty()) m_provider.startLoad("SpaceEventDispatcher.joinApproved");
    } else if (type == QLatin1StringView("space.join_rejected")) {
        m_bus.emit(SpaceJoinRejectedEvent(text(payload, "space_id"), text(payload, "request_id"), text(payload, "reason"),
                                          text(payload, "reason_code")));
    }
}

void SpaceEventDispatcher::onSpaceCreated(const QJsonObject &payload) {
    const Space space = Space::fromJson(payload);
    if (space.spaceId.isEmpty()) return;
    m_provider.addOrReplaceSpace(space);
    m_bus.emit(SpaceCreatedEvent(space));
}

void SpaceEventDispatcher::onAllowInviteLinksUpdated(const QJsonObject &payload) {
    const QString spaceId = text(payload, "space_id");
    const bool allow = json::boolOr(payload, QLatin1StringView("allow_invite_links"), true);
    m_provider.setAllowInviteLinks(spaceId, allow);
    m_bus.emit(SpaceAllowInviteLinksUpdatedEvent(spaceId, allow));
}

} // namespace vintorra
