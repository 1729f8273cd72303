#pragma once

#include "core/exceptions/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Invites a person to a space by e-mail ("space.invite"); the result holds the service's status
// ("instant_join" when the person joined at once, "pending" when an invitation was sent). The
// invitations feature's use case implements it.
class MemberInviter {
public:
    virtual ~MemberInviter() = default;
    virtual QCoro::Task<Result<QString>> execute(QString spaceId, QString email) = 0;
};

} // namespace vintorra
