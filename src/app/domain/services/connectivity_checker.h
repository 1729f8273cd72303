#pragma once

#include "domain/services/connection_manager.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// Explains a failing connection: can a well-known public host be resolved at all?
class ConnectivityChecker {
public:
    virtual ~ConnectivityChecker() = default;
    // `serverUnavailable` when the internet answers, else `noInternet`. Never throws.
    virtual QCoro::Task<ConnectionFailureReason> diagnoseFailure() = 0;
};

} // namespace vintorra
