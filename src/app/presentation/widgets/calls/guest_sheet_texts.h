#pragma once

#include "domain/entities/guest_invite_link.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vintorra {

// The words of the guest invite and lobby sheets, kept here so that tests reach them.

// "24ч", "7 дн.", "30 дн." or the minutes followed by "м", then " · ", then "N раз" below 100 uses
// or "без лимита".
QString guestInviteSettingsSummary(qint64 ttlMinutes, qint64 maxUses);
// "1/1", or "3/∞" for 100 uses and more.
QString guestLinkUsesText(qint64 usesCount, qint64 maxUses);
// One row of the link list: the label (or "Ссылка"), the uses and "до" the expiry day.
QString guestLinkRowText(const GuestInviteLinkEntity &link);
// The invitation a host sends: the label, the space, the address and until when it works, one per
// line; the space line is left out when no space is known.
QString guestInvitationText(const GuestInviteLinkEntity &link, const std::optional<QString> &spaceName);
// The first letters of the first and last word of a name, upper-cased; "?" for a blank name.
QString guestInitials(const QString &displayName);
// "только что", "N мин назад" or "N ч назад".
QString guestWaitTimeText(const QDateTime &requestedAt, const QDateTime &now);

} // namespace vintorra
