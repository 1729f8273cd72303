#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace vintorra::devservice {

// The devservice's full-text index of message bodies: an in-memory SQLite FTS5 table, newest
// message first. It only finds candidates; who may see a hit is decided by the caller's filter.
// Changes are queued and written in one transaction before the next search, so seeding a large
// space costs one batch, not a transaction per message.
class SearchIndex {
public:
    struct Entry {
        QString messageId;
        QString conversationId;
        QString authorId;
        QString text;
        bool removed = false;  // a deleted message leaves the index
    };
    struct Query {
        QStringList words;          // every word must begin a token of the body (any case)
        QString conversationId;     // empty: any
        QString authorId;           // empty: any
        std::optional<qint64> beforePosition;  // paging: strictly older than this position
        int limit = 30;
        // Decides every candidate the index found (visibility, spaces, attachments).
        std::function<bool(const QString &messageId, const QString &conversationId)> accept;
    };
    struct Hit {
        QString messageId;
        qint64 position = 0;  // the cursor of the next page is the last hit's position
    };
    struct Page {
        QList<Hit> hits;
        bool more = false;
    };

    SearchIndex();
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    void update(Entry entry);
    // Throws std::runtime_error when the engine fails.
    Page search(const Query &query);
    qsizetype size() const { return m_positions.size(); }

private:
    void flush();
    void exec(const char *sql);
    sqlite3_stmt *prepare(const char *sql);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_delete = nullptr;
    QHash<QString, qint64> m_positions;  // message id → row
    QHash<QString, Entry> m_pending;     // the latest change of each message not yet written
    QList<QString> m_pendingOrder;
    qint64 m_nextPosition = 1;
};

} // namespace vintorra::devservice
