/*
 * Turns a search payload into an index query, then builds the reply from the hits. The constructor
 * fills the index and follows the message store through track, so it must run before the first
 * search. During a search the index is given the accept callback, which asks the conversation and
 * message stores for the present state. Access and attachments are not part of the index, so
 * changes to them need no new indexing. Per-member search times are the only other state kept
 * between calls.
 */
#include "families/message_search.h"

#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "families/conversation_store.h"
#include "families/message_store.h"
#include "wire/wire_time.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace vintorra::devservice {

namespace {
// Sent through ok like a real result, so the "error" field is what tells the two apart.
SpaceOutcome searchRefusal(const QString &error) { return SpaceOutcome::ok(QJsonObject{{"error", error}}); }
} // namespace

// The observer captures this, so the object must stay at its address for as long as the store may
// call it.
MessageSearch::MessageSearch(ConversationStore &conversations, MessageStore &messages, Clock &clock)
    : m_conversations(conversations), m_messages(messages), m_clock(clock) {
    m_messages.forEachMessage([this](const MessageRecord &m) { track(m); });
    m_messages.setChangeObserver([this](const MessageRecord &m) { track(m); });
}

// New, edited and deleted messages all pass through here. A deleted one is handed over with its
// flag, not left out, so the index learns of the deletion.
void MessageSearch::track(const MessageRecord &m) {
    m_index.update(SearchIndex::Entry{m.id, m.conversationId, m.authorId, m.text, m.deleted});
}

// An allowed call also records itself, so call it once per search. A refused one is not recorded,
// so retrying early does not lengthen the wait. The monotonic clock keeps changes of the system
// time out of the count.
std::optional<qint64> MessageSearch::secondsUntilAllowed(const QString &userId) {
    const qint64 now = m_clock.monotonicMs();
    std::deque<qint64> &times = m_recent[userId];
    while (!times.empty() && now - times.front() >= kWindowMs) times.pop_front();
    // Rounds up to whole seconds: if the oldest of 20 searches was 7,500 ms ago, (10,000 - 7,500 +
    // 999) / 1000 gives 3, and a retry after that time is not too early.
    if (static_cast<int>(times.size()) >= kSearchesPerWindow) return std::max<qint64>(1, (times.front() + kWindowMs - now + 999) / 1000);
    times.push_back(now);
    return std::nullopt;
}

SpaceOutcome MessageSearch::search(const QString &caller, const QJsonObject &payload) {
    // Comes before the payload checks, so a search refused for a bad payload still uses up one of
    // the member's places in the window.
    if (const auto wait = secondsUntilAllowed(caller)) return searchRefusal(QStringLiteral("rate limit exceeded, retry in %1s").arg(*wait));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = json::stringOr(payload, QLatin1StringView("query")).split(blanks, Qt::SkipEmptyParts);
    const QStringList spaces = json::stringList(payload, QLatin1StringView("space_ids"));
    const QString conversationId = json::stringOr(payload, QLatin1StringView("conversation_id"));
    if (words.isEmpty()) return searchRefusal(QStringLiteral("query is required"));
    if (spaces.isEmpty() && conversationId.isEmpty()) return searchRefusal(QStringLiteral("space_ids or conversation_id is required"));
    // The wording does not tell the caller that the conversation exists. If space_ids are given as
    // well, accept below also requires the conversation to be in one of them.
    if (!conversationId.isEmpty() && !m_conversations.canAccess(conversationId, caller))
        return searchRefusal(QStringLiteral("conversation not found"));

    SearchIndex::Query query;
    query.words = words;
    query.conversationId = conversationId;
    query.authorId = json::stringOr(payload, QLatin1StringView("from_user_id"));
    query.limit = static_cast<int>(std::clamp<qint64>(json::intOr(payload, QLatin1StringView("limit"), 30), 1, kMaxPage));
    // A cursor is the position of the previous page's last hit as a decimal number. Without one,
    // beforePosition keeps its default; text that is not a number is refused, not read as the
    // first page.
    if (const QString cursor = json::stringOr(payload, QLatin1StringView("cursor")).trimmed(); !cursor.isEmpty()) {
        bool ok = false;
        query.beforePosition = cursor.toLongLong(&ok);
        if (!ok) return searchRefusal(QStringLiteral("invalid cursor"));
    }
    const bool withFiles = json::boolOr(payload, QLatin1StringView("has_attachments"));
    // Who may see a conversation is asked once per conversation and search.
    QHash<QString, bool> visible;
    // Holds references to local variables, so the query must not be kept beyond this call.
    query.accept = [&](const QString &messageId, const QString &conversation) {
        auto known = visible.constFind(conversation);
        if (known == visible.cend()) {
            const ConversationRecord *record = m_conversations.find(conversation);
            // An unknown conversation counts as not visible, and an empty space list means no
            // filter by space. The record is tested first because the space check reads through
            // it.
            const bool seen = record && (spaces.isEmpty() || spaces.contains(record->spaceId)) &&
                              m_conversations.canAccess(conversation, caller);
            known = visible.insert(conversation, seen);
        }
        if (!*known) return false;
        if (!withFiles) return true;
        // Looked up in the store, since the index entry made by track carries no attachments.
        const MessageRecord *m = m_messages.message(messageId);
        return m && !m->attachments.isEmpty();
    };
    SearchIndex::Page page;
    try {
        page = m_index.search(query);
    } catch (const std::runtime_error &) {
        // Only runtime errors and types derived from them become a refusal; other exceptions go on
        // to the caller.
        return searchRefusal(QStringLiteral("search failed"));
    }
    QJsonArray results;
    for (const SearchIndex::Hit &hit : std::as_const(page.hits))
        if (const MessageRecord *m = m_messages.message(hit.messageId)) results.append(hitJson(*m));
    QJsonObject reply{{"results", results}};
    // Taken from the index's hits, not from results: a hit whose message the store no longer has
    // is skipped above, and paging still moves past it.
    if (page.more && !page.hits.isEmpty()) reply.insert("next_cursor", QString::number(page.hits.last().position));
    return SpaceOutcome::ok(reply);
}

// The author is looked up for the message's space at the time of the search, so the names are
// current and not those at sending.
QJsonObject MessageSearch::hitJson(const MessageRecord &m) const {
    const wire::MessageAuthor author = m_messages.author(m.authorId, m.spaceId);
    QJsonObject hit{{"message_id", m.id},
                    {"conversation_id", m.conversationId},
                    {"space_id", m.spaceId},
                    {"author_id", m.authorId},
                    {"author_name", author.username},
                    {"text", m.text},
                    {"msg_index", m.index},
                    {"sent_at", wire::isoTime(m.sentAt)},
                    {"attachments", m.attachments}};
    // Empty name parts and avatars are left out, so clients must treat these keys as optional.
    if (!author.firstName.isEmpty()) hit.insert("author_first_name", author.firstName);
    if (!author.lastName.isEmpty()) hit.insert("author_last_name", author.lastName);
    if (!author.avatarUrl.isEmpty()) hit.insert("author_avatar_url", author.avatarUrl);
    return hit;
}

} // namespace vintorra::devservice
