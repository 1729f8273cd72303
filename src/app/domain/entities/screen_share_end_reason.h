#pragma once

#include <QString>

namespace vintorra {

// Why a screen share of the media engine ended (named in its clean-up log line).
enum class ScreenShareEndReason { userStopped, permissionRevoked };

inline QString screenShareEndReasonName(ScreenShareEndReason reason) {
    return reason == ScreenShareEndReason::permissionRevoked ? QStringLiteral("permissionRevoked")
                                                             : QStringLiteral("userStopped");
}

} // namespace vintorra
