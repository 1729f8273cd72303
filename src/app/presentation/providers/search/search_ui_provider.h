#pragma once

#include "core/utils/clock.h"
#include "domain/entities/conversation.h"
#include "domain/entities/direct_chat.h"
#include "domain/entities/search_message_result.h"
#include "domain/entities/search_recent_entry.h"
#include "domain/entities/space_member.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiLogger;
class ClearSearchHistoryUseCase;
class GetSearchHistoryUseCase;
class GetSpaceMembersUseCase;
class SaveSearchHistoryItemUseCase;

// Where the global search window looks: messages of the space, conversation names, or one chat.
enum class GlobalSearchScope { messages, conversations, currentChat };

enum class SearchSuggestionType { operatorHint, user, conversation, recentQuery, recentResult };

// A row under the query field; `insertText` is what choosing it puts into the query.
struct SearchSuggestionItem {
    SearchSuggestionType type = SearchSuggestionType::operatorHint;
    QString label;
    QString insertText;
    QString subtitle;
    std::optional<QString> conversationId;
    std::optional<QString> userId;
    bool operator==(const SearchSuggestionItem &other) const = default;
};

// The state of the global search window: open or not and for which space and chat, the scope, the
// query as typed, the suggestions under it, the space's search history, and the conversations the
// query matches (by name or by message hits), which the conversation list ranks and marks.
class SearchUiProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the main screen")
    Q_PROPERTY(bool isGlobalSearchOpen READ isGlobalSearchOpen NOTIFY openChanged)
    Q_PROPERTY(bool isLoadingRecents READ isLoadingRecents NOTIFY recentsChanged)
    Q_PROPERTY(QString normalizedQuery READ normalizedQuery NOTIFY sidebarChanged)

public:
    static constexpr Millis kSuggestionDebounce{250};
    static constexpr int kMaxSuggestions = 12;
    static constexpr int kMaxHistorySuggestions = 6;
    static constexpr int kMemberSuggestions = 6;
    static constexpr int kPickerMembers = 20;
    // Ranked after every listed conversation with the same score.
    static constexpr int kUnlistedPosition = 1 << 30;

    struct Dependencies {
        GetSearchHistoryUseCase &getHistory;
        SaveSearchHistoryItemUseCase &saveHistory;
        ClearSearchHistoryUseCase &clearHistory;
        GetSpaceMembersUseCase &members;
        Clock &clock;
        const ApiLogger &logger;
    };
    explicit SearchUiProvider(Dependencies deps, QObject *parent = nullptr);
    ~SearchUiProvider() override;

    // --- opening ---------------------------------------------------------------------------------
    void openGlobalSearch(const QString &spaceId, std::optional<QString> conversationId = std::nullopt);
    void closeGlobalSearch();
    void setGlobalScope(GlobalSearchScope scope);
    void setGlobalQuery(const QString &query);

    bool isGlobalSearchOpen() const { return m_open; }
    GlobalSearchScope globalScope() const { return m_scope; }
    const QString &globalQuery() const { return m_query; }
    const QString &spaceId() const { return m_spaceId; }
    const std::optional<QString> &conversationId() const { return m_conversationId; }

    // --- history ---------------------------------------------------------------------------------
    // Throws what the storage throws (the list keeps what it had).
    QCoro::Task<> loadRecents(QString spaceId);
    // Best effort: a failure of the store is logged, never passed on, so opening a result goes on.
    QCoro::Task<> saveQueryRecent(QString query, QString spaceId);
    QCoro::Task<> saveConversationResultRecent(QString conversationId, QString label, QString query, QString spaceId);
    QCoro::Task<> saveMessageResultRecent(QString conversationLabel, QString query, SearchMessageResult hit, QString spaceId);
    QCoro::Task<> clearRecents(QString spaceId);
    bool isLoadingRecents() const { return m_loadingRecents; }
    const QList<SearchRecentEntry> &recents() const { return m_recents; }

    // --- suggestions -----------------------------------------------------------------------------
    void scheduleSuggestions(QList<Conversation> conversations, QList<DirectChat> directChats, QString query, QString spaceId);
    QCoro::Task<> loadSuggestions(QList<Conversation> conversations, QList<DirectChat> directChats, QString query, QString spaceId);
    const QList<SearchSuggestionItem> &suggestions() const { return m_suggestions; }
    // Members for the author picker; empty on failure.
    QCoro::Task<QList<SpaceMember>> searchMembers(QString query, QString spaceId);

    // --- the conversation list while a query is active ------------------------------------------
    void updateSidebarMatches(const QList<Conversation> &conversations, const QList<DirectChat> &directChats, const QString &query,
                              const QList<SearchMessageResult> &messageResults = {});
    QList<Conversation> rankConversations(QList<Conversation> list) const;
    QList<DirectChat> rankDirectChats(QList<DirectChat> list) const;
    int messageHitCountForConversation(const QString &conversationId) const { return m_hitCounts.value(conversationId); }
    const QString &normalizedQuery() const { return m_normalizedQuery; }
    const QSet<QString> &matchedConversationIds() const { return m_matched; }
    const QStringList &rankedConversationIds() const { return m_ranked; }

signals:
    void openChanged();
    void scopeChanged();
    void queryChanged();
    void recentsChanged();
    void suggestionsChanged();
    void sidebarChanged();

private:
    template <typename T>
    QList<T> ranked(QList<T> list) const;
    QList<SearchSuggestionItem> historySuggestions(const QString &filter) const;
    QCoro::Task<> saveEntry(SearchRecentEntry entry);
    void clearSidebar();

    Dependencies m_deps;
    bool m_open = false;
    GlobalSearchScope m_scope = GlobalSearchScope::messages;
    QString m_query;
    QString m_spaceId;
    std::optional<QString> m_conversationId;
    bool m_loadingRecents = false;
    QList<SearchRecentEntry> m_recents;
    QList<SearchSuggestionItem> m_suggestions;
    DeferredTimer m_suggestionTimer;
    int m_suggestionGeneration = 0;
    QString m_normalizedQuery;
    QSet<QString> m_matched;
    QHash<QString, int> m_hitCounts;
    QStringList m_ranked;
};

// What the name of a direct chat is matched by: the peer's display name and nickname.
bool directChatMatches(const DirectChat &chat, const QString &lowerQuery);

} // namespace vintorra
