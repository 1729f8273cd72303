#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vintorra {

// A guest waiting in a room's lobby.
struct WaitingGuest {
    QString guestId;
    QString displayName;
    QDateTime requestedAt;
    std::optional<QString> inviteLabel;

    bool operator==(const WaitingGuest &other) const = default;
};

} // namespace vintorra
