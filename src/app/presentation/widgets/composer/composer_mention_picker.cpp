/*
 * Tracks the "@" query under the caret and offers the matching suggestions as rows. Each follow()
 * runs detection again: a different query is stored, searched and announced, while no query closes
 * the pop-up. Suggestions are not copied here; count, rows and target read them from the
 * MessagesProvider each time, and its change signal is passed on as `changed`.
 */
#include "presentation/widgets/composer/composer_mention_picker.h"

#include "core/utils/task.h"
#include "presentation/providers/messages/messages_provider.h"

#include <algorithm>

namespace vintorra {

ComposerMentionPicker::~ComposerMentionPicker() = default;

// The old connection is dropped first, otherwise the former provider would go on triggering
// `changed`. An open query survives the rebinding.
void ComposerMentionPicker::bind(MessagesProvider *messages, std::function<QString()> spaceId) {
    disconnect(m_suggestionsConnection);
    m_messages = messages;
    m_spaceId = std::move(spaceId);
    if (!m_messages) return;
    m_suggestionsConnection =
        connect(m_messages, &MessagesProvider::mentionSuggestionsChanged, this, &ComposerMentionPicker::changed);
}

void ComposerMentionPicker::follow(const TextValue &value) {
    const auto query = composermentions::detect(value.text, value.extent, !value.isCollapsed());
    if (!query) {
        close();
        return;
    }
    // Equality covers both the "@" position and the query text, so a repeated call for the same
    // state neither searches nor emits.
    if (m_query == query) return;
    m_query = query;
    searchNow();
    Q_EMIT changed();
}

void ComposerMentionPicker::searchNow() {
    // Without a conversation or a space the query stays open, only unsearched.
    if (!m_query || !m_messages || !m_spaceId || m_messages->currentConversationIdText().isEmpty()) return;
    const QString space = m_spaceId();
    if (space.isEmpty()) return;
    spawn(m_messages->searchMentions(m_query->query, space), "composer mention search");
}

void ComposerMentionPicker::close() {
    // Read before the reset, so that closing twice emits once; follow() can therefore call close()
    // on every change outside a query.
    const bool wasActive = m_query.has_value();
    m_query.reset();
    m_highlight = 0;
    if (!wasActive) return;
    if (m_messages) m_messages->clearMentionSuggestions();
    Q_EMIT changed();
}

bool ComposerMentionPicker::searching() const {
    if (!m_query) return false;
    return m_messages && m_messages->isSearchingMentions();
}

bool ComposerMentionPicker::popupVisible() const {
    if (!m_query) return false;
    // A bare "@" with no results and no search running shows nothing, but "@xy" keeps the pop-up
    // visible even with no matches.
    return searching() || suggestionCount() > 0 || !m_query->query.trimmed().isEmpty();
}

int ComposerMentionPicker::suggestionCount() const {
    return m_messages ? int(m_messages->mentionSuggestions().size()) : 0;
}

int ComposerMentionPicker::highlight() const {
    const int count = suggestionCount();
    // Limited on reading, not on storing: a stored 5 reads as 2 with three rows, and as 5 again
    // once the list has grown. The count test matters because std::clamp needs an upper bound not
    // below the lower one.
    return count < 1 ? 0 : std::clamp(m_highlight, 0, count - 1);
}

void ComposerMentionPicker::setHighlight(int index) {
    if (index == m_highlight) return;
    m_highlight = index;
    Q_EMIT changed();
}

QVariantList ComposerMentionPicker::suggestionRows() const {
    QVariantList rows;
    if (!m_messages || !m_query) return rows;
    for (const MentionTarget &t : m_messages->mentionSuggestions())
        rows.append(QVariantMap{{"id", t.id},
                                {"type", t.type},
                                {"primary", composermentions::primaryLabel(t)},
                                {"secondary", composermentions::secondaryLabel(t)},
                                {"avatarUrl", t.avatarUrl.value_or(QString())},
                                {"here", t.isHere()}});
    return rows;
}

std::optional<MentionTarget> ComposerMentionPicker::target(int index) const {
    if (!m_query || !m_messages) return std::nullopt;
    const QList<MentionTarget> &suggestions = m_messages->mentionSuggestions();
    if (suggestions.isEmpty()) return std::nullopt;
    return suggestions.at(std::clamp(index, 0, int(suggestions.size()) - 1));
}

} // namespace vintorra
