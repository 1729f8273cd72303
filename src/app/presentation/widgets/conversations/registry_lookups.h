#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// What the conversation pages read of other areas when QML creates them: the signed-in user's id
// and the current space's id, none while nobody is signed in or no space is current (or the area
// that would say so is not registered).
std::optional<QString> signedInUserIdFromRegistry();
std::optional<QString> currentSpaceIdFromRegistry();

} // namespace vintorra
