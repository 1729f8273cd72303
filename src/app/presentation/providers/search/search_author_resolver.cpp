/*
 * Answers author look-ups from two levels of lists kept in order of use: spaces, and the names
 * within each. resolve looks among the held answers first, asks the member use case on a miss, and
 * gives the outcome, even a not-found, to remember. Both reach a space through spaceEntry, which
 * moves it to the back, so the front is what gets dropped.
 */
#include "presentation/providers/search/search_author_resolver.h"

#include "core/utils/clock.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"

#include <QPointer>

#include <algorithm>

namespace vintorra {

SearchAuthorResolver::SpaceNames &SearchAuthorResolver::spaceEntry(const QString &spaceId) {
    auto it = std::find_if(m_spaces.begin(), m_spaces.end(), [&](const SpaceNames &s) { return s.spaceId == spaceId; });
    if (it == m_spaces.end()) {
        m_spaces.push_back(SpaceNames{spaceId, {}});
    } else {
        // Splicing relinks the node without copying its names, and references to it stay valid.
        m_spaces.splice(m_spaces.end(), m_spaces, it);
    }
    while (static_cast<int>(m_spaces.size()) > kSpaces) m_spaces.pop_front();
    return m_spaces.back();
}

void SearchAuthorResolver::remember(const QString &spaceId, Answer answer) {
    // Looked up again: the space may have been dropped meanwhile.
    SpaceNames &space = spaceEntry(spaceId);
    // Removes an older answer for the same name, such as an expired not-found, so a name is held
    // once per space.
    space.names.remove_if([&](const Answer &a) { return a.lowerName == answer.lowerName; });
    space.names.push_back(std::move(answer));
    while (static_cast<int>(space.names.size()) > kNamesPerSpace) space.names.pop_front();
}

QCoro::Task<std::optional<QString>> SearchAuthorResolver::resolve(QString spaceId, QString name) {
    const QString lower = name.toLower();
    SpaceNames &space = spaceEntry(spaceId);
    auto known = std::find_if(space.names.begin(), space.names.end(), [&](const Answer &a) { return a.lowerName == lower; });
    if (known != space.names.end()) {
        // Only a not-found goes stale, from exactly 60000 ms on; a found id is kept until it is
        // pushed out.
        const bool stale = !known->userId && known->at.msecsTo(m_clock.now()) >= kNotFoundLifetimeMs;
        if (!stale) {
            space.names.splice(space.names.end(), space.names, known);
            co_return std::optional<QString>(space.names.back().userId);
        }
    }
    GetSpaceMembersUseCase::Options options;
    options.searchQuery = name;
    options.limit = kMembersPerLookup;
    QPointer<SearchAuthorResolver> self(this);
    const Result<QList<SpaceMember>> members = co_await m_members.execute(spaceId, options);
    if (!self || members.isFailure()) co_return std::nullopt;
    std::optional<QString> found;
    for (const SpaceMember &m : members.value()) {
        // The look-up may return other members too, so only an equal name counts.
        if (m.username.toLower() == lower) {
            found = m.userId;
            break;
        }
    }
    remember(spaceId, Answer{lower, found, m_clock.now()});
    co_return found;
}

} // namespace vintorra
