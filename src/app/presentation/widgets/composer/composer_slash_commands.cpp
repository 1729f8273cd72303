/*
 * Drives the slash-command pop-up by joining three parts: m_state holds what is open, typed and
 * highlighted, the bots provider holds the loaded commands, and m_picker holds the rows shown.
 * sync() copies the first two into the picker and emits `changed`, so each change of state has to
 * end in it. A load asked for by prefetch() returns through the provider's commandsChanged signal,
 * which leads to sync() as well.
 */
#include "presentation/widgets/composer/composer_slash_commands.h"

#include "domain/entities/direct_chat.h"
#include "presentation/providers/integration_bots_provider.h"

#include <algorithm>

namespace vintorra {

void ComposerSlashCommands::bind(IntegrationBotsProvider *bots) {
    disconnect(m_botsConnection);
    m_bots = bots;
    if (m_bots)
        m_botsConnection = connect(m_bots, &IntegrationBotsProvider::commandsChanged, this, [this](const QString &conversationId) {
            // Answers for a conversation other than the one listed leave the pop-up alone.
            if (conversationId == m_conversationId) sync();
        });
}

QList<SlashCommand> ComposerSlashCommands::commands() const {
    if (!m_bots) return {};
    QList<SlashCommand> out;
    // The first of equal commands is kept, so the filter's order stands.
    for (const SlashCommand &c : m_state.filteredCommands(m_bots->commands(m_conversationId)))
        if (!out.contains(c)) out.append(c);
    return out;
}

std::optional<SlashCommand> ComposerSlashCommands::commandAt(int index) const {
    const QList<SlashCommand> listed = commands();
    if (!m_state.isOpen() || listed.isEmpty()) return std::nullopt;
    return listed.at(std::clamp(index, 0, int(listed.size()) - 1));
}

void ComposerSlashCommands::sync() {
    const QList<SlashCommand> listed = m_state.isOpen() ? commands() : QList<SlashCommand>();
    // An empty list needs its own case, since its upper bound would be -1.
    const int selected = listed.isEmpty() ? 0 : std::clamp(m_state.selectedIndex(), 0, int(listed.size()) - 1);
    m_picker.update(listed, m_state.query(), selected, m_bots && m_bots->isLoadingCommands(m_conversationId),
                    m_bots ? m_bots->commandsError(m_conversationId) : std::nullopt);
    Q_EMIT changed();
}

void ComposerSlashCommands::prefetch(bool force, const QString &spaceId, const QString &conversationId) {
    // Set before the early returns: even a call that cannot ask yet arms the composer.
    m_armed = true;
    if (!force && m_state.commandsPrefetched()) return;
    // A direct chat not created yet exists only here: the service knows nothing to offer in it.
    if (conversationId.isEmpty() || conversationId.startsWith(DirectChat::kPendingPrefix) || spaceId.isEmpty() || !m_bots)
        return;
    // Marked only past the checks above, so a call without a space id does not use up the
    // conversation's one unforced request.
    m_state.markCommandsPrefetched();
    m_bots->loadCommands(spaceId, conversationId);
}

void ComposerSlashCommands::restart(const QString &conversationId) {
    m_conversationId = conversationId;
    // The fresh state also forgets the prefetch mark, while m_armed stays. The id is set first
    // because sync() reads it.
    m_state = {};
    sync();
}

void ComposerSlashCommands::open() {
    m_state.open();
    sync();
}

void ComposerSlashCommands::close() {
    if (m_state.close()) sync();
}

void ComposerSlashCommands::highlight(int index) {
    if (m_state.highlight(index)) sync();
}

void ComposerSlashCommands::moveSelection(int step) {
    // Counts the rows with duplicates dropped, the same list sync() shows.
    if (m_state.moveSelection(int(commands().size()), step)) sync();
}

void ComposerSlashCommands::select(RichTextEditingController &controller, const SlashCommand &command) {
    m_state.selectCommand(controller, command);
    sync();
}

void ComposerSlashCommands::followText(bool mentionActive, bool editing, const std::function<void()> &prefetch,
                                       const TextValue &value) {
    // On false the picker is not rebuilt and `changed` stays silent, as in close(), highlight()
    // and moveSelection().
    if (m_state.handleTextChanged(mentionActive, editing, prefetch, value)) sync();
}

} // namespace vintorra
