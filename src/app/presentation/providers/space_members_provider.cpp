/*
 * Keeps the member list of one space: it loads pages by cursor, fills in missing profiles and
 * sends invitations. Each change goes to three places that must agree: the ordered list, the index
 * from user id to row, and the list model shown by views. Loads are coroutines, so after each wait
 * they check that the provider still exists and that the answer still belongs to the current list.
 * `reset` raises a generation number that makes older answers void, and notifyListeners turns
 * state changes into the fewest signals.
 */
#include "presentation/providers/space_members_provider.h"

#include "domain/events/connection_events.h"
#include "core/utils/task.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/member_inviter.h"
#include "presentation/providers/space_member_list_model.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

SpaceMembersProvider::SpaceMembersProvider(EventBus &bus, GetSpaceMembersUseCase &getMembers, MemberInviter *inviter,
                                           QObject *parent)
    : QObject(parent), m_getMembers(getMembers), m_inviter(inviter), m_model(std::make_unique<SpaceMemberListModel>()) {
    m_connectedSub = bus.on<WebSocketConnectedEvent>(
        this, [this](const WebSocketConnectedEvent &event) { onConnected(event.isReconnected); });
}

// Defined here, where SpaceMemberListModel is a complete type, because the unique_ptr to it needs
// that to delete the model.
SpaceMembersProvider::~SpaceMembersProvider() = default;

// Compares the state with what was last announced and emits just the signals whose values differ,
// so callers may call it freely. The snapshot is updated before each signal, so a slot that leads
// back here doesn't announce the same change twice. A merge that alters a row but not the count
// gives no listChanged; the model reports that row itself.
void SpaceMembersProvider::notifyListeners() {
    if (m_disposed) return;
    if (count() != m_told.count || m_hasMore != m_told.hasMore || currentSpaceIdText() != m_told.spaceId) {
        m_told.count = count();
        m_told.hasMore = m_hasMore;
        m_told.spaceId = currentSpaceIdText();
        Q_EMIT listChanged();
    }
    if (m_isLoading != m_told.loading || errorText() != m_told.error) {
        m_told.loading = m_isLoading;
        m_told.error = errorText();
        Q_EMIT statusChanged();
    }
    if (m_isInviting != m_told.inviting) {
        m_told.inviting = m_isInviting;
        Q_EMIT invitingChanged();
    }
}

QAbstractItemModel *SpaceMembersProvider::membersModel() const { return m_model.get(); }

// Brings equal searches to one form, since the query is part of what identifies a list: " ann "
// becomes "ann", and blank text counts as no search.
std::optional<QString> SpaceMembersProvider::normalizeSearchQuery(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

void SpaceMembersProvider::load(const QString &spaceId, const QString &searchQuery) {
    spawn(loadMembers(spaceId, kDefaultPageSize, false, searchQuery), "SpaceMembersProvider.load");
}

void SpaceMembersProvider::loadMore() {
    if (!m_currentSpaceId || !m_hasMore) return;
    // Passes the current space, page size and query back in, so loadMembers recognises the same
    // list and continues from its cursor.
    spawn(loadMembers(*m_currentSpaceId, m_pageSize, true, m_searchQuery), "SpaceMembersProvider.loadMore");
}

void SpaceMembersProvider::replaceMembers(QList<SpaceMember> members) {
    // A page may repeat a member; the list keeps the first of each.
    QList<SpaceMember> unique;
    QHash<QString, int> rows;
    unique.reserve(members.size());
    for (SpaceMember &member : members) {
        if (rows.contains(member.userId)) continue;
        rows.insert(member.userId, static_cast<int>(unique.size()));
        unique.append(std::move(member));
    }
    // List and index are in place before the model is told, so a slot reacting to the row changes
    // can already look members up. For ids a, b, a the result is a in row 0 and b in row 1.
    m_members = std::move(unique);
    m_rowById = std::move(rows);
    m_model->replaceAll(m_members);
}

void SpaceMembersProvider::appendNewMembers(const QList<SpaceMember> &page) {
    QList<SpaceMember> fresh;
    QSet<QString> seen;
    for (const SpaceMember &member : page) {
        // The index isn't extended until the second loop, so `seen` is what catches a member
        // repeated within the page itself.
        if (m_rowById.contains(member.userId) || seen.contains(member.userId)) continue;
        seen.insert(member.userId);
        fresh.append(member);
    }
    if (fresh.isEmpty()) return;
    for (const SpaceMember &member : fresh) {
        // The size before appending is the row the member is about to get, so these two lines
        // can't be swapped.
        m_rowById.insert(member.userId, static_cast<int>(m_members.size()));
        m_members.append(member);
    }
    m_model->append(fresh);
}

// Updates members already listed and appends the others as one block. Index and list don't grow
// during the first loop, so the rows found there stay right.
void SpaceMembersProvider::mergeFetchedMembers(const QList<SpaceMember> &fetched) {
    QList<SpaceMember> added;
    QSet<QString> addedIds;
    for (const SpaceMember &record : fetched) {
        const auto row = m_rowById.constFind(record.userId);
        if (row == m_rowById.cend()) {
            if (addedIds.contains(record.userId)) continue;
            addedIds.insert(record.userId);
            added.append(record);
            continue;
        }
        SpaceMember merged = m_members.at(*row);
        // An empty text in a fetched record counts as unknown and leaves the held value alone, so
        // a sparse answer can't wipe a name or avatar. Role and member type aren't merged at all.
        auto take = [](QString &held, const QString &fresh) {
            if (!fresh.isEmpty()) held = fresh;
        };
        // "Unknown" is treated as a placeholder and doesn't replace a real username.
        if (!record.username.isEmpty() && record.username != QLatin1StringView("Unknown")) merged.username = record.username;
        take(merged.firstName, record.firstName);
        take(merged.lastName, record.lastName);
        take(merged.rawDisplayName, record.rawDisplayName);
        take(merged.timezone, record.timezone);
        take(merged.avatarUrl, record.avatarUrl);
        m_members[*row] = merged;
        m_model->replaceAt(*row, merged);
    }
    if (added.isEmpty()) return;
    for (const SpaceMember &member : added) {
        m_rowById.insert(member.userId, static_cast<int>(m_members.size()));
        m_members.append(member);
    }
    m_model->append(added);
}

void SpaceMembersProvider::forgetProfileAttempts(const std::optional<QString> &spaceId) {
    if (!spaceId) {
        m_profileFetchAttempts.clear();
        return;
    }
    // The separator belongs to the prefix: without it, forgetting space "s1" would also drop keys
    // of a space "s10".
    const QString prefix = *spaceId + QStringLiteral("::");
    m_profileFetchAttempts.removeIf([&prefix](const QString &key) { return key.startsWith(prefix); });
}

QCoro::Task<> SpaceMembersProvider::loadMembers(QString spaceId, qint64 limit, bool loadMore,
                                                std::optional<QString> searchQuery) {
    if (m_disposed) co_return;
    // The provider may be destroyed while the coroutine waits. `self` turns null then and must be
    // checked before touching members after each co_await.
    QPointer<SpaceMembersProvider> self(this);
    const std::optional<QString> query = normalizeSearchQuery(searchQuery);
    const bool sameKey = m_currentSpaceId == spaceId && m_searchQuery == query && limit == m_pageSize;
    // A request for more that doesn't match the current space, query and page size can't continue
    // its cursor, so it starts from the first page as well.
    const bool freshList = !loadMore || !sameKey;
    if (freshList) {
        const bool spaceChanged = m_currentSpaceId != spaceId;
        // A first page of the same list (a reconnection, an instant join, the page opened again)
        // replaces the rows when it arrives, changing only those that differ, so a view showing
        // the list keeps its place; another list starts empty.
        if (!sameKey) replaceMembers({});
        m_cursor.reset();
        m_currentSpaceId = spaceId;
        m_searchQuery = query;
        m_pageSize = limit;
        m_hasMore = false;
        // For the same space just its own attempts are forgotten, for another space the whole set,
        // so profiles can be asked for again with the fresh list.
        forgetProfileAttempts(spaceChanged ? std::nullopt : std::optional<QString>(spaceId));
    } else if (m_isLoading) {
        co_return;
    }
    m_isLoading = true;
    m_error.reset();
    notifyListeners();

    const quint64 generation = m_generation;
    GetSpaceMembersUseCase::Options options;
    options.afterUserId = m_cursor;
    options.limit = limit;
    options.searchQuery = query;
    const auto result = co_await m_getMembers.execute(spaceId, options);
    if (!self) co_return;
    // The key alone isn't enough: after a reset the same space may be loaded again with the same
    // query and page size, and just the generation tells the old answer from the new one.
    const bool applies = generation == m_generation && m_currentSpaceId == spaceId && m_searchQuery == query &&
                         m_pageSize == limit;
    // Leaves m_isLoading alone, because by now it belongs to the newer load or was cleared by
    // `reset`.
    if (!applies) co_return;

    if (result.isFailure()) {
        // Rows and cursor stay as they are, so after a failed continuation loadMore can try the
        // same page again.
        m_error = result.errorMessage();
    } else {
        const QList<SpaceMember> &page = result.value();
        if (loadMore)
            appendNewMembers(page);
        else
            replaceMembers(page);
        // Taken from the raw page, even if its last member was a duplicate, so the next request
        // moves past what was received. An empty page keeps the old cursor.
        if (!page.isEmpty()) m_cursor = page.last().userId;
        // A full page suggests there is more. With a limit of 50 and exactly 100 members, the
        // second page still sets this to true, and an empty third page clears it.
        m_hasMore = page.size() >= limit;
    }
    m_isLoading = false;
    notifyListeners();

    if (m_pendingReconnectRefresh) {
        // Cleared before the refresh starts, so several reconnections during one load lead to a
        // single refresh.
        m_pendingReconnectRefresh = false;
        if (m_currentSpaceId) {
            qDebug().noquote() << "SpaceMembersProvider: In-flight load complete, running pending reconnect refresh for " +
                                      *m_currentSpaceId;
            spawn(loadMembers(*m_currentSpaceId), "SpaceMembersProvider.reconnectRefresh");
        }
    }
}

// Fetches profiles for members who are not listed or have no avatar yet, in batches. An id is left
// out when it is already being fetched or was answered before.
QCoro::Task<> SpaceMembersProvider::ensureProfilesLoaded(QStringList userIds, QString spaceId) {
    if (m_disposed || spaceId.isEmpty()) co_return;
    // Members of one space never enter another space's list.
    if (m_currentSpaceId && *m_currentSpaceId != spaceId) co_return;
    QPointer<SpaceMembersProvider> self(this);
    const quint64 generation = m_generation;

    QStringList ids;
    QSet<QString> seen;
    for (const QString &id : userIds) {
        if (id.isEmpty() || id.startsWith(QLatin1StringView("g_")) || seen.contains(id)) continue;
        const auto row = m_rowById.constFind(id);
        if (row != m_rowById.cend() && !m_members.at(*row).avatarUrl.isEmpty()) continue;
        const QString key = profileFetchKey(spaceId, id);
        if (m_profileFetchAttempts.contains(key) || m_profileFetchesInFlight.contains(key)) continue;
        seen.insert(id);
        ids.append(id);
    }
    if (ids.isEmpty()) co_return;
    // Marked before the first wait, so an overlapping call for the same ids skips them instead of
    // fetching twice.
    for (const QString &id : ids) m_profileFetchesInFlight.insert(profileFetchKey(spaceId, id));

    bool stopped = false;
    try {
        // The last batch may be shorter: with a batch size of 50, 120 ids would go out as 50, 50
        // and 20.
        for (qsizetype start = 0; start < ids.size(); start += kProfileBatchSize) {
            const QStringList batch = ids.mid(start, kProfileBatchSize);
            GetSpaceMembersUseCase::Options options;
            options.filterUserIds = batch;
            options.limit = kProfileBatchSize;
            const auto result = co_await m_getMembers.execute(spaceId, options);
            if (!self) co_return;
            if (m_disposed || generation != m_generation || (m_currentSpaceId && *m_currentSpaceId != spaceId)) {
                stopped = true;
                break;
            }
            if (result.isFailure()) {
                qDebug().noquote() << QStringLiteral("SpaceMembersProvider.ensureProfilesLoaded: use-case failure for chunk "
                                                     "of %1 ids: %2")
                                          .arg(batch.size())
                                          .arg(result.errorMessage());
                // The ids of a failed batch aren't recorded as attempted, so a later call may ask
                // again; the remaining batches still run.
                continue;
            }
            // With no list open, the provider adopts this space, so the merged members belong to a
            // known one.
            if (!m_currentSpaceId) m_currentSpaceId = spaceId;
            mergeFetchedMembers(result.value());
            // Records each id that was asked for, including those the answer left out, so a member
            // without an avatar isn't fetched over and over.
            for (const QString &id : batch) m_profileFetchAttempts.insert(profileFetchKey(spaceId, id));
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("SpaceMembersProvider.ensureProfilesLoaded: ") + QString::fromUtf8(e.what());
        stopped = true;
    }
    if (!self) co_return;
    if (!stopped) notifyListeners();
    // Also reached after a break or an exception; a marker left behind would keep its id from
    // being fetched again.
    for (const QString &id : ids) m_profileFetchesInFlight.remove(profileFetchKey(spaceId, id));
}

// Gives nullopt both for a member who isn't listed and for one without an avatar; memberById tells
// the two apart.
std::optional<QString> SpaceMembersProvider::getAvatarUrlFor(const QString &userId) const {
    const auto row = m_rowById.constFind(userId);
    if (row == m_rowById.cend()) return std::nullopt;
    const QString &url = m_members.at(*row).avatarUrl;
    if (url.isEmpty()) return std::nullopt;
    return url;
}

std::optional<SpaceMember> SpaceMembersProvider::memberById(const QString &userId) const {
    const auto row = m_rowById.constFind(userId);
    if (row == m_rowById.cend()) return std::nullopt;
    return m_members.at(*row);
}

QCoro::Task<std::optional<QString>> SpaceMembersProvider::inviteMember(QString spaceId, QString email) {
    // One invitation at a time: a second call returns nullopt at once and leaves m_error as it
    // was.
    if (m_isInviting || m_disposed) co_return std::nullopt;
    QPointer<SpaceMembersProvider> self(this);
    m_isInviting = true;
    m_error.reset();
    notifyListeners();

    if (!m_inviter) {
        m_error = QStringLiteral("Invitations are not available");
        m_isInviting = false;
        notifyListeners();
        co_return std::nullopt;
    }
    const auto result = co_await m_inviter->execute(spaceId, email);
    if (!self) co_return std::nullopt;
    if (result.isFailure()) {
        m_error = result.errorMessage();
        m_isInviting = false;
        notifyListeners();
        co_return std::nullopt;
    }
    const QString status = result.value();
    if (status == QLatin1StringView("instant_join")) {
        // The reload is awaited while m_isInviting is still true, so the interface shows the
        // invitation as finished only after the attempt to fetch the joined member.
        co_await loadMembers(spaceId);
        if (!self) co_return status;
    }
    m_isInviting = false;
    notifyListeners();
    co_return status;
}

void SpaceMembersProvider::reset() {
    // Raised first, so loads and profile fetches still waiting find another generation when they
    // resume and drop their results.
    ++m_generation;
    replaceMembers({});
    // An abandoned load returns without clearing this flag, so it has to be cleared here.
    m_isLoading = false;
    m_error.reset();
    m_hasMore = false;
    m_currentSpaceId.reset();
    m_cursor.reset();
    m_searchQuery.reset();
    m_pageSize = kDefaultPageSize;
    m_isInviting = false;
    m_pendingReconnectRefresh = false;
    m_profileFetchesInFlight.clear();
    m_profileFetchAttempts.clear();
    notifyListeners();
}

void SpaceMembersProvider::releaseList() {
    // With two holders the first release just counts down to one, and the second reaches zero and
    // resets. Called at zero, it resets again without letting the count go negative.
    if (m_listHolders > 0 && --m_listHolders > 0) return;
    reset();
}

QCoro::Task<> SpaceMembersProvider::resetForSignOut() {
    reset();
    co_return;
}

// Ends the reconnect subscription and sets the flag that stops new loads, invitations and signals.
// The rows stay; `reset` is what empties them.
void SpaceMembersProvider::dispose() {
    m_disposed = true;
    m_connectedSub.cancel();
    m_profileFetchesInFlight.clear();
    m_profileFetchAttempts.clear();
}

void SpaceMembersProvider::onConnected(bool isReconnected) {
    // A first connection has nothing to refresh, and neither does a provider without a current
    // space.
    if (!isReconnected || !m_currentSpaceId || m_disposed) return;
    if (m_isLoading) {
        qDebug().noquote() << "SpaceMembersProvider: Reconnect during in-flight load, marking pending refresh for " +
                                  *m_currentSpaceId;
        // The running load may hold data from before the connection dropped, so the refresh is put
        // off until it ends and not skipped.
        m_pendingReconnectRefresh = true;
        return;
    }
    qDebug().noquote() << "SpaceMembersProvider: Reconnect detected, refreshing members for " + *m_currentSpaceId;
    spawn(loadMembers(*m_currentSpaceId), "SpaceMembersProvider.reconnectRefresh");
}

} // namespace vintorra
