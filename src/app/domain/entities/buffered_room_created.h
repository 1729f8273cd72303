#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// A room-created notification held until the voice-channel list is known.
struct BufferedRoomCreated {
    QString roomId;
    QString conversationId;
    QString createdBy;
    std::optional<QString> createdByUsername;
    bool isDirect = false;

    bool operator==(const BufferedRoomCreated &other) const = default;
};

} // namespace vintorra
