#pragma once

#include "domain/entities/chat_settings.h"

#include <Qt>

namespace vintorra {

// What a key pressed in the composer's field does. The pop-ups come first (the mention
// suggestions, then the slash commands), then the field's own keys; everything ignored goes on to
// the field (a line break, a caret move) or to the window (Escape with nothing to close).
enum class ComposerKeyAction {
    ignored,
    send,
    cancelEdit,
    cancelReply,
    editLastMessage,
    closeMentions,
    moveMention,  // by `step`
    pickMention,
    closeSlash,
    moveSlash,  // by `step`
    pickSlash,
    // the formatting shortcuts
    bold,
    italic,
    inlineCode,
    strikethrough,
    codeBlock,
    quote,
};

struct ComposerKeyDecision {
    ComposerKeyAction action = ComposerKeyAction::ignored;
    int step = 0;
    bool handled() const { return action != ComposerKeyAction::ignored; }
    bool operator==(const ComposerKeyDecision &) const = default;
};

// The composer's state as far as keys care.
struct ComposerKeyContext {
    bool mentionActive = false;
    int mentionCount = 0;
    bool slashOpen = false;
    int slashCount = 0;
    bool textEmpty = true;
    bool hasAttachments = false;
    bool editing = false;
    bool replying = false;
    EnterKeyBehavior enter = EnterKeyBehavior::send;
    // An input method is composing text (its preedit is not committed yet).
    bool composing = false;
};

namespace composerkeys {

// Only first presses count: a held key repeats none of these actions. The formatting shortcuts
// (Ctrl+B, Ctrl+I, Ctrl+E, Ctrl+Shift+X, Ctrl+Shift+C, Ctrl+Shift+9) come before everything.
ComposerKeyDecision decide(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, const ComposerKeyContext &context);

// (index + step) wrapped into [0, count); `index` unchanged for an empty list.
int wrapped(int index, int step, int count);

} // namespace composerkeys

} // namespace vintorra

namespace vintorra::composerhints {

// The send button's tooltip.
QString sendTooltip(bool editing, EnterKeyBehavior enter);
// The short hint beside the send button and its full form (with the new-line key).
QString keyboardHint(bool editing, EnterKeyBehavior enter);
QString keyboardHintTooltip(bool editing, EnterKeyBehavior enter);

} // namespace vintorra::composerhints
