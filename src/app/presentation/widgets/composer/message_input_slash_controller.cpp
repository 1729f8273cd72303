/*
 * Tracks a slash command being typed and moves its pop-up between open and closed.
 * handleTextChanged() derives the query from the text and caret, filteredCommands() narrows the
 * caller's list by it, and the remaining methods move the highlight or put the chosen command into
 * the field. A new query puts the row index back to 0, since the list it counts in may have
 * changed.
 */
#include "presentation/widgets/composer/message_input_slash_controller.h"

#include "presentation/widgets/composer/message_input_keys.h"

namespace vintorra {

namespace {

bool holdsWhiteSpace(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

bool MessageInputSlashController::open() {
    if (m_start && m_query.isEmpty() && m_selectedIndex == 0) return false;
    m_start = 0;
    m_query.clear();
    m_selectedIndex = 0;
    return true;
}

bool MessageInputSlashController::close() {
    if (!m_start && m_query.isEmpty() && m_selectedIndex == 0) return false;
    m_start.reset();
    m_query.clear();
    m_selectedIndex = 0;
    return true;
}

bool MessageInputSlashController::handleTextChanged(bool mentionActive, bool editing, const std::function<void()> &prefetch,
                                                    const TextValue &value) {
    if (editing || mentionActive) return close();
    const QString &text = value.text;
    const int caret = value.base;
    // The caret must be past the slash: for "/help" with the caret at 3 the query is "he", and
    // with the caret at 0 the pop-up closes.
    const bool detected = !text.isEmpty() && text.front() == QLatin1Char('/') && !holdsWhiteSpace(text) && value.isValid() &&
                          caret >= 1 && caret <= text.size();
    if (!detected) return close();
    if (prefetch) prefetch();
    const QString query = text.mid(1, caret - 1);
    if (m_start && m_query == query && m_selectedIndex == 0) return false;
    m_start = 0;
    m_query = query;
    m_selectedIndex = 0;
    return true;
}

QList<SlashCommand> MessageInputSlashController::filteredCommands(const QList<SlashCommand> &commands) const {
    if (m_query.isEmpty()) return commands;
    const QString q = m_query.toLower();
    QList<SlashCommand> out;
    for (const SlashCommand &c : commands)
        if (slashcommands::triggerMatches(c.trigger, m_query) || c.description.toLower().contains(q)) out.append(c);
    return out;
}

bool MessageInputSlashController::highlight(int index) {
    if (index == m_selectedIndex) return false;
    m_selectedIndex = index;
    return true;
}

bool MessageInputSlashController::moveSelection(int length, int step) {
    if (length < 1) return false;
    // An index past a shortened list comes back into range too: row 7 with step 1 and length 3
    // becomes 2.
    m_selectedIndex = composerkeys::wrapped(m_selectedIndex, step, length);
    return true;
}

void MessageInputSlashController::selectCommand(RichTextEditingController &controller, const SlashCommand &command) {
    // The trailing space counts as white space in handleTextChanged(), so detection on the new
    // text does not reopen the pop-up.
    const QString text = command.trigger + QLatin1Char(' ');
    controller.setValue({text, int(text.size()), int(text.size())});
    close();
}

namespace slashcommands {

bool triggerMatches(const QString &trigger, const QString &query) {
    return trigger.toLower().startsWith(QLatin1Char('/') + query.toLower());
}

} // namespace slashcommands

} // namespace vintorra
