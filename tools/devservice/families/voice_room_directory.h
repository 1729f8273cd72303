#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vintorra::devservice {

// What the voice family tells other families about a live room: its space and its members.
struct VoiceRoomView {
    QString id;
    QString spaceId;  // empty for a direct call
    QStringList members;
};

// The voice family's rooms as other families may read them (the soundboard plays into them).
class VoiceRoomDirectory {
public:
    std::function<std::optional<VoiceRoomView>(const QString &roomId)> lookup;
    std::optional<VoiceRoomView> find(const QString &roomId) const { return lookup ? lookup(roomId) : std::nullopt; }
};

} // namespace vintorra::devservice
