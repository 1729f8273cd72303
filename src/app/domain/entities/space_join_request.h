#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

// A user's request to join a space through a link that needs approval.
struct SpaceJoinRequest {
    QString id;
    QString spaceId;
    QString linkId;
    QString userId;
    QString displayName;
    QString status = QStringLiteral("pending");
    std::optional<QDateTime> createdAt;
    QString reviewedBy;
    std::optional<QDateTime> reviewedAt;
    std::optional<QString> rejectReason;
    QStringList defaultTagIds;
    QStringList appliedTagIds;
    std::optional<QDateTime> expiresAt;

    // "id" else "request_id"; "display_name" else "displayName"; a value of the wrong kind fails.
    static SpaceJoinRequest fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool isPending() const { return status == QStringLiteral("pending"); }
    // The trimmed display name, or "Пользователь" when there is none.
    QString displayLabel() const;

    bool operator==(const SpaceJoinRequest &other) const = default;
};

// One page of "space.join_request.list"; an empty cursor means there is no further page.
struct SpaceJoinRequestsPage {
    QList<SpaceJoinRequest> requests;
    QString nextCursor;

    static SpaceJoinRequestsPage fromJson(const QJsonObject &payload);
};

// The reply of "space.join_request.bulk_approve": the ids the service approved. What it skipped
// is checked for shape but not kept: nothing shows it.
struct BulkApproveJoinRequestsResult {
    QStringList approvedIds;

    static BulkApproveJoinRequestsResult fromJson(const QJsonObject &payload);
};

} // namespace vintorra
