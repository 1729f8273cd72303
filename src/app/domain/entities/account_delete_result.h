#pragma once

#include "domain/entities/blocking_space.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// The service's answer to an account deletion request.
struct AccountDeleteResult {
    bool success = false;
    std::optional<QDateTime> scheduledFor;
    std::optional<QDateTime> restoreUntil;
    QList<BlockingSpace> blockingSpaces;
    std::optional<QString> errorCode;  // never empty
    std::optional<QString> errorMessage;  // the service's "error" text; never empty

    // An absent payload reads as an empty object. Times are read only from non-empty ISO-8601 text
    // (anything else gives none); list entries that are not objects are skipped; "error" must be
    // text or absent.
    static AccountDeleteResult fromJson(const QJsonObject &payload);

    bool isOwnedSpacesBlock() const { return errorCode == QStringLiteral("OWNED_SPACES_BLOCK"); }
    bool isAlreadyPending() const { return errorCode == QStringLiteral("ACCOUNT_PENDING_DELETION"); }
    bool isInvalidPassword() const { return errorCode == QStringLiteral("INVALID_PASSWORD"); }
};

} // namespace vintorra
