#pragma once

#include "core/exceptions/api_exception.h"

namespace vintorra {

// A request that failed before it was written to the connection: the service never saw it, so
// sending it again cannot do anything twice. The transport marks such failures with this code;
// a time-out or a connection lost after the write carries no mark (the outcome is unknown).
inline QString notSentCode() { return QStringLiteral("not_sent"); }

inline NetworkException notSentException(QString message, std::optional<QString> originalError = std::nullopt) {
    return NetworkException(std::move(message), {notSentCode(), std::move(originalError), std::nullopt});
}

inline bool neverSent(const ApiException &error) {
    return dynamic_cast<const NetworkException *>(&error) && error.code() == notSentCode();
}

} // namespace vintorra
