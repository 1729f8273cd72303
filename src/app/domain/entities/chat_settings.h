#pragma once

#include <QString>

namespace vintorra {

// What Enter does in the composer: send (Shift+Enter breaks the line) or newline (Ctrl+Enter sends).
enum class EnterKeyBehavior { send, newline };

inline QString enterKeyBehaviorName(EnterKeyBehavior b) { return b == EnterKeyBehavior::newline ? QStringLiteral("newline") : QStringLiteral("send"); }

struct ChatSettings {
    EnterKeyBehavior enterKeyBehavior = EnterKeyBehavior::send;
    ChatSettings copyWith(EnterKeyBehavior behavior) const { return ChatSettings{behavior}; }
    bool operator==(const ChatSettings &) const = default;
};

} // namespace vintorra
