#pragma once

#include "domain/entities/slash_command.h"
#include "presentation/widgets/composer/rich_text_controller.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vintorra {

// The state of the composer's slash-command pop-up: whether it is open (its trigger always at
// position 0), what was typed after the slash, the highlighted row, and whether this composer has
// asked for its commands yet. Every change reports whether anything changed, so the composer
// redraws only then.
class MessageInputSlashController {
public:
    const std::optional<int> &start() const { return m_start; }
    bool isOpen() const { return m_start.has_value(); }
    const QString &query() const { return m_query; }
    int selectedIndex() const { return m_selectedIndex; }
    bool commandsPrefetched() const { return m_commandsPrefetched; }

    // Opens with an empty query and the first row highlighted.
    bool open();
    bool close();

    // Detection after every change of the text. The pop-up is open while the text starts with "/",
    // holds no white space and the caret (the selection's base) stands inside it after the slash;
    // never while editing a message or while a mention is being typed. `prefetch` runs on each
    // detection (it asks for the commands only once by itself).
    bool handleTextChanged(bool mentionActive, bool editing, const std::function<void()> &prefetch, const TextValue &value);

    // The commands to list: all for an empty query, else those whose trigger starts with "/" and
    // the query, or whose description holds it, ignoring case, in their given order.
    QList<SlashCommand> filteredCommands(const QList<SlashCommand> &commands) const;

    bool highlight(int index);
    // The arrows: the highlight moves by `step` and wraps at both ends; nothing for an empty list.
    bool moveSelection(int length, int step);
    // The field becomes the trigger and a space with the caret at its end; the pop-up closes.
    void selectCommand(RichTextEditingController &controller, const SlashCommand &command);
    void markCommandsPrefetched() { m_commandsPrefetched = true; }

private:
    std::optional<int> m_start;
    QString m_query;
    int m_selectedIndex = 0;
    bool m_commandsPrefetched = false;
};

namespace slashcommands {

// Whether a trigger starts with "/" and the query, ignoring case (what the picker draws bold).
bool triggerMatches(const QString &trigger, const QString &query);

} // namespace slashcommands

} // namespace vintorra
