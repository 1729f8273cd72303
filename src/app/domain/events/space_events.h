/*
 * Carries news about spaces as read-only values: loaded lists, invitations, invite links, join
 * requests, settings, activity and the current selection. Each class derives from AppEvent, takes
 * its payload by value in the constructor and stores it in public const fields, so one receiver
 * cannot alter what the next one sees. The toString overrides hand pairs of name and text to
 * describe, turning values that are not strings into text first. That text is often narrower than
 * the payload, so code that needs the whole value must read the fields.
 */
#pragma once

#include "core/events/app_event.h"
#include "domain/entities/space.h"
#include "domain/entities/space_activity_summary.h"
#include "domain/entities/space_invite_link.h"

namespace vintorra {

class InvitationsActivatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(InvitationsActivatedEvent)
public:
    // The count and the list are stored as given and not compared, so acceptedCount may differ
    // from spaceIds.size(). In the initializers the name outside the parentheses is the field and
    // the one inside is the parameter, so the move empties the parameter, not the field.
    InvitationsActivatedEvent(qint64 acceptedCount, QStringList spaceIds)
        : acceptedCount(acceptedCount), spaceIds(std::move(spaceIds)) {}
    const qint64 acceptedCount;
    const QStringList spaceIds;

    QString toString() const override {
        // The ids are joined with bare commas: "a" and "b" give "a,b", and an empty list gives
        // empty text.
        return describe({{"acceptedCount", eventtext::of(acceptedCount)}, {"spaceIds", spaceIds.join(QLatin1Char(','))}});
    }
};

class SpacesLoadedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpacesLoadedEvent)
public:
    explicit SpacesLoadedEvent(QList<Space> spaces) : spaces(std::move(spaces)) {}
    // A receiver that wants to change the list works on a copy; a QList copy shares its data until
    // the first write, so taking one is cheap.
    const QList<Space> spaces;

    QString toString() const override { return describe({{"spaces", eventtext::of(spaces)}}); }
};

class SpaceCreatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceCreatedEvent)
public:
    explicit SpaceCreatedEvent(Space space) : space(std::move(space)) {}
    const Space space;

    // Only the id and the name reach the text; the rest of the space is read from the field.
    QString toString() const override { return describe({{"id", space.spaceId}, {"name", space.name}}); }
};

class SpaceMemberJoinedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceMemberJoinedEvent)
public:
    // Three strings in a row: swapped arguments still compile, so keep the order space, request,
    // join type.
    SpaceMemberJoinedEvent(QString spaceId, QString requestId, QString joinType)
        : spaceId(std::move(spaceId)), requestId(std::move(requestId)), joinType(std::move(joinType)) {}
    const QString spaceId;
    const QString requestId;
    const QString joinType;

    QString toString() const override {
        return describe({{"spaceId", spaceId}, {"requestId", requestId}, {"joinType", joinType}});
    }
};

class SpaceInvitationReceivedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceInvitationReceivedEvent)
public:
    SpaceInvitationReceivedEvent(QString spaceId, QString inviterId, QString spaceName)
        : spaceId(std::move(spaceId)), inviterId(std::move(inviterId)), spaceName(std::move(spaceName)) {}
    const QString spaceId;
    const QString inviterId;
    const QString spaceName;

    QString toString() const override {
        return describe({{"spaceId", spaceId}, {"inviterId", inviterId}, {"spaceName", spaceName}});
    }
};

// An invite link reached the client (from the command line when isInitial, else from a running
// instance). The token is a secret: the text form shows "***" for it.
class SpaceInviteDeepLinkReceivedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceInviteDeepLinkReceivedEvent)
public:
    SpaceInviteDeepLinkReceivedEvent(QString token, bool isInitial) : token(std::move(token)), isInitial(isInitial) {}
    const QString token;
    const bool isInitial;

    QString toString() const override {
        // An empty token stays empty instead of being masked, so the text still tells a missing
        // token from a present one.
        return describe({{"token", token.isEmpty() ? QString() : QStringLiteral("***")},
                         {"isInitial", eventtext::of(isInitial)}});
    }
};

class SpaceInviteLinkCreatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceInviteLinkCreatedEvent)
public:
    // The whole link travels in the event, while the text form names just its space and its id.
    explicit SpaceInviteLinkCreatedEvent(SpaceInviteLink link) : link(std::move(link)) {}
    const SpaceInviteLink link;

    QString toString() const override { return describe({{"spaceId", link.spaceId}, {"linkId", link.id}}); }
};

// Has the same payload as SpaceInviteLinkCreatedEvent; the class alone tells a change from a
// creation.
class SpaceInviteLinkUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceInviteLinkUpdatedEvent)
public:
    explicit SpaceInviteLinkUpdatedEvent(SpaceInviteLink link) : link(std::move(link)) {}
    const SpaceInviteLink link;

    QString toString() const override { return describe({{"spaceId", link.spaceId}, {"linkId", link.id}}); }
};

class SpaceInviteLinkUsedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceInviteLinkUsedEvent)
public:
    SpaceInviteLinkUsedEvent(QString spaceId, QString linkId, QString requestId)
        : spaceId(std::move(spaceId)), linkId(std::move(linkId)), requestId(std::move(requestId)) {}
    const QString spaceId;
    const QString linkId;
    const QString requestId;

    QString toString() const override {
        return describe({{"spaceId", spaceId}, {"linkId", linkId}, {"requestId", requestId}});
    }
};

class SpaceInviteLinkRevokedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceInviteLinkRevokedEvent)
public:
    // Names the link by ids alone, where the created and updated events carry the whole link, so a
    // receiver has to find its own copy by linkId.
    SpaceInviteLinkRevokedEvent(QString spaceId, QString linkId) : spaceId(std::move(spaceId)), linkId(std::move(linkId)) {}
    const QString spaceId;
    const QString linkId;

    QString toString() const override { return describe({{"spaceId", spaceId}, {"linkId", linkId}}); }
};

class SpaceJoinRequestedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceJoinRequestedEvent)
public:
    SpaceJoinRequestedEvent(QString spaceId, QString linkId, QString requestId, QString userId, QString displayName)
        : spaceId(std::move(spaceId)),
          linkId(std::move(linkId)),
          requestId(std::move(requestId)),
          userId(std::move(userId)),
          displayName(std::move(displayName)) {}
    const QString spaceId;
    const QString linkId;
    const QString requestId;
    const QString userId;
    const QString displayName;

    QString toString() const override {
        // The display name is left out of the text; the user appears there by id only.
        return describe({{"spaceId", spaceId}, {"linkId", linkId}, {"requestId", requestId}, {"userId", userId}});
    }
};

class SpaceJoinApprovedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceJoinApprovedEvent)
public:
    // No user is named here, so a receiver that needs one must already know whom the requestId
    // belongs to.
    SpaceJoinApprovedEvent(QString spaceId, QString requestId) : spaceId(std::move(spaceId)), requestId(std::move(requestId)) {}
    const QString spaceId;
    const QString requestId;

    QString toString() const override { return describe({{"spaceId", spaceId}, {"requestId", requestId}}); }
};

class SpaceJoinRejectedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceJoinRejectedEvent)
public:
    SpaceJoinRejectedEvent(QString spaceId, QString requestId, QString reason, QString reasonCode)
        : spaceId(std::move(spaceId)),
          requestId(std::move(requestId)),
          reason(std::move(reason)),
          reasonCode(std::move(reasonCode)) {}
    const QString spaceId;
    const QString requestId;
    const QString reason;
    const QString reasonCode;

    QString toString() const override {
        // The text shows reasonCode but not reason, which has to be read from the field.
        return describe({{"spaceId", spaceId}, {"requestId", requestId}, {"reasonCode", reasonCode}});
    }
};

class SpaceAllowInviteLinksUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceAllowInviteLinksUpdatedEvent)
public:
    SpaceAllowInviteLinksUpdatedEvent(QString spaceId, bool allow) : spaceId(std::move(spaceId)), allow(allow) {}
    const QString spaceId;
    const bool allow;

    QString toString() const override { return describe({{"spaceId", spaceId}, {"allow", eventtext::of(allow)}}); }
};

class SpaceUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceUpdatedEvent)
public:
    // Takes a complete Space, not a difference: the event does not say which fields changed, so a
    // receiver compares it with what it holds or replaces that.
    explicit SpaceUpdatedEvent(Space space) : space(std::move(space)) {}
    const Space space;

    QString toString() const override { return describe({{"id", space.spaceId}, {"name", space.name}}); }
};

class SpaceAvatarVariantsReadyEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceAvatarVariantsReadyEvent)
public:
    // Brings no picture data and no addresses, just the id; anything more has to be looked up for
    // that space.
    explicit SpaceAvatarVariantsReadyEvent(QString spaceId) : spaceId(std::move(spaceId)) {}
    const QString spaceId;

    QString toString() const override { return describe({{"spaceId", spaceId}}); }
};

class SpaceActivityUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SpaceActivityUpdatedEvent)
public:
    // The summaries are stored exactly as given; nothing here sorts them or removes duplicates.
    explicit SpaceActivityUpdatedEvent(QList<SpaceActivitySummary> spaces) : spaces(std::move(spaces)) {}
    const QList<SpaceActivitySummary> spaces;  // reply order

    QString toString() const override { return describe({{"spaces", eventtext::of(spaces)}}); }
};

// The current space changed; no id when it was cleared.
class CurrentSpaceChangedEvent : public AppEvent {
    VINTORRA_APP_EVENT(CurrentSpaceChangedEvent)
public:
    // The default argument makes a call without arguments the cleared case. An empty string is not
    // the same: the optional then still holds a value, so clearing needs std::nullopt.
    explicit CurrentSpaceChangedEvent(std::optional<QString> spaceId = std::nullopt) : spaceId(std::move(spaceId)) {}
    const std::optional<QString> spaceId;

    QString toString() const override { return describe({{"spaceId", eventtext::of(spaceId)}}); }
};

} // namespace vintorra
