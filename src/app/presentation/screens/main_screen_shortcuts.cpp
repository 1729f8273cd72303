/*
 * Maps a key press to at most one intent by splitting its modifiers into one command key and the
 * rest, which picks the keys to try.
 */
#include "presentation/screens/main_screen_shortcuts.h"

namespace vintorra {

std::optional<ShortcutIntent> shortcutIntentFor(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    // Exactly one of Control and Meta.
    if (command != Qt::ControlModifier && command != Qt::MetaModifier) return std::nullopt;
    const Qt::KeyboardModifiers others = modifiers & ~command;
    using Kind = ShortcutIntent::Kind;

    // Returns for every key, so Ctrl+Shift+K never falls through to the search binding below.
    if (others == Qt::ShiftModifier) {
        if (key == Qt::Key_T) return ShortcutIntent{Kind::StartThreadOnHovered};
        return std::nullopt;
    }
    if (others != Qt::NoModifier) return std::nullopt;
    switch (key) {
    case Qt::Key_K: return ShortcutIntent{Kind::OpenGlobalSearch};
    case Qt::Key_F: return ShortcutIntent{Kind::ToggleInChatSearch};
    case Qt::Key_R: return ShortcutIntent{Kind::ReplyToHovered};
    case Qt::Key_E: return ShortcutIntent{Kind::EditHovered};
    default: break;
    }
    // The digit key codes are consecutive: Ctrl+3 gives index 2, while Ctrl+0 lies outside the
    // range and yields nothing.
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return ShortcutIntent{Kind::SelectSpace, key - Qt::Key_1};
    return std::nullopt;
}

} // namespace vintorra
