#pragma once

#include <QJsonObject>
#include <QString>

namespace vintorra {

// An e-mail invitation to a space, waiting for the signed-in user.
struct PendingInvitation {
    QString invitationId;
    QString spaceId;
    QString spaceName = QStringLiteral("Unknown Space");

    static PendingInvitation fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // "PendingInvitation(invitationId: <id>, spaceId: <id>, spaceName: <name>)"
    QString toString() const;

    // Identified by the invitation id alone.
    bool operator==(const PendingInvitation &other) const { return invitationId == other.invitationId; }
};

} // namespace vintorra
