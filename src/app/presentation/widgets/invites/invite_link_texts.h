#pragma once

#include "domain/entities/space_invite_link.h"

#include <QDateTime>
#include <QString>

namespace vintorra::invitelinks {

// A link status as its pill shows it: the label and the colour's role ("accent", "warning",
// "muted"); an unknown status is shown as it is, in the accent.
struct StatusLook {
    QString label;
    QString colorRole;
};
StatusLook statusLook(const QString &status);

// "Без тегов", "1 тег", "2 тега", "5 тегов".
QString tagCountText(qint64 count);
// "По заявке · 2 тега"
QString rulesSummary(const SpaceInviteLink &link);
// The trimmed label, or "Без названия".
QString linkLabel(const SpaceInviteLink &link);
// "Использовали dd.MM, HH:mm", else "Создана dd.MM", else "Ещё не использовали".
QString activityText(const SpaceInviteLink &link);
// "3 / 10" with a limit; "0 использований" or "7 / ∞" without (a limit of 0 is none).
QString usesText(const SpaceInviteLink &link);
// "Без срока", "Истекла dd.MM" before `now`, else "До dd.MM, HH:mm".
QString expiresText(const SpaceInviteLink &link, const QDateTime &now);
// Active, joins at once, no use limit, no expiry: anyone holding it gets in.
bool isUnrestrictedDirectLink(const SpaceInviteLink &link);

// A typed whole number (trimmed), or -1 when the text is not one.
qint64 wholeNumberOr(const QString &text);

} // namespace vintorra::invitelinks
