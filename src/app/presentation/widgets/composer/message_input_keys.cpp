/*
 * Maps a key press in the composer's field to one decision and words the hints that name the
 * sending key. The decision depends on the arguments alone: decide() asks the shortcut, mention
 * and slash helpers in turn and takes the first handled answer, then applies the field's own rules
 * for Escape, Up and Enter. A default decision means that the key was not claimed, so the caller
 * carries out the action or lets the key through.
 */
#include "presentation/widgets/composer/message_input_keys.h"

namespace vintorra::composerkeys {

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

ComposerKeyDecision mentionKey(int key, const ComposerKeyContext &c) {
    if (!c.mentionActive) return {};
    if (key == Qt::Key_Escape) return {ComposerKeyAction::closeMentions};
    if (key == Qt::Key_Down) return {ComposerKeyAction::moveMention, 1};
    if (key == Qt::Key_Up) return {ComposerKeyAction::moveMention, -1};
    // With nothing to pick, Enter falls through to the field's rules.
    if (isEnter(key) && c.mentionCount > 0) return {ComposerKeyAction::pickMention};
    return {};
}

// Escape closes the pop-up even when its list is empty, while the arrows, Enter and Tab need a row
// to act on and otherwise fall through to the field.
ComposerKeyDecision slashKey(int key, const ComposerKeyContext &c) {
    if (!c.slashOpen || c.mentionActive) return {};
    if (key == Qt::Key_Escape) return {ComposerKeyAction::closeSlash};
    if (c.slashCount < 1) return {};
    if (key == Qt::Key_Down) return {ComposerKeyAction::moveSlash, 1};
    if (key == Qt::Key_Up) return {ComposerKeyAction::moveSlash, -1};
    if (isEnter(key) || key == Qt::Key_Tab) return {ComposerKeyAction::pickSlash};
    return {};
}

ComposerKeyDecision shortcut(int key, Qt::KeyboardModifiers modifiers) {
    // Keeps just these four modifiers, so a keypad flag does not spoil the exact comparisons
    // below; Ctrl+Alt+B still matches nothing.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_B) return {ComposerKeyAction::bold};
        if (key == Qt::Key_I) return {ComposerKeyAction::italic};
        if (key == Qt::Key_E) return {ComposerKeyAction::inlineCode};
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == Qt::Key_X) return {ComposerKeyAction::strikethrough};
        if (key == Qt::Key_C) return {ComposerKeyAction::codeBlock};
        // Shift+9 arrives as the parenthesis it types.
        if (key == Qt::Key_9 || key == Qt::Key_ParenLeft) return {ComposerKeyAction::quote};
    }
    return {};
}

} // namespace

ComposerKeyDecision decide(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, const ComposerKeyContext &c) {
    if (autoRepeat) return {};
    if (const auto d = shortcut(key, modifiers); d.handled()) return d;
    // The pop-ups see the key without its modifiers, so Shift+Enter picks a row too instead of
    // breaking the line.
    if (const auto d = mentionKey(key, c); d.handled()) return d;
    if (const auto d = slashKey(key, c); d.handled()) return d;
    if (key == Qt::Key_Escape) {
        if (c.editing) return {ComposerKeyAction::cancelEdit};
        if (c.replying) return {ComposerKeyAction::cancelReply};
        return {};
    }
    if (key == Qt::Key_Up) {
        if (c.textEmpty && !c.hasAttachments && !c.editing && !c.replying) return {ComposerKeyAction::editLastMessage};
        return {};
    }
    if (isEnter(key)) {
        // Shift is tested before Ctrl, so Ctrl+Shift+Enter is left to the field.
        if (modifiers & Qt::ShiftModifier) return {};
        if (modifiers & Qt::ControlModifier) return {ComposerKeyAction::send};
        if (c.enter != EnterKeyBehavior::send || c.composing) return {};
        return {ComposerKeyAction::send};
    }
    return {};
}

int wrapped(int index, int step, int count) {
    if (count < 1) return index;
    // The remainder of a negative number is negative in C++, hence the added count: index 0, step
    // -1, count 5 gives -1, then 4; index 4, step 1 gives 0.
    return ((index + step) % count + count) % count;
}

} // namespace vintorra::composerkeys

namespace vintorra::composerhints {

QString sendTooltip(bool editing, EnterKeyBehavior enter) {
    if (editing) return QStringLiteral("Сохранить изменения");
    return enter == EnterKeyBehavior::send ? QStringLiteral("Отправить (Enter) · Новая строка (Shift+Enter)")
                                           : QStringLiteral("Отправить (Ctrl+Enter) · Новая строка (Enter)");
}

QString keyboardHint(bool editing, EnterKeyBehavior enter) {
    const QString verb = editing ? QStringLiteral("сохранить") : QStringLiteral("отправить");
    return (enter == EnterKeyBehavior::send ? QStringLiteral("Enter — ") : QStringLiteral("Ctrl+Enter — ")) + verb;
}

QString keyboardHintTooltip(bool editing, EnterKeyBehavior enter) {
    return keyboardHint(editing, enter) +
           (enter == EnterKeyBehavior::send ? QStringLiteral(" · Shift+Enter — новая строка") : QStringLiteral(" · Enter — новая строка"));
}

} // namespace vintorra::composerhints
