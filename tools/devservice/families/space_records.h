#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace vintorra::devservice {

// The space family's data as the devservice keeps it. These are the service's own records: the JSON
// the protocol carries is written from them in wire/space_wire.cpp, never by the client's code.

// Someone who is a member of a space without an account on this devservice (the seeded crowd).
struct SpacePerson {
    QString userId;
    QString username;
    QString firstName;
    QString lastName;
    QString displayName;
    QString timezone;
    QString avatarUrl;
    QString memberType = QStringLiteral("user");
};

// One member's badge counts in one space.
struct SpaceActivity {
    int unread = 0;
    int mentions = 0;
    int attention = 0;
    int voiceChannels = 0;
    int voiceParticipants = 0;
};

// A named, coloured label of a space that grants its holders permission codes.
struct SpaceTagRecord {
    QString id;
    QString name;
    QStringList permissions;
    bool mentionable = true;
    QString color;      // "#RRGGBB" or empty
    QString icon;       // icon key or empty
    QString systemKey;  // "owner", "admin" for the built-in tags
    bool system = false;
    bool undeletable = false;
};

struct SpaceMemberRecord {
    QString userId;
    QString role;  // "owner", "admin", "member"
    QDateTime joinedAt;
};

struct SpaceRecord {
    QString id;
    QString name;
    QString slug;
    QString description;
    QString ownerId;
    QDateTime createdAt;
    QString avatarUrl;
    QJsonObject avatarUrls;  // "large", "medium", "small"
    bool allowInviteLinks = true;
    QList<SpaceMemberRecord> members;          // in join order
    QHash<QString, int> memberIndex;           // user id → position in `members`
    QList<SpaceTagRecord> tags;                // in creation order
    QHash<QString, QStringList> assignments;   // user id → tag ids
    QHash<QString, SpaceActivity> activity;    // user id → counts
};

} // namespace vintorra::devservice
