#pragma once

#include "families/search_index.h"
#include "families/space_store.h"

#include <QHash>
#include <QJsonObject>

#include <deque>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

class ConversationStore;
class MessageStore;
struct MessageRecord;

// "search.messages": the words found by the full-text index, then kept only when the asking member
// can see the conversation and it matches the filters (spaces, one conversation, an author,
// attachments); newest first, paged by an opaque cursor, at most 20 searches per member in any 10 s.
// Refusals are replies with an "error" text, as the service sends them.
class MessageSearch {
public:
    static constexpr int kMaxPage = 100;
    static constexpr int kSearchesPerWindow = 20;
    static constexpr qint64 kWindowMs = 10'000;

    // Indexes what the message store holds now and follows every later change.
    MessageSearch(ConversationStore &conversations, MessageStore &messages, Clock &clock);

    SpaceOutcome search(const QString &caller, const QJsonObject &payload);

private:
    void track(const MessageRecord &m);
    // Sliding window per member: none when allowed, else the seconds until a search is allowed again.
    std::optional<qint64> secondsUntilAllowed(const QString &userId);
    QJsonObject hitJson(const MessageRecord &m) const;

    ConversationStore &m_conversations;
    MessageStore &m_messages;
    Clock &m_clock;
    SearchIndex m_index;
    QHash<QString, std::deque<qint64>> m_recent;
};

} // namespace vintorra::devservice
