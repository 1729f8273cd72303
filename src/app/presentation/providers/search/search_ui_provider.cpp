/*
 * Holds the state of the search window and of the matches in the conversation list. Opening the
 * window reads the space's history into m_recents, which also feeds the suggestions. Typed text
 * takes two ways: scheduleSuggestions builds suggestions after a debounce, and
 * updateSidebarMatches scores conversations and direct chats by name and message hits.
 * rankConversations and rankDirectChats then reorder the caller's lists by that score. Suspended
 * work holds a QPointer where it uses the provider afterwards, and m_suggestionGeneration drops
 * member look-ups that were overtaken.
 */
#include "presentation/providers/search/search_ui_provider.h"

#include "core/logging/api_logger.h"
#include "core/utils/task.h"
#include "domain/use_cases/search/search_history_use_cases.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace vintorra {

namespace {

// The names become the first part of the key by which loadSuggestions finds duplicates, so two
// types must not share one.
QString suggestionTypeName(SearchSuggestionType type) {
    switch (type) {
    case SearchSuggestionType::operatorHint: return QStringLiteral("operator");
    case SearchSuggestionType::user: return QStringLiteral("user");
    case SearchSuggestionType::conversation: return QStringLiteral("conversation");
    case SearchSuggestionType::recentQuery: return QStringLiteral("recentQuery");
    case SearchSuggestionType::recentResult: return QStringLiteral("recentResult");
    }
    return {};
}

// The first text is shown and the second is inserted. "from:@username" inserts only "from:@",
// which leaves the name to be typed.
const SearchSuggestionItem kOperatorSuggestions[] = {
    {SearchSuggestionType::operatorHint, QStringLiteral("from:@username"), QStringLiteral("from:@"),
     QStringLiteral("Messages from a specific user"), std::nullopt, std::nullopt},
    {SearchSuggestionType::operatorHint, QStringLiteral("has:attachment"), QStringLiteral("has:attachment"),
     QStringLiteral("Only messages with files"), std::nullopt, std::nullopt},
};

// Call this only inside a catch block: it rethrows the exception being handled to learn its type,
// and a bare throw without one ends the program.
QString currentErrorDescription() {
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// The query must already be in lower case, as only the names are lowered here. An empty query
// matches any chat.
bool directChatMatches(const DirectChat &chat, const QString &lowerQuery) {
    return chat.companion.displayName().toLower().contains(lowerQuery) || chat.companion.nickname.toLower().contains(lowerQuery);
}

SearchUiProvider::SearchUiProvider(Dependencies deps, QObject *parent) : QObject(parent), m_deps(deps) {}

SearchUiProvider::~SearchUiProvider() = default;

void SearchUiProvider::openGlobalSearch(const QString &spaceId, std::optional<QString> conversationId) {
    m_spaceId = spaceId;
    m_open = true;
    // Opening without a conversation keeps the one set before; closeGlobalSearch is what clears
    // it.
    if (conversationId) m_conversationId = conversationId;
    Q_EMIT openChanged();
    // The window shows what it has meanwhile; a failed read leaves the list as it was.
    QPointer<SearchUiProvider> self(this);
    // The lambda captures nothing and takes its data as parameters, because those are copied into
    // the coroutine frame, while captures would die with the lambda object at the end of this
    // method.
    auto load = [](QPointer<SearchUiProvider> holder, QString space) -> QCoro::Task<> {
        if (holder) co_await holder->loadRecents(std::move(space));
    };
    spawn(load(self, spaceId), "SearchUiProvider.loadRecents");
}

void SearchUiProvider::closeGlobalSearch() {
    m_open = false;
    // The space, the scope and the recent entries survive closing; only what belongs to the
    // current query and conversation is cleared.
    m_conversationId.reset();
    m_query.clear();
    m_suggestionTimer.reset();
    // A member look-up still under way fails its generation check and cannot refill the list after
    // closing.
    ++m_suggestionGeneration;
    m_suggestions.clear();
    clearSidebar();
    Q_EMIT openChanged();
    Q_EMIT queryChanged();
    Q_EMIT suggestionsChanged();
    Q_EMIT sidebarChanged();
}

void SearchUiProvider::setGlobalScope(GlobalSearchScope scope) {
    if (scope == m_scope) return;
    m_scope = scope;
    Q_EMIT scopeChanged();
}

void SearchUiProvider::setGlobalQuery(const QString &query) {
    m_query = query;
    m_normalizedQuery = query.trimmed();
    // Only a blank query drops the matches at once. Otherwise the former ones stay until
    // updateSidebarMatches computes new ones.
    if (m_normalizedQuery.isEmpty()) clearSidebar();
    Q_EMIT queryChanged();
    Q_EMIT sidebarChanged();
}

// Emits nothing, so callers send sidebarChanged after it.
void SearchUiProvider::clearSidebar() {
    m_normalizedQuery.clear();
    m_matched.clear();
    m_hitCounts.clear();
    m_ranked.clear();
}

// --- history ---------------------------------------------------------------------------------------

QCoro::Task<> SearchUiProvider::loadRecents(QString spaceId) {
    // Set before the read starts, since saveEntry compares with it to decide whether its space is
    // still the current one.
    m_spaceId = spaceId;
    m_loadingRecents = true;
    Q_EMIT recentsChanged();
    QPointer<SearchUiProvider> self(this);
    try {
        QList<SearchRecentEntry> entries = co_await m_deps.getHistory.execute(spaceId);
        if (!self) co_return;
        // Assigned only after a successful read, so a failure keeps the earlier entries.
        m_recents = std::move(entries);
    } catch (...) {
        if (!self) co_return;
        // The flag has to fall before the rethrow, or views would go on showing a running load.
        // The exception itself goes on to the caller.
        m_loadingRecents = false;
        Q_EMIT recentsChanged();
        throw;
    }
    m_loadingRecents = false;
    Q_EMIT recentsChanged();
}

QCoro::Task<> SearchUiProvider::saveEntry(SearchRecentEntry entry) {
    // Copied now, because entry is moved away below.
    const QString spaceId = entry.spaceId;
    QPointer<SearchUiProvider> self(this);
    try {
        co_await m_deps.saveHistory.execute(std::move(entry));
    } catch (...) {
        // A failed save is logged and not passed on, so callers cannot tell it from a success.
        if (self) m_deps.logger.logError(QStringLiteral("Could not save the search history: ") + currentErrorDescription());
        co_return;
    }
    // loadRecents sets m_spaceId, so reloading for a space left in the meantime would switch back
    // to it.
    if (!self || spaceId != m_spaceId) co_return;
    try {
        co_await loadRecents(spaceId);
    } catch (...) {
        if (self) m_deps.logger.logError(QStringLiteral("Could not read the search history: ") + currentErrorDescription());
    }
}

QCoro::Task<> SearchUiProvider::saveQueryRecent(QString query, QString spaceId) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) co_return;
    // For a plain query the trimmed text serves both as the query and as the label.
    SearchRecentEntry entry{SearchRecentEntryType::query, spaceId, trimmed, std::nullopt, std::nullopt, trimmed,
                            m_deps.clock.now().toLocalTime()};
    co_await saveEntry(std::move(entry));
}

QCoro::Task<> SearchUiProvider::saveConversationResultRecent(QString conversationId, QString label, QString query, QString spaceId) {
    // Unlike a plain query, an opened result is saved even when the query text is blank, since the
    // label and the conversation id identify it.
    SearchRecentEntry entry{SearchRecentEntryType::conversationResult, spaceId, query.trimmed(), conversationId, std::nullopt, label,
                            m_deps.clock.now().toLocalTime()};
    co_await saveEntry(std::move(entry));
}

QCoro::Task<> SearchUiProvider::saveMessageResultRecent(QString conversationLabel, QString query, SearchMessageResult hit,
                                                        QString spaceId) {
    // The label joins conversation and author, for example "general · Ann".
    SearchRecentEntry entry{SearchRecentEntryType::messageResult, spaceId, query.trimmed(), hit.conversationId, hit.messageId,
                            conversationLabel + QStringLiteral(" · ") + hit.authorDisplayName(), m_deps.clock.now().toLocalTime()};
    co_await saveEntry(std::move(entry));
}

QCoro::Task<> SearchUiProvider::clearRecents(QString spaceId) {
    QPointer<SearchUiProvider> self(this);
    // An exception from here leaves the method, so the list is reloaded only after the history was
    // really cleared.
    co_await m_deps.clearHistory.execute(spaceId);
    if (!self) co_return;
    co_await loadRecents(spaceId);
}

// --- suggestions -----------------------------------------------------------------------------------

void SearchUiProvider::scheduleSuggestions(QList<Conversation> conversations, QList<DirectChat> directChats, QString query,
                                           QString spaceId) {
    // Assigning a new timer replaces the waiting one. The lists are captured as copies, so the
    // suggestions reflect the conversations at the time of scheduling.
    m_suggestionTimer = m_deps.clock.startTimer(kSuggestionDebounce, false, this, [=, this] {
        spawn(loadSuggestions(conversations, directChats, query, spaceId), "SearchUiProvider.loadSuggestions");
    });
}

QList<SearchSuggestionItem> SearchUiProvider::historySuggestions(const QString &filter) const {
    QList<SearchSuggestionItem> out;
    const QString lower = filter.toLower();
    for (const SearchRecentEntry &e : m_recents) {
        if (out.size() == kMaxHistorySuggestions) break;
        // An entry passes when its label or its query contains the filter; an empty filter lets
        // everything through. The entries keep their history order.
        if (!lower.isEmpty() && !e.label.toLower().contains(lower) && !e.query.toLower().contains(lower)) continue;
        if (e.type == SearchRecentEntryType::query)
            out.append({SearchSuggestionType::recentQuery, e.label, e.query, QStringLiteral("Recent query"), std::nullopt, std::nullopt});
        else
            out.append({SearchSuggestionType::recentResult, e.label, e.query, QStringLiteral("Recent result"), e.conversationId,
                        std::nullopt});
    }
    return out;
}

QCoro::Task<> SearchUiProvider::loadSuggestions(QList<Conversation> conversations, QList<DirectChat> directChats, QString query,
                                                QString spaceId) {
    // Raised even for a blank query, so that an earlier call still waiting for members cannot
    // overwrite the newer list.
    const int generation = ++m_suggestionGeneration;
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        m_suggestions = historySuggestions({});
        Q_EMIT suggestionsChanged();
        co_return;
    }
    Q_EMIT suggestionsChanged();
    const QString lower = trimmed.toLower();
    // The order of appending matters, as the cap below cuts from the end: operators,
    // conversations, direct chats, members, then history.
    QList<SearchSuggestionItem> items;
    for (const SearchSuggestionItem &op : kOperatorSuggestions)
        if (op.label.toLower().contains(lower) || op.insertText.toLower().contains(lower)) items.append(op);
    for (const Conversation &c : conversations)
        if (c.name.toLower().contains(lower))
            items.append({SearchSuggestionType::conversation, QStringLiteral("#") + c.name, c.name, QStringLiteral("Conversation"), c.id,
                          std::nullopt});
    for (const DirectChat &chat : directChats)
        if (directChatMatches(chat, lower))
            items.append({SearchSuggestionType::conversation, QStringLiteral("@") + chat.companion.displayName(),
                          chat.companion.displayName(), QStringLiteral("Direct message"), chat.id, std::nullopt});
    // A single character is matched only against what is at hand and sends no member look-up.
    if (trimmed.size() >= 2) {
        GetSpaceMembersUseCase::Options options;
        options.searchQuery = trimmed;
        options.limit = kMemberSuggestions;
        QPointer<SearchUiProvider> self(this);
        const Result<QList<SpaceMember>> members = co_await m_deps.members.execute(spaceId, options);
        if (!self || generation != m_suggestionGeneration) co_return;
        // A failed look-up only leaves the members out; the other suggestions are still shown.
        if (members.isSuccess())
            for (const SpaceMember &m : members.value())
                if (!m.username.trimmed().isEmpty())
                    items.append({SearchSuggestionType::user, QStringLiteral("@") + m.username, QStringLiteral("from:@") + m.username,
                                  QStringLiteral("Filter by author"), std::nullopt, m.userId});
    }
    items += historySuggestions(trimmed);
    QSet<QString> seen;
    QList<SearchSuggestionItem> kept;
    for (const SearchSuggestionItem &item : std::as_const(items)) {
        // User ann with id u1 gives "user|from:@ann||u1". The ids keep two conversations of the
        // same name apart, while a recent query held twice collapses into its first place.
        const QString key = QStringList{suggestionTypeName(item.type), item.insertText, item.conversationId.value_or(QString()),
                                        item.userId.value_or(QString())}
                                .join(QLatin1Char('|'));
        if (seen.contains(key)) continue;
        seen.insert(key);
        kept.append(item);
        if (kept.size() == kMaxSuggestions) break;
    }
    m_suggestions = std::move(kept);
    Q_EMIT suggestionsChanged();
}

// Nothing of the provider is used after the wait, so no QPointer is needed. A failed look-up gives
// an empty list, the same as no match.
QCoro::Task<QList<SpaceMember>> SearchUiProvider::searchMembers(QString query, QString spaceId) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) co_return QList<SpaceMember>();
    GetSpaceMembersUseCase::Options options;
    options.searchQuery = trimmed;
    options.limit = kPickerMembers;
    const Result<QList<SpaceMember>> members = co_await m_deps.members.execute(spaceId, options);
    co_return members.isSuccess() ? members.value() : QList<SpaceMember>();
}

// --- the conversation list ---------------------------------------------------------------------------

void SearchUiProvider::updateSidebarMatches(const QList<Conversation> &conversations, const QList<DirectChat> &directChats,
                                            const QString &query, const QList<SearchMessageResult> &messageResults) {
    m_normalizedQuery = query.trimmed();
    const QString lower = m_normalizedQuery.toLower();
    if (lower.isEmpty()) {
        clearSidebar();
        Q_EMIT sidebarChanged();
        return;
    }
    // Place of an id in the caller's order, conversations before direct chats, used to break ties.
    // With three different conversations the first direct chat gets 3; a repeated id keeps its
    // first place.
    QHash<QString, int> position;
    for (const Conversation &c : conversations)
        if (!position.contains(c.id)) position.insert(c.id, static_cast<int>(position.size()));
    for (const DirectChat &d : directChats)
        if (!position.contains(d.id)) position.insert(d.id, static_cast<int>(position.size()));
    // A name match sets 50 and each message hit adds 100. A matching name with two hits scores
    // 250, two hits alone 200 and a name alone 50, so one hit outranks any bare name match.
    QHash<QString, int> score;
    for (const Conversation &c : conversations)
        if (c.name.toLower().contains(lower)) score[c.id] = 50;
    for (const DirectChat &d : directChats)
        if (directChatMatches(d, lower)) score[d.id] = 50;
    QHash<QString, int> hits;
    for (const SearchMessageResult &r : messageResults) {
        hits[r.conversationId] += 1;
        score[r.conversationId] += 100;
    }
    QStringList ranking = score.keys();
    // The hash gives its keys in no fixed order, so ties need a full rule: position first, then
    // the id. Hits in conversations from neither list share kUnlistedPosition and are ordered by
    // id.
    std::sort(ranking.begin(), ranking.end(), [&](const QString &a, const QString &b) {
        if (score.value(a) != score.value(b)) return score.value(a) > score.value(b);
        const int pa = position.value(a, kUnlistedPosition), pb = position.value(b, kUnlistedPosition);
        if (pa != pb) return pa < pb;
        return a < b;
    });
    m_matched = QSet<QString>(ranking.begin(), ranking.end());
    // A conversation matched by name only has no entry here, though it is in m_matched.
    m_hitCounts = std::move(hits);
    m_ranked = std::move(ranking);
    Q_EMIT sidebarChanged();
}

// Puts matched items first, in rank order, and the others behind them in their old order: A, B, C,
// D with ranking C, A becomes C, A, B, D. Ranked ids that are not in the list are skipped, so one
// ranking can serve both kinds of list.
template <typename T>
QList<T> SearchUiProvider::ranked(QList<T> list) const {
    // Without a query or a match the caller's order stands.
    if (m_normalizedQuery.isEmpty() || m_matched.isEmpty()) return list;
    QList<T> out;
    out.reserve(list.size());
    for (const QString &id : m_ranked)
        for (const T &item : std::as_const(list))
            if (item.id == id) {
                out.append(item);
                break;
            }
    for (const T &item : std::as_const(list))
        if (!m_matched.contains(item.id)) out.append(item);
    return out;
}

// The two wrappers below are where the template gets its types, which is why its body can stay out
// of the header.
QList<Conversation> SearchUiProvider::rankConversations(QList<Conversation> list) const { return ranked(std::move(list)); }
QList<DirectChat> SearchUiProvider::rankDirectChats(QList<DirectChat> list) const { return ranked(std::move(list)); }

} // namespace vintorra
