#pragma once

#include <QString>

namespace vintorra {

// A participant who left the user's current call, kept under the user id until the participant
// joins again or the call is cleared.
struct LeftParticipantInfo {
    QString displayName;

    bool operator==(const LeftParticipantInfo &other) const = default;
};

} // namespace vintorra
