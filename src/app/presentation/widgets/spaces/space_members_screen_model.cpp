/*
 * Backs the member page of one space: it asks shared holders to load data and turns their state
 * into texts and flags for the view. Each load runs through `loadMembersAndTags`, whether it comes
 * from opening the page, a search, a retry or the next page. Holder signals are folded into
 * `changed`, while presence updates and the minute timer go to `tickChanged`, so rows can refresh
 * without re-evaluating the page's other properties. The space id must be set before `start`,
 * because a load without one ends at once.
 */
#include "presentation/widgets/spaces/space_members_screen_model.h"

#include "core/di/service_locator.h"
#include "presentation/utils/registered.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/profile/open_member_profile.h"
#include "presentation/widgets/spaces/member_texts.h"

namespace vintorra {

// Declared in the header only by name, so the header does not need member_texts.h. Deriving from
// SpaceTitle lets it be passed straight to the membertexts functions.
struct SpaceMembersScreenModel::Title : membertexts::SpaceTitle {};

// The other constructor runs first and does all the wiring. Holders that are not registered arrive
// as null, so each use of a dependency checks for that.
SpaceMembersScreenModel::SpaceMembersScreenModel(QObject *parent)
    : SpaceMembersScreenModel(Dependencies{registeredOrNull<SpacesProvider>(), registeredOrNull<SpaceMembersProvider>(),
                                           registeredOrNull<SpaceTagsProvider>(), registeredOrNull<PresenceProvider>(),
                                           registeredOrNull<Clock>(), registeredOrNull<ConversationsProvider>()},
                              parent) {
    // The user is read once and not followed, so a later change has to come through
    // `setCurrentUserId`. No signal is needed here, since nothing can be connected to the object
    // yet.
    if (auto *user = registeredOrNull<CurrentUserSource>()) {
        if (const auto me = user->currentUser()) m_currentUserId = me->userId;
    }
}

// Only wires the holders and timers. Nothing is loaded until `start`, as the space id is still
// empty here.
SpaceMembersScreenModel::SpaceMembersScreenModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies) {
    if (m_deps.members) {
        // Remembered separately from m_deps because the destructor must know whether the holder
        // still exists; the raw pointer there cannot tell.
        m_heldList = m_deps.members;
        m_deps.members->holdList();
        connect(m_deps.members, &SpaceMembersProvider::listChanged, this, &SpaceMembersScreenModel::changed);
        connect(m_deps.members, &SpaceMembersProvider::statusChanged, this, &SpaceMembersScreenModel::changed);
    }
    if (m_deps.tags) {
        connect(m_deps.tags, &SpaceTagsProvider::permissionsChanged, this, &SpaceMembersScreenModel::changed);
        connect(m_deps.tags, &SpaceTagsProvider::tagsChanged, this, &SpaceMembersScreenModel::changed);
    }
    if (m_deps.spaces) connect(m_deps.spaces, &SpacesProvider::spacesChanged, this, &SpaceMembersScreenModel::changed);
    // Goes to `bump` rather than `changed`: presence affects the rows' status, not the title,
    // count or permissions.
    if (m_deps.presence) connect(m_deps.presence, &PresenceProvider::presencesChanged, this, &SpaceMembersScreenModel::bump);
    if (m_deps.clock) {
        m_debounce = m_deps.clock->singleShotTimer(kSearchDebounce);
        // The search text is not captured: the load reads m_search when the timer fires, so it
        // uses the latest text.
        connect(m_debounce.get(), &ClockTimer::timeout, this,
                [this] { spawn(loadMembersAndTags(false), "SpaceMembersScreenModel.search"); });
        // "Last seen" texts and local times grow old without any holder signalling it, so the
        // minute timer makes rows read them again.
        m_minute = m_deps.clock->startTimer(std::chrono::minutes(1), true, this, [this] { bump(); });
    }
}

// Balances the single `holdList` of the constructor; the two must stay paired.
SpaceMembersScreenModel::~SpaceMembersScreenModel() {
    // The list is the page's: leaving the page lets it go.
    if (m_heldList) m_heldList->releaseList();
}

// The value of the tick means nothing by itself. It only has to change, so that bindings which
// read it run again.
void SpaceMembersScreenModel::bump() {
    ++m_tick;
    Q_EMIT tickChanged();
}

// Does not load anything: after a change of space the caller has to call `start` for the new
// members.
void SpaceMembersScreenModel::setSpaceId(const QString &spaceId) {
    if (m_spaceId == spaceId) return;
    m_spaceId = spaceId;
    Q_EMIT changed();
}

void SpaceMembersScreenModel::setCurrentUserId(const QString &userId) {
    if (m_currentUserId == userId) return;
    m_currentUserId = userId;
    Q_EMIT changed();
}

// Asks the holder by id first, then falls back to the selected space if its id matches, which
// covers a selected space that `findSpace` does not return. Empty when neither matches, when no id
// is set or without a spaces holder.
std::optional<SpaceMembersScreenModel::Title> SpaceMembersScreenModel::resolve() const {
    if (!m_deps.spaces || m_spaceId.isEmpty()) return std::nullopt;
    std::optional<Space> space = m_deps.spaces->findSpace(m_spaceId);
    if (!space && m_deps.spaces->selectedSpace() && m_deps.spaces->selectedSpace()->spaceId == m_spaceId)
        space = m_deps.spaces->selectedSpace();
    if (!space) return std::nullopt;
    Title title;
    title.name = space->name;
    title.description = space->description;
    return title;
}

bool SpaceMembersScreenModel::spaceResolved() const { return resolve().has_value(); }

// Counts what is loaded so far, and passes on whether more pages exist. With 100 members loaded
// and another page waiting, the text is built from 100 and true.
QString SpaceMembersScreenModel::countText() const {
    return membertexts::membersCountText(m_deps.members ? m_deps.members->count() : 0, hasMore());
}

// An unresolved space still gets a title, built from an empty Title; the subtitle and tooltip are
// empty strings in that case.
QString SpaceMembersScreenModel::title() const { return membertexts::appBarTitle(resolve().value_or(Title{})); }

QString SpaceMembersScreenModel::subtitle() const {
    const auto space = resolve();
    return space ? membertexts::appBarSubtitle(*space, countText()) : QString();
}

QString SpaceMembersScreenModel::tooltip() const {
    const auto space = resolve();
    return space ? membertexts::appBarTooltip(*space, countText()) : QString();
}

QString SpaceMembersScreenModel::semanticLabel() const {
    const auto space = resolve();
    return membertexts::appBarSemanticLabel(space.value_or(Title{}), countText());
}

QString SpaceMembersScreenModel::searchHint() const { return membertexts::searchHint(m_search); }

QAbstractItemModel *SpaceMembersScreenModel::members() const { return m_deps.members ? m_deps.members->membersModel() : nullptr; }

bool SpaceMembersScreenModel::hasMembers() const { return m_deps.members && m_deps.members->count() > 0; }

bool SpaceMembersScreenModel::isLoading() const { return m_deps.members && m_deps.members->isLoading(); }

bool SpaceMembersScreenModel::hasMore() const { return m_deps.members && m_deps.members->hasMore(); }

QString SpaceMembersScreenModel::error() const { return m_deps.members ? m_deps.members->errorText() : QString(); }

bool SpaceMembersScreenModel::canManageTags() const { return m_deps.tags && m_deps.tags->canManageTags(); }

// The permissions come from the tags holder, so the answer can change once the tags have loaded;
// `permissionsChanged` then makes the view ask again.
bool SpaceMembersScreenModel::canInvite() const {
    return spaceResolved() && m_deps.tags && m_deps.tags->permissions().has(QStringLiteral("space:invite_users"));
}

void SpaceMembersScreenModel::start() { spawn(loadMembersAndTags(false), "SpaceMembersScreenModel.start"); }

// The loading check keeps repeated scroll events from asking for the same page twice. `start` has
// no such check, so a new search or a retry is not held back by a running load.
void SpaceMembersScreenModel::loadNextPage() {
    if (isLoading() || !hasMore()) return;
    spawn(loadMembersAndTags(true), "SpaceMembersScreenModel.loadNextPage");
}

// The page or the holder may be destroyed during a wait, hence the guarded pointers and the checks
// after it. The id is copied so that the tags and invites requested later belong to the space this
// load began with, even if `setSpaceId` is called meanwhile.
QCoro::Task<> SpaceMembersScreenModel::loadMembersAndTags(bool nextPage) {
    if (!m_deps.members || m_spaceId.isEmpty()) co_return;
    QPointer<SpaceMembersScreenModel> self(this);
    QPointer<SpaceMembersProvider> members(m_deps.members);
    const QString spaceId = m_spaceId;
    co_await members->loadMembers(spaceId, kPageSize, nextPage, SpaceMembersProvider::normalizeSearchQuery(m_search));
    if (!self || !members) co_return;
    // A failure ends the sequence only if there is nothing to show. If the second page fails while
    // 100 members are listed, tags and presences are still fetched for those 100.
    if (members->error() && members->members().isEmpty()) co_return;
    // Takes all members the holder lists now, not just the page that was asked for.
    QStringList ids;
    ids.reserve(members->members().size());
    for (const SpaceMember &member : members->members()) ids.append(member.userId);
    if (m_deps.tags) {
        QPointer<SpaceTagsProvider> tags(m_deps.tags);
        co_await tags->loadForMembers(spaceId, ids);
        if (!self) co_return;
    }
    // Not awaited, so slow presences do not hold back the invites. `canInvite` is asked below only
    // after the tags were awaited, since its permission comes from their holder.
    if (m_deps.presence) spawn(m_deps.presence->fetchPresences(ids), "SpaceMembersScreenModel.presences");
    // The invitation tabs read the invites holder; it is loaded once per space it serves.
    if (auto *invites = registeredOrNull<SpaceInvitesProvider>(); invites && canInvite() && invites->currentSpaceId() != spaceId)
        spawn(invites->loadForSpace(spaceId), "SpaceMembersScreenModel.invites");
}

void SpaceMembersScreenModel::setSearch(const QString &text) {
    const QString trimmed = text.trimmed();
    // Stopped before anything else, so a waiting search cannot fire after the text was cleared or
    // cut to one character.
    if (m_debounce) m_debounce->stop();
    const bool changedText = trimmed != m_search;
    m_search = trimmed;
    if (changedText) Q_EMIT changed();
    if (trimmed.isEmpty()) {
        // Typing only spaces into an empty field changes nothing after trimming and so does not
        // reload.
        if (changedText) start();
        return;
    }
    if (trimmed.size() < 2) return;
    // Restarted even when the trimmed text is the same. Going from "ann" to "ann " within the
    // delay has just stopped the wait for "ann", and without this that search would be lost.
    if (m_debounce) m_debounce->start(kSearchDebounce);
}

// The text depends on the current time, so a row has to read it again on each tick. Empty when no
// presence is known for the user.
QString SpaceMembersScreenModel::statusText(const QString &userId) const {
    if (!m_deps.presence || !m_deps.clock) return {};
    const auto presence = m_deps.presence->getPresence(userId);
    return presence ? presence->lastSeenText(m_deps.clock->now()) : QString();
}

bool SpaceMembersScreenModel::isOnline(const QString &userId) const {
    return m_deps.presence && m_deps.presence->isOnline(userId);
}

// Without a clock the system's UTC time is used, so the column works even where statuses do not.
QString SpaceMembersScreenModel::localTime(const QString &timezone) const {
    return membertexts::localTime(timezone, m_deps.clock ? m_deps.clock->now() : QDateTime::currentDateTimeUtc());
}

} // namespace vintorra

namespace vintorra {

void SpaceMembersScreenModel::openProfile(const QString &userId, const QString &username, const QString &displayName,
                                          const QString &avatarUrl, double windowWidth) {
    openMemberProfile(this, windowWidth, userId, username, displayName, avatarUrl);
}

void SpaceMembersScreenModel::writeTo(const QString &userId, const QString &displayName, const QString &avatarUrl) {
    if (!m_deps.conversations) return;
    // Everything is passed as a parameter and nothing captured: parameters are copied into the
    // coroutine, while captures would die with the temporary lambda at the end of this statement.
    spawn(
        [](QPointer<SpaceMembersScreenModel> self, QPointer<ConversationsProvider> conversations, QString userId,
           QString displayName, QString avatarUrl, QString spaceId) -> QCoro::Task<> {
            // The avatar comes first here, unlike in `writeTo`; all four arguments are strings, so
            // the compiler would not notice a swap.
            co_await conversations->openDirectChatFromMember(avatarUrl, userId, displayName, spaceId);
            // The page may have been closed while the chat was opening.
            if (self) Q_EMIT self->directChatOpened();
        }(this, m_deps.conversations, userId, displayName, avatarUrl, m_spaceId),
        "SpaceMembersScreenModel.writeTo");
}

} // namespace vintorra
