/*
 * Keeps the pages in a list ordered by use, with a map from key to list node for finding them. An
 * insertion or removal has to touch both, or the map would hold an iterator to an erased node.
 */
#include "presentation/providers/search/search_page_cache.h"

#include "core/utils/clock.h"

#include <QStringList>

namespace vintorra {

QString SearchPageCache::keyOf(const KeyParts &p) {
    return QStringList{scopeValueName(p.scope), p.spaceId, p.conversationId, p.lowerText, p.authorId,
                       p.hasAttachments ? QStringLiteral("1") : QStringLiteral("0"), p.cursor}
        .join(QLatin1Char('|'));
}

void SearchPageCache::dropExpired() {
    const QDateTime now = m_clock.now();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // A page exactly 30000 ms old is still served. The list is ordered by use and not by age,
        // so the walk cannot stop early.
        if (it->storedAt.msecsTo(now) > kLifetimeMs) {
            // The map goes first, because the key is read from the entry erased next.
            m_byKey.erase(it->key);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<SearchMessagesPage> SearchPageCache::take(const QString &key) {
    dropExpired();
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end()) return std::nullopt;
    // Splicing keeps the iterator in the map valid. storedAt is left alone, so use does not
    // prolong a page's life.
    m_entries.splice(m_entries.end(), m_entries, found->second);
    return found->second->page;
}

void SearchPageCache::store(const QString &key, const SearchMessagesPage &page) {
    dropExpired();
    if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
        m_entries.erase(found->second);
        m_byKey.erase(found);
    }
    m_entries.push_back(Entry{key, page, m_clock.now()});
    m_byKey.emplace(key, std::prev(m_entries.end()));
    while (static_cast<int>(m_entries.size()) > kCapacity) {
        m_byKey.erase(m_entries.front().key);
        m_entries.pop_front();
    }
}

} // namespace vintorra
