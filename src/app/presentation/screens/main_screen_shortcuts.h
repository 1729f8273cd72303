#pragma once

#include <Qt>

#include <optional>

namespace vintorra {

// What a key press on the main screen asks for.
struct ShortcutIntent {
    enum class Kind { OpenGlobalSearch, ToggleInChatSearch, SelectSpace, ReplyToHovered, StartThreadOnHovered, EditHovered };
    Kind kind;
    // SelectSpace: 0 for Ctrl+1 … 8 for Ctrl+9.
    int spaceIndex = 0;

    bool operator==(const ShortcutIntent &other) const = default;
};

// Every binding works with Control or with Meta (the Windows key), and with no other modifier held
// unless the binding lists it (Shift for Ctrl+Shift+T). The keypad flag is ignored. Auto-repeats
// count like presses.
std::optional<ShortcutIntent> shortcutIntentFor(int key, Qt::KeyboardModifiers modifiers);

} // namespace vintorra
