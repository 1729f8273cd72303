#pragma once

#include "domain/entities/space_member.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vintorra::membertexts {

// The Russian form of a count: `one` for 1, 21, 101…, `few` for 2–4, 22–24…, `many` otherwise
// (also 11–14).
QString plural(qint64 n, const QString &one, const QString &few, const QString &many);
// "21 участник", "22 участника", "25 участников".
QString membersCount(qint64 n);
// The members screen's count: "100+ участников" while more pages exist, else membersCount.
QString membersCountText(qint64 n, bool hasMore);
// A counter shown up to 99 and as "99+" from 100 on; empty for none.
QString badgeCount(qint64 n);

// The member's local time as HH:mm in their IANA zone at `now`; "—" for an empty or unknown zone.
QString localTime(const QString &timezone, const QDateTime &now);

// The members page's app bar, for a space (none: not resolved) and the count text.
struct SpaceTitle {
    std::optional<QString> name;
    QString description;
};
QString appBarTitle(const SpaceTitle &space);
QString appBarSubtitle(const SpaceTitle &space, const QString &countText);
QString appBarTooltip(const SpaceTitle &space, const QString &countText);
QString appBarSemanticLabel(const SpaceTitle &space, const QString &countText);

// The search hint under the members field for a search text (trimmed), or empty.
QString searchHint(const QString &search);

// The mention sheet's order: members who are online first, each group by display name in lower case.
QList<SpaceMember> mentionSheetOrder(QList<SpaceMember> members, const std::function<bool(const QString &)> &isOnline);

} // namespace vintorra::membertexts
