#pragma once

#include "presentation/providers/search/search_ui_provider.h"
#include "presentation/utils/variant_rows_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class MainScreenModel;
class MessageSearchProvider;

// The global search window's rules: the query field with its two filters (files, author), the scope,
// the suggestions, the history, the hits grouped by "В этом чате" / "В пространстве", the
// conversation rows, the highlighted row and the keys. The window itself only lays these out.
class GlobalSearchModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(vintorra::MainScreenModel *host READ host WRITE setHost NOTIFY hostChanged)
    // The highlight behind the matched words (the view gives it from the theme).
    Q_PROPERTY(QColor matchColor READ matchColor WRITE setMatchColor NOTIFY hostChanged)
    Q_PROPERTY(QString queryText READ queryText NOTIFY queryChanged)
    Q_PROPERTY(bool hasAttachmentFilter READ hasAttachmentFilter NOTIFY queryChanged)
    Q_PROPERTY(QString authorChipText READ authorChipText NOTIFY queryChanged)
    Q_PROPERTY(bool hasAuthor READ hasAuthor NOTIFY queryChanged)
    Q_PROPERTY(QString authorName READ authorName NOTIFY queryChanged)
    Q_PROPERTY(bool showIdle READ showIdle NOTIFY queryChanged)
    Q_PROPERTY(int scope READ scope NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY scopeChanged)
    Q_PROPERTY(QVariantList scopeMenu READ scopeMenu NOTIFY scopeChanged)
    Q_PROPERTY(bool showFilterChips READ showFilterChips NOTIFY scopeChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    // The keyboard's mark is on "Показать ещё" (the row after the last hit).
    Q_PROPERTY(bool loadMoreSelected READ loadMoreSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY resultsStateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY resultsStateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY resultsStateChanged)
    Q_PROPERTY(QString cooldownText READ cooldownText NOTIFY resultsStateChanged)
    // "" when no empty state is shown, else its title and hints.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY resultsStateChanged)
    Q_PROPERTY(QStringList emptyHints READ emptyHints NOTIFY resultsStateChanged)
    Q_PROPERTY(bool isLoadingRecents READ isLoadingRecents NOTIFY recentsStateChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY recentsStateChanged)
    // icon, labelHtml, subtitleHtml
    Q_PROPERTY(QAbstractItemModel *suggestions READ suggestions CONSTANT)
    // hitIndex, sectionTitle, conversationLabel, author, dateText, previewHtml, attachmentTags, inThisChat, selected
    Q_PROPERTY(QAbstractItemModel *hits READ hits CONSTANT)
    // label, subtitle, isDirect, isCurrent, selected
    Q_PROPERTY(QAbstractItemModel *conversationRows READ conversationRows CONSTANT)
    // label, query, isResult, selected
    Q_PROPERTY(QAbstractItemModel *recents READ recents CONSTANT)

public:
    explicit GlobalSearchModel(QObject *parent = nullptr);
    ~GlobalSearchModel() override;
    void classBegin() override {}
    void componentComplete() override;

    MainScreenModel *host() const;
    // Takes the holders of the host's screen.
    void setHost(MainScreenModel *host);
    // The holders without a screen (benchmarks); the conversations may be none.
    void bind(SearchUiProvider *ui, MessageSearchProvider *search, ConversationsProvider *conversations);
    QColor matchColor() const { return m_matchColor; }
    void setMatchColor(const QColor &color);

    QString queryText() const { return m_text; }
    bool hasAttachmentFilter() const { return m_hasAttachment; }
    bool hasAuthor() const { return m_author.has_value(); }
    QString authorName() const { return m_author.value_or(QString()); }
    QString authorChipText() const;
    bool showIdle() const { return m_text.trimmed().isEmpty(); }
    int scope() const { return static_cast<int>(currentScope()); }
    QString scopeLabel() const;
    QVariantList scopeMenu() const;
    bool showFilterChips() const { return currentScope() != GlobalSearchScope::conversations; }
    int selectedIndex() const { return m_selectedIndex; }
    bool loadMoreSelected() const;
    bool isLoading() const;
    bool isLoadingMore() const;
    bool hasMore() const;
    QString cooldownText() const;
    QString emptyTitle() const;
    QStringList emptyHints() const;
    bool isLoadingRecents() const;
    int recentCount() const { return m_recents.count(); }
    VariantRowsModel *suggestions() { return &m_suggestions; }
    VariantRowsModel *hits() { return &m_hits; }
    VariantRowsModel *conversationRows() { return &m_conversationRows; }
    VariantRowsModel *recents() { return &m_recents; }

    // Every change of the field.
    Q_INVOKABLE void setQueryText(const QString &text);
    Q_INVOKABLE void clearQuery() { setQueryText(QString()); }
    // True when the window used the key (see searchwindow::keyAction).
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat);
    Q_INVOKABLE void chooseScope(int scope);
    Q_INVOKABLE void setAttachmentFilter(bool on);
    // The author picker closed with this value: "@" removed, empty clears the filter.
    Q_INVOKABLE void setAuthorFromPicker(const QString &value);
    Q_INVOKABLE void applySuggestion(int row);
    Q_INVOKABLE void applyRecent(int row);
    Q_INVOKABLE void openHit(int hitIndex);
    Q_INVOKABLE void openConversationRow(int row);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void clearRecents();
    Q_INVOKABLE void close();

    // The rows the keyboard moves over: conversation rows in that scope, else the hits and, while
    // there are more, "Показать ещё" after them.
    int rowCount() const;
    QCoro::Task<> openHitAt(int hitIndex);
    QCoro::Task<> openConversation(QString conversationId, QString label);

signals:
    void hostChanged();
    void queryChanged();
    void scopeChanged();
    void selectionChanged();
    void resultsStateChanged();
    void recentsStateChanged();
    // The author filter's chooser should open (with `authorName`).
    void authorPickerRequested();
    // The field's text was put there by the window (a suggestion, a recent entry).
    void fieldTextReplaced(const QString &text);

private:
    // Once there is a host and the view is complete: takes the holder's last query and searches it.
    void start();
    GlobalSearchScope currentScope() const;
    std::optional<QString> knownConversationId() const;
    QList<Conversation> spaceConversations() const;
    QList<DirectChat> spaceDirectChats() const;
    void applyQuery();
    void applyRawQuery(const QString &query);
    void setSelectedIndex(int index);
    void clampSelection();
    void syncSidebar();
    void rebuildHits();
    void rebuildSuggestions();
    void rebuildRecents();
    void rebuildConversationRows();
    QString effective() const;

    QPointer<MainScreenModel> m_host;
    QPointer<SearchUiProvider> m_ui;
    QPointer<MessageSearchProvider> m_search;
    QPointer<ConversationsProvider> m_conversations;
    QColor m_matchColor;
    QString m_text;
    bool m_hasAttachment = false;
    std::optional<QString> m_author;
    int m_selectedIndex = 0;
    QString m_sidebarSignature;
    bool m_complete = false;
    bool m_started = false;
    bool m_opening = false;
    QList<SearchSuggestionItem> m_shownSuggestions;
    VariantRowsModel m_suggestions;
    VariantRowsModel m_hits;
    VariantRowsModel m_conversationRows;
    VariantRowsModel m_recents;
};

} // namespace vintorra
