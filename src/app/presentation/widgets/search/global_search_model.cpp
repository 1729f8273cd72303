/*
 * Turns the typed text, the two filters and the scope into scheduled searches, and turns the
 * answers into row models for the view. Input goes down through applyQuery, which passes the text
 * to the bound holders; their signals come back to the rebuild methods, which replace whole row
 * lists. Work starts once both a bound SearchUiProvider and componentComplete are there, in either
 * order. The row lists share m_selectedIndex, whose meaning follows rowCount: history when idle,
 * conversations in their scope, otherwise hits plus a paging row. Opening a result is a coroutine
 * that saves history first and must outlive this object.
 */
#include "presentation/widgets/search/global_search_model.h"

#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/search/message_search_provider.h"
#include "presentation/screens/main_screen_model.h"
#include "presentation/widgets/search/search_window_rules.h"

#include <QRegularExpression>

namespace vintorra {

namespace sw = searchwindow;

namespace {

// These names must match the keys that rebuildHits puts into each row; a role added on one side
// has to be added on the other.
QList<QByteArray> hitRoles() {
    return {"hitIndex", "sectionTitle", "conversationLabel", "author", "dateText", "previewHtml", "attachmentTags", "inThisChat", "selected"};
}

// The switch has no default, so a compiler that checks enum switches can point out a type added
// later. The history icon serves recent queries; recentResult shares it, though rebuildSuggestions
// drops that type before asking for an icon.
QString suggestionIcon(SearchSuggestionType type) {
    switch (type) {
    case SearchSuggestionType::operatorHint: return QStringLiteral("tune");
    case SearchSuggestionType::user: return QStringLiteral("person");
    case SearchSuggestionType::conversation: return QStringLiteral("chat_bubble_outline");
    case SearchSuggestionType::recentQuery:
    case SearchSuggestionType::recentResult: break;
    }
    return QStringLiteral("history");
}

} // namespace

// Out of line: the host's type is complete here, not where the header is included.
MainScreenModel *GlobalSearchModel::host() const { return m_host; }

// Each role list has to agree with the keys written by the matching rebuild method. The match
// colour stays transparent until the view sets one.
GlobalSearchModel::GlobalSearchModel(QObject *parent)
    : QObject(parent), m_matchColor(Qt::transparent), m_suggestions({"icon", "labelHtml", "subtitleHtml"}, this),
      m_hits(hitRoles(), this), m_conversationRows({"label", "subtitle", "isDirect", "isCurrent", "selected"}, this),
      m_recents({"label", "query", "isResult", "selected"}, this) {}

GlobalSearchModel::~GlobalSearchModel() = default;

// A null host changes only m_host: the holders bound earlier stay connected, and opening a result
// stops at the host check.
void GlobalSearchModel::setHost(MainScreenModel *host) {
    if (host == m_host) return;
    m_host = host;
    // Binding comes before hostChanged, so whoever reacts to that signal already reads the new
    // holders' values.
    if (host) bind(host->searchUi(), host->messageSearch(), host->conversations());
    Q_EMIT hostChanged();
    // Covers a host that arrives after the view is complete; componentComplete covers the opposite
    // order. A later host does not replace the text, because start runs its body once.
    if (m_complete) start();
}

// Disconnects the old holders before their pointers are overwritten. Without that, binding the
// same holder twice would run each handler twice per signal, and a replaced holder would go on
// driving this model.
void GlobalSearchModel::bind(SearchUiProvider *ui, MessageSearchProvider *search, ConversationsProvider *conversations) {
    if (m_ui) disconnect(m_ui, nullptr, this, nullptr);
    if (m_search) disconnect(m_search, nullptr, this, nullptr);
    if (m_conversations) disconnect(m_conversations, nullptr, this, nullptr);
    m_ui = ui;
    m_search = search;
    m_conversations = conversations;
    if (m_ui) {
        connect(m_ui, &SearchUiProvider::suggestionsChanged, this, &GlobalSearchModel::rebuildSuggestions);
        connect(m_ui, &SearchUiProvider::recentsChanged, this, [this] {
            rebuildRecents();
            // Has to follow the rebuild, since rowCount reads the size of m_recents while idle.
            // rebuildRecents does not clamp by itself, unlike the hit and conversation rebuilds.
            clampSelection();
            Q_EMIT recentsStateChanged();
        });
        connect(m_ui, &SearchUiProvider::scopeChanged, this, [this] {
            rebuildConversationRows();
            rebuildHits();
            Q_EMIT scopeChanged();
            Q_EMIT resultsStateChanged();
        });
    }
    if (m_search) {
        connect(m_search, &MessageSearchProvider::changed, this, [this] {
            rebuildHits();
            syncSidebar();
            Q_EMIT resultsStateChanged();
            // A further page turns the mark on "Показать ещё" into one on its first hit.
            Q_EMIT selectionChanged();
        });
    }
    if (m_conversations) {
        // A hit names its conversation from the lists: hits drawn before they arrived, or before a
        // conversation was joined or renamed, take the name once they have it.
        connect(m_conversations, &ConversationsProvider::listsChanged, this, [this] {
            rebuildHits();
            rebuildConversationRows();
        });
    }
    // The views read the scope before the holders came: its label and rows follow the new ones.
    rebuildConversationRows();
    Q_EMIT scopeChanged();
}

// The colour is written into the rows' HTML, so rows already built keep the old one until they are
// made again. Only hits and suggestions carry highlights. The signal is hostChanged because the
// matchColor property notifies through it.
void GlobalSearchModel::setMatchColor(const QColor &color) {
    if (color == m_matchColor) return;
    m_matchColor = color;
    rebuildHits();
    rebuildSuggestions();
    Q_EMIT hostChanged();
}

// The window starts from what the holder keeps of the last query, then searches it.
void GlobalSearchModel::componentComplete() {
    m_complete = true;
    start();
}

void GlobalSearchModel::start() {
    // m_started is set only once a holder exists, so a call made too early leaves the start open
    // for the next one.
    if (!m_ui || m_started) return;
    m_started = true;
    // The stored query may carry operators inline; parsing splits them into the filter fields and
    // leaves the plain words for the text field.
    const sw::ParsedInlineQuery parsed = sw::parseInline(m_ui->globalQuery());
    m_text = parsed.text;
    m_hasAttachment = parsed.hasAttachment;
    m_author = parsed.fromUsername;
    Q_EMIT queryChanged();
    Q_EMIT fieldTextReplaced(m_text);
    rebuildRecents();
    applyQuery();
}

GlobalSearchScope GlobalSearchModel::currentScope() const { return m_ui ? m_ui->globalScope() : GlobalSearchScope::messages; }

// The search holder's own conversation wins over the one selected in the lists, and an empty id
// counts as none. With "" in the holder and "c7" selected the result is "c7"; with both empty it
// is nullopt, which keeps the current-chat scope from scheduling a search.
std::optional<QString> GlobalSearchModel::knownConversationId() const {
    if (m_ui && m_ui->conversationId() && !m_ui->conversationId()->isEmpty()) return m_ui->conversationId();
    if (m_conversations && !m_conversations->selectedConversationId().isEmpty()) return m_conversations->selectedConversationId();
    return std::nullopt;
}

// Both list getters return empty lists when no conversations holder is bound, so callers need no
// null check of their own.
QList<Conversation> GlobalSearchModel::spaceConversations() const { return m_conversations ? m_conversations->conversations() : QList<Conversation>(); }
QList<DirectChat> GlobalSearchModel::spaceDirectChats() const { return m_conversations ? m_conversations->directChats() : QList<DirectChat>(); }

// Reads the scope at the moment of the call, so a scope change has to reach the holder before this
// is used for a search.
QString GlobalSearchModel::effective() const { return sw::effectiveQuery(currentScope(), m_text, m_hasAttachment, m_author); }

QString GlobalSearchModel::authorChipText() const { return m_author ? QStringLiteral("От:@") + *m_author : QStringLiteral("От: пользователь"); }

QString GlobalSearchModel::scopeLabel() const {
    const std::optional<QString> chat = sw::currentChatName(knownConversationId().value_or(QString()), spaceConversations(), spaceDirectChats());
    return sw::scopeButtonLabel(currentScope(), chat);
}

QVariantList GlobalSearchModel::scopeMenu() const {
    QVariantList menu{QVariantMap{{"label", QStringLiteral("Сообщения")}, {"scope", static_cast<int>(GlobalSearchScope::messages)}},
                      QVariantMap{{"label", QStringLiteral("Беседы")}, {"scope", static_cast<int>(GlobalSearchScope::conversations)}}};
    // A known conversation id is not enough: the third entry appears only when currentChatName
    // returns a name for it. The numbers in the entries are the ones chooseScope accepts.
    if (const auto chat = sw::currentChatName(knownConversationId().value_or(QString()), spaceConversations(), spaceDirectChats()))
        menu.append(QVariantMap{{"label", QStringLiteral("В: ") + *chat}, {"scope", static_cast<int>(GlobalSearchScope::currentChat)}});
    return menu;
}

bool GlobalSearchModel::isLoading() const { return m_search && m_search->isLoading(); }
bool GlobalSearchModel::isLoadingMore() const { return m_search && m_search->isLoadingMore(); }
// The conversations scope reports no further pages even if the last message search still has some,
// which keeps the paging row out of that list.
bool GlobalSearchModel::hasMore() const { return m_search && currentScope() != GlobalSearchScope::conversations && m_search->hasMore(); }
QString GlobalSearchModel::cooldownText() const { return m_search ? m_search->cooldownText() : QString(); }
bool GlobalSearchModel::isLoadingRecents() const { return m_ui && m_ui->isLoadingRecents(); }

// The order of checks matters. Idle and visible suggestions suppress the empty state in every
// scope, conversation rows are judged without looking at the message search, and hits count as
// missing only when nothing is loading.
QString GlobalSearchModel::emptyTitle() const {
    if (showIdle() || m_suggestions.count() > 0) return {};
    if (currentScope() == GlobalSearchScope::conversations) return m_conversationRows.count() == 0 ? QStringLiteral("Беседы не найдены") : QString();
    if (isLoading() || m_hits.count() > 0) return {};
    return QStringLiteral("Ничего не найдено");
}

// Follows emptyTitle, so hints cannot appear without a title.
QStringList GlobalSearchModel::emptyHints() const {
    if (emptyTitle().isEmpty()) return {};
    if (currentScope() == GlobalSearchScope::conversations)
        return {QStringLiteral("Проверьте орфографию"), QStringLiteral("Попробуйте часть названия"),
                QStringLiteral("Переключите scope на \"Сообщения\"")};
    return {QStringLiteral("Проверьте орфографию"), QStringLiteral("Попробуйте уменьшить количество фильтров"),
            QStringLiteral("Переключите scope на \"Беседы\"")};
}

// Paging is part of the keyboard's way through the hits: with Tab taken by the scopes, a button no
// arrow reaches could only be clicked.
int GlobalSearchModel::rowCount() const {
    // The idle window lists the history under the hint "↑↓ — выбрать, Enter — открыть".
    if (showIdle()) return m_recents.count();
    if (currentScope() == GlobalSearchScope::conversations) return m_conversationRows.count();
    if (!m_search) return 0;
    // The paging row takes the index right after the last hit: 20 hits with more to come give 21
    // rows, and index 20 is the paging row.
    return m_search->resultCount() + (hasMore() ? 1 : 0);
}

bool GlobalSearchModel::loadMoreSelected() const {
    // hasMore comes first because it also proves m_search is not null before resultCount is read.
    return hasMore() && !isLoading() && m_selectedIndex == m_search->resultCount();
}

// Does not check the range; callers pass an index within rowCount. The index is stored before the
// rebuilds because each row carries its own "selected" value, computed from it.
void GlobalSearchModel::setSelectedIndex(int index) {
    if (index == m_selectedIndex) return;
    m_selectedIndex = index;
    rebuildHits();
    rebuildConversationRows();
    rebuildRecents();
    Q_EMIT selectionChanged();
}

// Pulls the mark back when the list shrinks: index 7 with 5 rows left becomes 4. An empty list
// leaves the index alone. setSelectedIndex rebuilds rows and so comes back here, but the index is
// then in range and the recursion ends.
void GlobalSearchModel::clampSelection() {
    const int count = rowCount();
    if (count > 0 && m_selectedIndex >= count) setSelectedIndex(count - 1);
}

// --- applying ---------------------------------------------------------------------------------------

void GlobalSearchModel::setQueryText(const QString &text) {
    // Besides saving a repeated search, this stops an echo: applyRawQuery and start store the text
    // before emitting fieldTextReplaced, so a field reporting the same text back ends here.
    if (text == m_text) return;
    m_text = text;
    Q_EMIT queryChanged();
    applyQuery();
}

// The common path for a change of text, filter or scope. Callers update the fields and the
// holder's scope first, because everything below reads them.
void GlobalSearchModel::applyQuery() {
    if (!m_ui) return;
    const QString spaceId = m_ui->spaceId();
    m_ui->setGlobalQuery(m_text);
    m_ui->scheduleSuggestions(spaceConversations(), spaceDirectChats(), m_text, spaceId);
    // Reset before the rows are rebuilt, so that they mark row 0. The signal goes out even if the
    // index was 0 already, since loadMoreSelected uses it too and can change with the scope.
    m_selectedIndex = 0;
    Q_EMIT selectionChanged();
    rebuildConversationRows();
    rebuildRecents();
    const QString trimmed = m_text.trimmed();
    if (trimmed.isEmpty()) {
        // Filters alone never start a search.
        if (m_search) m_search->clearResults();
        // syncSidebar returns early for empty text, so the empty lists and words have to be passed
        // on directly here.
        m_ui->updateSidebarMatches({}, {}, QString());
        Q_EMIT resultsStateChanged();
        return;
    }
    if (m_search) {
        // The conversations scope schedules nothing, as its rows are matched locally in
        // rebuildConversationRows. The current-chat scope schedules only when a conversation is
        // known.
        switch (currentScope()) {
        case GlobalSearchScope::messages: m_search->scheduleSearch(effective(), MessageSearchScope::space, spaceId); break;
        case GlobalSearchScope::currentChat:
            if (const auto conversation = knownConversationId())
                m_search->scheduleSearch(effective(), MessageSearchScope::conversation, spaceId, conversation);
            break;
        case GlobalSearchScope::conversations: break;
        }
    }
    // Forces a ranking for the new query. The signature leaves out the filters, so a toggled
    // attachment filter alone would otherwise look like no change.
    m_sidebarSignature.clear();
    syncSidebar();
    Q_EMIT resultsStateChanged();
}

// Keeps the conversation list's ranking in step with hits that arrive after the wait. A closed window
// ranks nothing: closing empties the hits after the window, and that change must not rank the list
// again by the words the window still holds.
void GlobalSearchModel::syncSidebar() {
    if (!m_ui || !m_search || !m_ui->isGlobalSearchOpen()) return;
    const bool messageScope = currentScope() != GlobalSearchScope::conversations;
    const QList<SearchMessageResult> hits = messageScope ? m_search->results() : QList<SearchMessageResult>();
    // Joins the words, the hit count, the first hit's id and the scope number, as in "cat|20|m1|"
    // followed by that number. A change signal that leaves all four alike does not rank the list
    // again, while a page that raises 20 hits to 40 does.
    const QString signature = QStringList{m_text.trimmed(), QString::number(hits.size()), hits.isEmpty() ? QString() : hits.first().messageId,
                                          QString::number(static_cast<int>(currentScope()))}
                                  .join(QLatin1Char('|'));
    if (signature == m_sidebarSignature) return;
    m_sidebarSignature = signature;
    if (m_text.trimmed().isEmpty()) return;
    m_ui->updateSidebarMatches(spaceConversations(), spaceDirectChats(), m_text, hits);
}

// Replaces both filters with what the query itself carries, so filters set before do not mix into
// a recalled query. The fields are complete before either signal is emitted.
void GlobalSearchModel::applyRawQuery(const QString &query) {
    const sw::ParsedInlineQuery parsed = sw::parseInline(query);
    m_hasAttachment = parsed.hasAttachment;
    m_author = parsed.fromUsername;
    m_text = parsed.text;
    Q_EMIT queryChanged();
    Q_EMIT fieldTextReplaced(m_text);
    applyQuery();
}

bool GlobalSearchModel::handleKey(int key, int modifiers, bool autoRepeat) {
    // The keypad flag is passed separately because Qt reports it as a modifier and not as part of
    // the key code.
    const sw::KeyAction action = sw::keyAction(key, autoRepeat, (modifiers & Qt::KeypadModifier) != 0);
    const int count = rowCount();
    switch (action) {
    case sw::KeyAction::passOn: return false;
    case sw::KeyAction::close: close(); break;
    case sw::KeyAction::nextScope:
        // The second argument tells nextScope whether a current chat exists. The scope must be set
        // before applyQuery, which schedules by it.
        if (m_ui) m_ui->setGlobalScope(sw::nextScope(currentScope(), knownConversationId().has_value()));
        applyQuery();
        break;
    case sw::KeyAction::down:
        if (count > 0) setSelectedIndex(sw::steppedIndex(m_selectedIndex, 1, count));
        break;
    case sw::KeyAction::up:
        if (count > 0) setSelectedIndex(sw::steppedIndex(m_selectedIndex, -1, count));
        break;
    // The branches follow the same order as rowCount, so the index is read against the list it was
    // counted for. While a search is loading, loadMoreSelected is false, and the paging row falls
    // through to openHit, whose range check makes it do nothing.
    case sw::KeyAction::open:
        if (count > 0) {
            if (showIdle()) applyRecent(m_selectedIndex);
            else if (currentScope() == GlobalSearchScope::conversations) openConversationRow(m_selectedIndex);
            else if (loadMoreSelected()) loadMore();
            else openHit(m_selectedIndex);
        }
        break;
    }
    // A handled key counts as used even when the list is empty and nothing moved.
    return true;
}

void GlobalSearchModel::chooseScope(int scope) {
    // The limit relies on currentChat being the last scope: a value added after it would be
    // refused here until the check is moved.
    if (!m_ui || scope < 0 || scope > static_cast<int>(GlobalSearchScope::currentChat)) return;
    m_ui->setGlobalScope(static_cast<GlobalSearchScope>(scope));
    applyQuery();
}

// Starts the search again even when the value is unchanged; with blank text applyQuery clears the
// results instead.
void GlobalSearchModel::setAttachmentFilter(bool on) {
    m_hasAttachment = on;
    Q_EMIT queryChanged();
    applyQuery();
}

void GlobalSearchModel::setAuthorFromPicker(const QString &value) {
    // Removes each "@", not just a leading one: "@anna" becomes "anna", and a lone "@" becomes
    // empty and clears the filter.
    const QString name = QString(value.trimmed()).remove(QLatin1Char('@'));
    if (name.isEmpty()) m_author.reset();
    else m_author = name;
    Q_EMIT queryChanged();
    applyQuery();
}

void GlobalSearchModel::applySuggestion(int row) {
    if (row < 0 || row >= m_shownSuggestions.size()) return;
    // A copy, because applying it can lead to rebuildSuggestions, which clears m_shownSuggestions
    // and would leave a reference dangling.
    const SearchSuggestionItem item = m_shownSuggestions.at(row);
    // Only the conversations scope opens the conversation directly; in the others the suggestion
    // falls through and its insertText is applied as a query.
    if (item.type == SearchSuggestionType::conversation && item.conversationId && currentScope() == GlobalSearchScope::conversations) {
        spawn(openConversation(*item.conversationId, item.label), "GlobalSearchModel.openConversation");
        return;
    }
    // Operator hints act on the filters and leave the typed words alone. "from:@" has no name yet,
    // so it asks for the picker; a hint with another prefix does nothing.
    if (item.type == SearchSuggestionType::operatorHint) {
        const QString lower = item.insertText.toLower();
        if (lower.startsWith(QLatin1StringView("has:attachment"))) {
            setAttachmentFilter(true);
        } else if (lower.startsWith(QLatin1StringView("from:@"))) {
            Q_EMIT authorPickerRequested();
        }
        return;
    }
    if (item.type == SearchSuggestionType::user) {
        // Static, so the pattern is compiled once. "from:@anna_1" yields "anna_1"; "from:@anna.k"
        // does not match because of the dot, and a label "@anna.k" then supplies "anna.k".
        static const QRegularExpression fromName(QStringLiteral("^from:@([a-zA-Z0-9_]+)$"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = fromName.match(item.insertText);
        QString name;
        if (m.hasMatch()) {
            name = m.captured(1);
        } else {
            // A name the operator cannot carry (a dot in it): the label without its first "@".
            QString label = item.label;
            if (const qsizetype at = label.indexOf(QLatin1Char('@')); at >= 0) label.remove(at, 1);
            name = label.trimmed();
        }
        // An empty name leaves the present author filter as it was.
        if (name.isEmpty()) return;
        m_author = name;
        Q_EMIT queryChanged();
        applyQuery();
        return;
    }
    applyRawQuery(item.insertText);
}

void GlobalSearchModel::applyRecent(int row) {
    // Row numbers match the holder's list because rebuildRecents shows it from the start without
    // skipping entries.
    if (!m_ui || row < 0 || row >= m_ui->recents().size()) return;
    // Copied because applyRawQuery calls into the holder, which may change its history while the
    // entry is still in use.
    const SearchRecentEntry entry = m_ui->recents().at(row);
    if (entry.type == SearchRecentEntryType::conversationResult && entry.conversationId) {
        spawn(openConversation(*entry.conversationId, entry.label), "GlobalSearchModel.openConversation");
        return;
    }
    // Entries other than a conversation result with an id repeat the query they were saved with.
    applyRawQuery(entry.query);
}

void GlobalSearchModel::openHit(int hitIndex) { spawn(openHitAt(hitIndex), "GlobalSearchModel.openHit"); }

QCoro::Task<> GlobalSearchModel::openHitAt(int hitIndex) {
    // m_opening drops a second request made while the history is still being saved. The upper
    // bound also turns away the paging row's index, which equals resultCount.
    if (!m_ui || !m_search || !m_host || m_opening || hitIndex < 0 || hitIndex >= m_search->resultCount()) co_return;
    // Everything needed later is copied before the first co_await: during a suspension the results
    // can be replaced, and this object can be destroyed.
    const SearchMessageResult hit = m_search->results().at(hitIndex);
    const QString query = effective();
    const QString spaceId = m_ui->spaceId();
    const QString label = sw::conversationLabel(hit.conversationId, spaceConversations(), spaceDirectChats());
    QPointer<GlobalSearchModel> self(this);
    QPointer<SearchUiProvider> ui = m_ui;
    QPointer<MainScreenModel> host = m_host;
    m_opening = true;
    co_await ui->saveQueryRecent(query, spaceId);
    if (ui) co_await ui->saveMessageResultRecent(label, query, hit, spaceId);
    // From the first co_await on, members are reached only through the guarded pointers. The flag
    // is released before the host opens the message, so it covers just the saves, and the message
    // opens even if this model is gone by then.
    if (self) m_opening = false;
    if (host) co_await host->openMessageResult(hit);
}

void GlobalSearchModel::openConversationRow(int row) {
    // Computes the matches again from the same inputs as rebuildConversationRows, so a row number
    // means the same conversation in both. The range check covers a list that became shorter since
    // it was drawn.
    const QList<sw::ConversationRow> rows =
        sw::conversationMatches(spaceConversations(), spaceDirectChats(), m_text, knownConversationId().value_or(QString()));
    if (row < 0 || row >= rows.size()) return;
    spawn(openConversation(rows.at(row).conversationId, rows.at(row).label), "GlobalSearchModel.openConversation");
}

// Takes its strings by value so that they live in the coroutine frame; references to a caller's
// local item would dangle after the first suspension. Shares m_opening with openHitAt, so only one
// result is being saved at a time.
QCoro::Task<> GlobalSearchModel::openConversation(QString conversationId, QString label) {
    if (!m_ui || !m_host || m_opening) co_return;
    const QString query = effective();
    const QString spaceId = m_ui->spaceId();
    QPointer<GlobalSearchModel> self(this);
    QPointer<SearchUiProvider> ui = m_ui;
    QPointer<MainScreenModel> host = m_host;
    m_opening = true;
    co_await ui->saveQueryRecent(query, spaceId);
    if (ui) co_await ui->saveConversationResultRecent(conversationId, label, query, spaceId);
    if (self) m_opening = false;
    if (host) co_await host->openConversationResult(conversationId);
}

void GlobalSearchModel::loadMore() {
    if (m_search) m_search->requestMore();
}

void GlobalSearchModel::clearRecents() {
    if (!m_ui) return;
    QPointer<SearchUiProvider> ui = m_ui;
    // The lambda captures nothing and takes parameters instead: captures live in the lambda
    // object, which is destroyed when this method returns, while parameters are kept in the
    // coroutine frame.
    auto clear = [](QPointer<SearchUiProvider> holder, QString spaceId) -> QCoro::Task<> {
        if (holder) co_await holder->clearRecents(std::move(spaceId));
    };
    spawn(clear(ui, m_ui->spaceId()), "GlobalSearchModel.clearRecents");
}

void GlobalSearchModel::close() {
    if (m_host) m_host->closeSearch();
}

// --- rows ---------------------------------------------------------------------------------------------

void GlobalSearchModel::rebuildHits() {
    // Stays empty in the conversations scope or without a search holder, and setRows then empties
    // the model.
    QList<VariantRow> rows;
    if (m_search && currentScope() != GlobalSearchScope::conversations) {
        const QList<SearchMessageResult> &hits = m_search->results();
        const bool chatScope = currentScope() == GlobalSearchScope::currentChat;
        const QString current = m_conversations ? m_conversations->selectedConversationId() : QString();
        const QString term = sw::highlightTerm(m_text);
        const QList<Conversation> conversations = spaceConversations();
        const QList<DirectChat> chats = spaceDirectChats();
        auto rowOf = [&](int i, bool inThisChat) {
            const SearchMessageResult &hit = hits.at(i);
            QStringList tags;
            for (const FileAttachment &a : hit.attachments) tags.append(QStringLiteral("📎 ") + a.fileName);
            // hitIndex is the position in the search results, not on screen. If only hit 1 of
            // three belongs to the open chat, the rows appear as 1, 0, 2, and openHit still finds
            // the right message.
            return VariantRow{hit.messageId,
                              {{"hitIndex", i},
                               {"sectionTitle", QString()},
                               {"conversationLabel", sw::conversationLabel(hit.conversationId, conversations, chats)},
                               {"author", hit.authorDisplayName()},
                               {"dateText", sw::dayMonth(hit.sentAt)},
                               {"previewHtml", sw::highlightedHtml(sw::previewText(hit), term, m_matchColor)},
                               {"attachmentTags", tags},
                               {"inThisChat", inThisChat},
                               {"selected", i == m_selectedIndex}}};
        };
        QList<VariantRow> here;
        QList<VariantRow> elsewhere;
        for (int i = 0; i < hits.size(); ++i) {
            // In the current-chat scope all hits go into the first group. In the messages scope a
            // hit joins it only if a conversation is selected and the ids match.
            const bool inChat = chatScope || (!current.isEmpty() && hits.at(i).conversationId == current);
            (inChat ? here : elsewhere).append(rowOf(i, inChat));
        }
        // A section title sits on the first row of its group, so it can be set only after the
        // grouping is done. The current-chat scope has a single group and gets no title.
        if (!chatScope && !here.isEmpty()) here.first().values.insert("sectionTitle", QStringLiteral("В этом чате"));
        if (!elsewhere.isEmpty()) elsewhere.first().values.insert("sectionTitle", QStringLiteral("В пространстве"));
        rows = here + elsewhere;
    }
    m_hits.setRows(std::move(rows));
    clampSelection();
}

void GlobalSearchModel::rebuildSuggestions() {
    // Kept parallel to the rows: skipped items enter neither list, so the row number given to
    // applySuggestion indexes this list directly. If a recent result comes first, row 0 is the
    // item after it.
    m_shownSuggestions.clear();
    QList<VariantRow> rows;
    if (m_ui && !showIdle()) {
        const QString query = m_text.trimmed();
        for (const SearchSuggestionItem &item : m_ui->suggestions()) {
            if (item.type == SearchSuggestionType::recentResult) continue;
            // The type and both ids are part of the key, so two suggestions with the same text but
            // different targets stay apart.
            const QString key = QString::number(static_cast<int>(item.type)) + QLatin1Char('|') + item.insertText + QLatin1Char('|') +
                                item.conversationId.value_or(QString()) + QLatin1Char('|') + item.userId.value_or(QString());
            rows.append(VariantRow{key,
                                   {{"icon", suggestionIcon(item.type)},
                                    {"labelHtml", sw::highlightedHtml(item.label, query, m_matchColor)},
                                    {"subtitleHtml", sw::highlightedHtml(item.subtitle, query, m_matchColor)}}});
            m_shownSuggestions.append(item);
        }
    }
    m_suggestions.setRows(std::move(rows));
    // emptyTitle depends on the number of suggestions, so the empty state has to be read again
    // after each rebuild.
    Q_EMIT resultsStateChanged();
}

void GlobalSearchModel::rebuildRecents() {
    QList<VariantRow> rows;
    if (m_ui) {
        const QList<SearchRecentEntry> &entries = m_ui->recents();
        for (int i = 0; i < entries.size() && i < SearchUiProvider::kMaxHistorySuggestions; ++i) {
            const SearchRecentEntry &e = entries.at(i);
            // The index in the key keeps entries with the same label and query distinct. The mark
            // is tied to showIdle because otherwise m_selectedIndex refers to hits or conversation
            // rows.
            rows.append(VariantRow{QString::number(i) + QLatin1Char('|') + e.label + QLatin1Char('|') + e.query,
                                   {{"label", e.label},
                                    {"query", e.query},
                                    {"isResult", e.type != SearchRecentEntryType::query},
                                    {"selected", showIdle() && i == m_selectedIndex}}});
        }
    }
    m_recents.setRows(std::move(rows));
}

void GlobalSearchModel::rebuildConversationRows() {
    QList<VariantRow> rows;
    // In the other scopes the model is emptied, which spares the matching work while the list is
    // not in use.
    if (currentScope() == GlobalSearchScope::conversations) {
        const QList<sw::ConversationRow> matches =
            sw::conversationMatches(spaceConversations(), spaceDirectChats(), m_text, knownConversationId().value_or(QString()));
        for (int i = 0; i < matches.size(); ++i) {
            const sw::ConversationRow &r = matches.at(i);
            rows.append(VariantRow{r.conversationId,
                                   {{"label", r.label},
                                    {"subtitle", r.isDirect ? QStringLiteral("Direct message") : QStringLiteral("Conversation")},
                                    {"isDirect", r.isDirect},
                                    {"isCurrent", r.isCurrent},
                                    {"selected", i == m_selectedIndex}}});
        }
    }
    m_conversationRows.setRows(std::move(rows));
    // Comes after setRows because rowCount reads the new size of m_conversationRows in this scope.
    clampSelection();
}

} // namespace vintorra
