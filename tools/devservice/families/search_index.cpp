/*
 * Keeps message bodies in an in-memory FTS5 table whose rowid is the message's position, so
 * ordering and paging by rowid give newest first. Changes wait in a queue until a search writes
 * them in one transaction; the search then steps through the matches and passes each to the
 * caller's filter until the page is full. A map from message id to row lets an edit reuse its row.
 * If the database cannot be opened, searches return an empty page.
 */
#include "families/search_index.h"

#include <sqlite3.h>

#include <stdexcept>

namespace vintorra::devservice {

namespace {

// One word as an FTS5 prefix phrase: quoted (inner quotes doubled) so that nothing the user typed
// is read as query syntax.
QString prefixPhrase(const QString &word) {
    // The word ab"c becomes "ab""c"*, where the star after the closing quote asks for a prefix
    // match.
    QString quoted = word;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1String("\"*");
}

void bindIndexText(sqlite3_stmt *statement, int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // function returns.
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString indexColumnText(sqlite3_stmt *statement, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

} // namespace

SearchIndex::SearchIndex() {
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle, which has to be closed. The null m_db then
        // marks the index as closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // The UNINDEXED columns are stored for filtering and reading back, but a searched word never
    // matches an id.
    exec("CREATE VIRTUAL TABLE bodies USING fts5(body, message_id UNINDEXED, conversation_id UNINDEXED, "
         "author_id UNINDEXED, tokenize = 'unicode61 remove_diacritics 2')");
    m_insert = prepare("INSERT INTO bodies(rowid, body, message_id, conversation_id, author_id) VALUES (?1, ?2, ?3, ?4, ?5)");
    m_delete = prepare("DELETE FROM bodies WHERE rowid = ?1");
}

SearchIndex::~SearchIndex() {
    // Statements go before the connection, because sqlite3_close() refuses to close while any is
    // left. All three calls accept null.
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_delete);
    sqlite3_close(m_db);
}

void SearchIndex::exec(const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("search index: " + text);
    }
}

sqlite3_stmt *SearchIndex::prepare(const char *sql) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("search index: ") + sqlite3_errmsg(m_db));
    return statement;
}

void SearchIndex::update(Entry entry) {
    // An id is queued once, at its first change, and later changes only replace the entry. Three
    // edits before a search cost one write.
    if (!m_pending.contains(entry.messageId)) m_pendingOrder.append(entry.messageId);
    m_pending.insert(entry.messageId, std::move(entry));
}

void SearchIndex::flush() {
    if (m_pendingOrder.isEmpty() || !m_db) return;
    exec("BEGIN");
    for (const QString &id : std::as_const(m_pendingOrder)) {
        const Entry entry = m_pending.take(id);
        // An edit moves nothing: the message keeps its place among the others.
        const auto known = m_positions.constFind(id);
        if (known != m_positions.cend()) {
            sqlite3_bind_int64(m_delete, 1, *known);
            sqlite3_step(m_delete);
            sqlite3_reset(m_delete);
        }
        if (entry.removed) {
            m_positions.remove(id);
            continue;
        }
        // Messages first written as 1, 2 and 3 keep those rows: an edit of 2 is deleted and
        // inserted again at 2, so page cursors stay valid.
        const qint64 position = known != m_positions.cend() ? *known : m_nextPosition++;
        m_positions.insert(id, position);
        sqlite3_bind_int64(m_insert, 1, position);
        bindIndexText(m_insert, 2, entry.text);
        bindIndexText(m_insert, 3, entry.messageId);
        bindIndexText(m_insert, 4, entry.conversationId);
        bindIndexText(m_insert, 5, entry.authorId);
        const int rc = sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        if (rc != SQLITE_DONE) {
            exec("ROLLBACK");
            throw std::runtime_error(std::string("search index: ") + sqlite3_errmsg(m_db));
        }
    }
    m_pendingOrder.clear();
    exec("COMMIT");
}

SearchIndex::Page SearchIndex::search(const Query &query) {
    Page page;
    if (!m_db || query.words.isEmpty() || query.limit <= 0) return page;
    flush();
    QStringList phrases;
    for (const QString &word : query.words) phrases.append(prefixPhrase(word));
    // Numbered placeholders keep their meaning whichever filters are present, so the author is ?3
    // even without a conversation.
    QByteArray sql = "SELECT rowid, message_id, conversation_id FROM bodies WHERE bodies MATCH ?1";
    if (!query.conversationId.isEmpty()) sql += " AND conversation_id = ?2";
    if (!query.authorId.isEmpty()) sql += " AND author_id = ?3";
    if (query.beforePosition) sql += " AND rowid < ?4";
    sql += " ORDER BY rowid DESC";
    sqlite3_stmt *statement = prepare(sql.constData());
    bindIndexText(statement, 1, phrases.join(QLatin1String(" AND ")));
    if (!query.conversationId.isEmpty()) bindIndexText(statement, 2, query.conversationId);
    if (!query.authorId.isEmpty()) bindIndexText(statement, 3, query.authorId);
    if (query.beforePosition) sqlite3_bind_int64(statement, 4, *query.beforePosition);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const QString messageId = indexColumnText(statement, 1);
        // Rejected candidates are skipped before counting, so they neither fill the page nor set
        // "more".
        if (query.accept && !query.accept(messageId, indexColumnText(statement, 2))) continue;
        // With a limit of 30, the 31st accepted match is not added; it only proves that another
        // page exists.
        if (page.hits.size() == query.limit) {
            page.more = true;
            break;
        }
        page.hits.append(Hit{messageId, sqlite3_column_int64(statement, 0)});
    }
    // Leaving the loop by break keeps rc at SQLITE_ROW, so that counts as success like
    // SQLITE_DONE.
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    // The message is copied before finalizing, as later calls on the connection may replace it.
    const std::string error = failed ? sqlite3_errmsg(m_db) : std::string();
    sqlite3_finalize(statement);
    if (failed) throw std::runtime_error("search index: " + error);
    return page;
}

} // namespace vintorra::devservice
