#pragma once

#include "domain/entities/parsed_search_query.h"
#include "domain/entities/search_message_result.h"

#include <QDateTime>
#include <QString>

#include <list>
#include <optional>
#include <unordered_map>

namespace vintorra {

class Clock;

// Recently fetched pages of message search, least recently used first: at most 200, each kept 30 s.
// A page taken out is a copy, so what a holder appends to its own list never changes a cached page.
class SearchPageCache {
public:
    static constexpr int kCapacity = 200;
    static constexpr qint64 kLifetimeMs = 30'000;

    struct KeyParts {
        MessageSearchScope scope = MessageSearchScope::space;
        QString spaceId;
        QString conversationId;
        QString lowerText;
        QString authorId;
        bool hasAttachments = false;
        QString cursor;
    };
    // Seven parts joined by "|"; both ids are part of the key whatever the scope.
    static QString keyOf(const KeyParts &parts);

    explicit SearchPageCache(Clock &clock) : m_clock(clock) {}

    std::optional<SearchMessagesPage> take(const QString &key);
    void store(const QString &key, const SearchMessagesPage &page);
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    void clear() {
        m_byKey.clear();
        m_entries.clear();
    }

private:
    struct Entry {
        QString key;
        SearchMessagesPage page;
        QDateTime storedAt;
    };
    void dropExpired();

    Clock &m_clock;
    std::list<Entry> m_entries;  // least recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> m_byKey;
};

} // namespace vintorra
