#pragma once

#include "domain/entities/account_delete_result.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the account screens need of the signed-in session beyond the profile requests: deleting the
// account, and the sign-out that first clears every feature's state. The authentication side
// registers it.
class AccountSessionActions {
public:
    virtual ~AccountSessionActions() = default;
    // None on a failure; lastError() then says why.
    virtual QCoro::Task<std::optional<AccountDeleteResult>> deleteAccount(QString password) = 0;
    virtual QString lastError() const = 0;
    virtual QCoro::Task<> signOut() = 0;
    virtual bool isOwnSpace(const QString &spaceId) const = 0;
};

} // namespace vintorra
