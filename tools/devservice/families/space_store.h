#pragma once

#include "families/space_records.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

class AccountStore;

// A frame the service pushes to the session connections of some users.
struct SpacePush {
    QStringList userIds;
    QString type;
    QJsonObject payload;
};

// The answer to one request: the reply payload, or the error text the request is refused with, and
// the frames the change pushes.
struct SpaceOutcome {
    QJsonObject payload;
    QString error;
    QList<SpacePush> pushes;

    bool refused() const { return !error.isEmpty(); }
    static SpaceOutcome ok(QJsonObject payload, QList<SpacePush> pushes = {}) { return {std::move(payload), {}, std::move(pushes)}; }
    static SpaceOutcome refuse(QString error) { return {{}, std::move(error), {}}; }
};

// Spaces, their members, tags and tag assignments, and each member's activity counts, in memory.
// Every request names its caller; a space is visible only to its members, and changes are allowed by
// the caller's role and permissions as a real service would decide them.
class SpaceStore {
public:
    // The picture of an uploaded file as the caller may attach it to that space: its address in three
    // sizes, or none when the file is unknown, not the caller's or uploaded for another space.
    using PictureLookup =
        std::function<std::optional<QJsonObject>(const QString &userId, const QString &spaceId, const QString &fileId)>;

    static constexpr int kMaxPageSize = 500;
    static constexpr int kMaxTagsPerSpace = 30;
    static constexpr int kMaxTagNameLength = 32;
    static constexpr int kMaxPermissionsPerTag = 10;
    static constexpr int kMaxTargetsPerRequest = 100;

    SpaceStore(AccountStore &accounts, Clock &clock);

    void setPictureLookup(PictureLookup lookup) { m_pictures = std::move(lookup); }

    // Several spaces of different sizes around one user (owner of one, admin of one, member of the
    // rest), hundreds of members, tags and activity; the companions are plain members of every one,
    // carrying no tag. The same seed gives the same data.
    void seedDemo(const QString &userId, const QStringList &companions = {}, quint32 seed = 20261214);
    // How many people the largest demo space gets (a large space for trying the members page).
    void setLargeSpaceSize(int size) { m_largeSpaceSize = size; }

    SpaceOutcome list(const QString &caller) const;
    SpaceOutcome create(const QString &caller, const QJsonObject &payload);
    SpaceOutcome update(const QString &caller, const QJsonObject &payload);
    SpaceOutcome members(const QString &caller, const QJsonObject &payload) const;
    SpaceOutcome tags(const QString &caller, const QJsonObject &payload) const;
    SpaceOutcome assignments(const QString &caller, const QJsonObject &payload) const;
    SpaceOutcome catalog(const QString &caller, const QJsonObject &payload) const;
    SpaceOutcome manageTag(const QString &caller, const QJsonObject &payload);
    SpaceOutcome userSpaceTags(const QString &caller, const QJsonObject &payload) const;
    SpaceOutcome activitySummary(const QString &caller) const;

    // --- what other families ask ------------------------------------------------------------------
    bool isMember(const QString &spaceId, const QString &userId) const;
    // The space's name; empty for an unknown space.
    QString nameOf(const QString &spaceId) const;
    // Whether the two share at least one space (who may see whose presence).
    bool shareASpace(const QString &userId, const QString &otherId) const;
    struct OwnedSpace {
        QString spaceId;
        QString name;
        int memberCount = 0;
    };
    // The spaces the user owns, oldest first: they keep the account from being deleted until they
    // are handed over or deleted.
    QList<OwnedSpace> ownedBy(const QString &userId) const;
    // Makes an account an ordinary member of an existing space (what an accepted invitation does);
    // false when there is no such space or the person belongs to it already.
    bool join(const QString &spaceId, const QString &userId);
    // Every member's user id in join order, seeded people included; empty for an unknown space.
    QStringList memberIdsOf(const QString &spaceId) const;
    // The members who have an account here: the only ones with connections to push to.
    QStringList connectableMemberIds(const QString &spaceId) const;
    // The member's effective permission codes in the space; empty when not a member.
    QStringList permissionsOf(const QString &spaceId, const QString &userId) const;
    bool hasTag(const QString &spaceId, const QString &tagId) const;
    // The members who carry the tag.
    QStringList tagHolderIds(const QString &spaceId, const QString &tagId) const;
    // A member as "space.members" lists them (profile, role); none for a non-member.
    std::optional<QJsonObject> memberJsonOf(const QString &spaceId, const QString &userId) const;
    // The space as "space.list" shows it; none for an unknown space.
    std::optional<QJsonObject> spaceJsonOf(const QString &spaceId) const;
    // Switches invite links for the space on or off; false for an unknown space.
    bool setAllowInviteLinks(const QString &spaceId, bool allow);
    // Gives a member the tags that exist in the space among `tagIds` (what a link hands out).
    void giveTags(const QString &spaceId, const QString &userId, const QStringList &tagIds);
    // Told of every space after it was stored: created by `userId`, or seeded around `userId` (demo).
    using SpaceAddedListener = std::function<void(const QString &spaceId, const QString &userId, bool demo)>;
    void onSpaceAdded(SpaceAddedListener listener) { m_spaceAdded.append(std::move(listener)); }

    // The ten codes the client tests, in catalog order.
    static const QStringList &permissionCodes();

private:
    using Space = SpaceRecord;
    using Member = SpaceMemberRecord;
    using Tag = SpaceTagRecord;

    Space *find(const QString &spaceId);
    const Space *find(const QString &spaceId) const;
    // The space when the caller is a member of it; none otherwise (the caller is told it does not exist).
    const Space *visible(const QString &caller, const QString &spaceId) const;
    // The space a tag or permission request names, when the caller may see it; else the refusal.
    const Space *named(const QString &caller, const QJsonObject &payload, QString &refusal) const;
    static const Member *memberOf(const Space &space, const QString &userId);
    QJsonObject memberJson(const Member &member) const;
    QStringList effectivePermissions(const Space &space, const QString &userId) const;
    bool canManageTags(const Space &space, const QString &userId) const;
    QStringList memberIds(const Space &space) const;
    QString uniqueSlug(const QString &name) const;
    QString newId(const char *prefix);
    void addMember(Space &space, const QString &userId, const QString &role, const QDateTime &joinedAt);
    void addSystemTags(Space &space);
    SpaceOutcome tagsChanged(const Space &space, QJsonObject reply) const;

    AccountStore &m_accounts;
    Clock &m_clock;
    PictureLookup m_pictures;
    QList<SpaceAddedListener> m_spaceAdded;
    QList<QString> m_order;  // space ids in creation order
    QHash<QString, Space> m_spaces;
    QHash<QString, SpacePerson> m_people;
    quint64 m_nextId = 1;
    int m_largeSpaceSize = 1400;
};

} // namespace vintorra::devservice
