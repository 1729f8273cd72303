/*
 * Reads and writes an invitation under the same three JSON keys, and prints it as one line of
 * text.
 */
#include "domain/entities/pending_invitation.h"

#include "core/utils/json_reader.h"

namespace vintorra {

PendingInvitation PendingInvitation::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    // The values are matched to members by position, so they must follow the header's order; all
    // three are strings, and a swap would still compile.
    return PendingInvitation{stringOr(json, QLatin1StringView("invitation_id")),
                             stringOr(json, QLatin1StringView("space_id")),
                             stringOr(json, QLatin1StringView("space_name"), QStringLiteral("Unknown Space"))};
}

QJsonObject PendingInvitation::toJson() const {
    return {{QStringLiteral("invitation_id"), invitationId},
            {QStringLiteral("space_id"), spaceId},
            {QStringLiteral("space_name"), spaceName}};
}

QString PendingInvitation::toString() const {
    return QStringLiteral("PendingInvitation(invitationId: %1, spaceId: %2, spaceName: %3)")
        .arg(invitationId, spaceId, spaceName);
}

} // namespace vintorra
