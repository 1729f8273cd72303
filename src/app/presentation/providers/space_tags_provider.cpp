/*
 * Keeps the tags of one shown space, who carries them, and what the current user may do there, and
 * sends tag changes to the server. Loads and permission requests first adopt their space, then
 * await the use cases; a reply is applied to the shown state only while that space is still shown.
 * Full loads are told apart by a load number, permission requests by a list of flights with a
 * back-off per space and user. Changes go through one request path and end in a reload. State is
 * written first and told afterwards by notifyListeners, which compares it with what was last told.
 */
#include "presentation/providers/space_tags_provider.h"

#include "core/utils/json_reader.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/space_tag_frame_decoder.h"
#include "domain/use_cases/spaces/get_space_permissions_catalog_use_case.h"
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"
#include "domain/use_cases/spaces/get_space_tags_use_case.h"
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"
#include "domain/use_cases/spaces/manage_space_tag_use_case.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <vector>

#include <qcoro/qcorosignal.h>

namespace vintorra {

namespace {

// Keeps the first occurrence of each id and the order of the rest: a, b, a, c gives a, b, c.
QStringList withoutRepeats(const QStringList &ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    return out;
}

} // namespace

// The use cases, the frame decoder and the clock are held or connected by reference and not owned,
// so they have to outlive this object.
SpaceTagsProvider::SpaceTagsProvider(GetSpacePermissionsCatalogUseCase &catalog, GetSpaceTagAssignmentsUseCase &assignments,
                                     GetSpaceTagsUseCase &tags, GetUserSpaceTagsUseCase &userTags,
                                     ManageSpaceTagUseCase &manage, SpaceTagFrameDecoder &frames, Clock &clock,
                                     QObject *parent)
    : QObject(parent),
      m_catalog(catalog),
      m_assignmentsUseCase(assignments),
      m_tagsUseCase(tags),
      m_userTags(userTags),
      m_manage(manage),
      m_clock(clock),
      m_retryTimer(clock.singleShotTimer(kFirstRetryDelay)) {
    // The connection handle is kept so that dispose can cut this link alone.
    m_frames = connect(&frames, &SpaceTagFrameDecoder::tagsUpdated, this, &SpaceTagsProvider::onTagsUpdated);
    // A timeout for a space that is no longer shown does nothing; its back-off entry remains and
    // is looked at when the space is requested again. The retry is not forced, so it joins a
    // request already on its way.
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, [this] {
        if (m_spaceId != m_retrySpaceId) return;
        spawn(requestPermissions(m_retrySpaceId, m_retryUserId, false), "SpaceTagsProvider.retryPermissions");
    });
}

SpaceTagsProvider::~SpaceTagsProvider() = default;

// Emits up to three signals, one per group of values. Each group is recorded as told before its
// signal goes out, so a handler that calls back into this object does not set off the same signal
// again.
void SpaceTagsProvider::notifyListeners() {
    // Tags and assignments are compared by version, not by content: a reload that brings equal
    // data still emits, and several changes before one call emit once.
    if (m_tagsVersion != m_told.tagsVersion) {
        m_told.tagsVersion = m_tagsVersion;
        Q_EMIT tagsChanged();
    }
    if (m_codes != m_told.codes || m_permissionsLoaded != m_told.permissionsLoaded ||
        m_canManageTags != m_told.canManageTags || !(m_limits == m_told.limits) || m_items != m_told.items) {
        m_told.codes = m_codes;
        m_told.permissionsLoaded = m_permissionsLoaded;
        m_told.canManageTags = m_canManageTags;
        m_told.limits = m_limits;
        m_told.items = m_items;
        Q_EMIT permissionsChanged();
    }
    if (spaceIdText() != m_told.spaceId || m_isLoading != m_told.loading || errorText() != m_told.error) {
        m_told.spaceId = spaceIdText();
        m_told.loading = m_isLoading;
        m_told.error = errorText();
        Q_EMIT statusChanged();
    }
}

// Replaces all assignments. Entries without a user are skipped; for a repeated user the last tag
// list wins while the first position stays. With u1:[a], u2:[a,b], u1:[b] the order is u1, u2, and
// the reverse index reads a:[u2], b:[u1,u2].
void SpaceTagsProvider::setAssignments(const QList<SpaceTagAssignment> &assignments) {
    m_assignments.clear();
    m_assignmentOrder.clear();
    m_usersByTag.clear();
    for (const SpaceTagAssignment &assignment : assignments) {
        if (assignment.userId.isEmpty()) continue;
        if (!m_assignments.contains(assignment.userId)) m_assignmentOrder.append(assignment.userId);
        m_assignments.insert(assignment.userId, assignment.tagIds);
    }
    // The reverse index is built in a second pass, once each user's final tag list is known;
    // filling it in the first loop would leave users under tags from a replaced entry. Repeats are
    // removed so that a user appears once per tag.
    for (const QString &userId : std::as_const(m_assignmentOrder))
        for (const QString &tagId : withoutRepeats(m_assignments.value(userId))) m_usersByTag[tagId].append(userId);
    ++m_tagsVersion;
}

// Switches the shown space and drops the rights, catalog items and limits of the former one; a
// call for the same space changes nothing. Tags and assignments are not touched here, and no
// signal is sent: both are left to the caller.
void SpaceTagsProvider::adoptSpace(const QString &spaceId) {
    if (m_spaceId == spaceId) return;
    m_spaceId = spaceId;
    // Rights of the previous space must never stay in force for this one.
    m_codes = QStringList();
    // With the flag down, ensurePermissionsLoaded asks the server again for the new space.
    m_permissionsLoaded = false;
    m_canManageTags = false;
    m_items = QList<SpacePermissionItem>();
    m_limits = SpaceTagLimits::none();
    // The retry timer serves the shown space; the back-off of the space left is kept for its return.
    m_retryTimer->stop();
}

// Both checks are needed: a newer load of the same space changes only the number, while a
// permission request can switch the space without starting a load.
bool SpaceTagsProvider::isActive(quint64 loadNumber, const QString &spaceId) const {
    return loadNumber == m_loadNumber && m_spaceId == spaceId;
}

// Replaces all tags, skipping those without an id. For a repeated id the last tag wins but keeps
// the first position, so the order list holds each id once and each of its ids is found in the
// map.
void SpaceTagsProvider::setTags(const QList<SpaceTag> &tags) {
    ++m_tagsVersion;
    m_tagOrder.clear();
    m_tagsById.clear();
    for (const SpaceTag &tag : tags) {
        if (tag.id.isEmpty()) continue;
        if (!m_tagsById.contains(tag.id)) m_tagOrder.append(tag.id);
        m_tagsById.insert(tag.id, tag);
    }
}

// Loads tags, then assignments, then the catalog if the user may manage tags; each step runs only
// if the one before succeeded. The parameters are taken by value because the coroutine goes on
// after its caller has returned, when references could dangle.
QCoro::Task<> SpaceTagsProvider::loadForMembers(QString spaceId, QStringList memberIds) {
    // This object can be destroyed during an await. The pointer then reads null, and it is checked
    // before members are touched again.
    QPointer<SpaceTagsProvider> self(this);
    // Taking a new number makes every earlier load inactive, so its late reply is dropped.
    const quint64 load = ++m_loadNumber;
    const QStringList ids = withoutRepeats(memberIds);
    adoptSpace(spaceId);
    // Remembered so that refresh can repeat the load for the same members.
    m_lastMemberIds = ids;

    const auto tags = co_await m_tagsUseCase.execute(spaceId);
    if (!self || !isActive(load, spaceId)) co_return;
    if (tags.isFailure()) {
        m_error = tags.errorMessage();
    } else {
        setTags(tags.value().tags);
        m_canManageTags = tags.value().canManageTags;

        // Named, not a conditional inside the co_await: GCC 12 destroys such a temporary twice.
        std::optional<QStringList> filter;
        // An empty member list is sent as no filter at all, not as a filter with nobody in it.
        if (!ids.isEmpty()) filter = ids;
        const auto assignments = co_await m_assignmentsUseCase.execute(spaceId, filter);
        if (!self || !isActive(load, spaceId)) co_return;
        if (assignments.isFailure()) {
            m_error = assignments.errorMessage();
        } else {
            setAssignments(assignments.value().assignments);
            // Either reply is enough to grant the right. If the catalog is then loaded, its own
            // answer replaces this value.
            m_canManageTags = tags.value().canManageTags || assignments.value().canManageTags;
            m_error.reset();
            if (m_canManageTags) {
                // The error was cleared just before, so a catalog failure recorded inside this
                // call is still there when listeners are told.
                co_await loadCatalog(load, spaceId);
                if (!self || !isActive(load, spaceId)) co_return;
            } else {
                m_items = QList<SpacePermissionItem>();
                m_limits = SpaceTagLimits::none();
            }
        }
    }
    m_isLoading = false;
    notifyListeners();
}

// Runs as the last step of loadForMembers under the same load number. It tells nobody itself; the
// caller does after checking that the load is still active. On failure only the error changes.
QCoro::Task<> SpaceTagsProvider::loadCatalog(quint64 loadNumber, QString spaceId) {
    QPointer<SpaceTagsProvider> self(this);
    const auto catalog = co_await m_catalog.execute(spaceId);
    if (!self || !isActive(loadNumber, spaceId)) co_return;
    if (catalog.isFailure()) {
        m_error = catalog.errorMessage();
        co_return;
    }
    m_codes = catalog.value().effectivePermissions;
    m_permissionsLoaded = true;
    m_canManageTags = catalog.value().canManageTags;
    m_items = catalog.value().items;
    m_limits = catalog.value().tagLimits;
}

// Loads the tags without assignments. Another space's tags and assignments are emptied first and
// listeners told, so they are not on screen during the wait; for the same space the old rows stay
// until the reply.
QCoro::Task<> SpaceTagsProvider::loadTagsOnly(QString spaceId) {
    QPointer<SpaceTagsProvider> self(this);
    const quint64 load = ++m_loadNumber;
    if (m_spaceId != spaceId) {
        adoptSpace(spaceId);
        setTags({});
        setAssignments({});
    }
    // A later refresh then passes an empty member list, which loads assignments without a filter.
    m_lastMemberIds.clear();
    m_isLoading = true;
    m_error.reset();
    notifyListeners();

    const auto tags = co_await m_tagsUseCase.execute(spaceId);
    if (!self || !isActive(load, spaceId)) co_return;
    if (tags.isFailure()) {
        m_error = tags.errorMessage();
    } else {
        setTags(tags.value().tags);
        m_canManageTags = tags.value().canManageTags;
        m_error.reset();
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<> SpaceTagsProvider::loadCurrentUserPermissions(QString spaceId, QString userId) {
    co_await requestPermissions(std::move(spaceId), std::move(userId), false);
}

void SpaceTagsProvider::requestCurrentUserPermissions(const QString &spaceId, const QString &userId) {
    spawn(loadCurrentUserPermissions(spaceId, userId), "SpaceTagsProvider.loadCurrentUserPermissions");
}

// Asks for the user's rights in a space. Unless forced, it waits for an equal request already in
// flight, or leaves the question to the retry timer while a back-off runs. A forced call skips
// both and always sends.
QCoro::Task<> SpaceTagsProvider::requestPermissions(QString spaceId, QString userId, bool force) {
    if (spaceId.isEmpty() || userId.isEmpty()) co_return;
    QPointer<SpaceTagsProvider> self(this);
    adoptSpace(spaceId);
    // Remembered even if nothing is sent below, since refresh repeats the request for this user.
    m_permissionUserId = userId;

    const auto inFlight = [this, &spaceId, &userId]() -> const PermissionFlight * {
        for (const PermissionFlight &flight : m_permissionFlights)
            if (flight.spaceId == spaceId && flight.userId == userId) return &flight;
        return nullptr;
    };
    if (!force) {
        if (const PermissionFlight *flight = inFlight()) {
            // The same request is on its way (also one sent before the user went to another space and
            // came back): wait for it instead of sending another.
            const quint64 joined = flight->sequence;
            while (self && flightIndex(joined) >= 0) co_await qCoro(this, &SpaceTagsProvider::permissionLoadSettled);
            co_return;
        }
        const auto backoff = m_permissionBackoff.constFind(permissionKey(spaceId, userId));
        const qint64 now = m_clock.monotonicMs();
        if (backoff != m_permissionBackoff.constEnd() && now < backoff->retryAtMs) {
            // Backing off after a failure, however often the space was left and shown again; the
            // scheduled retry asks again.
            armPermissionRetry(spaceId, userId, Millis(backoff->retryAtMs - now));
            co_return;
        }
    }

    m_permissionsLoaded = false;
    const quint64 sequence = ++m_permissionSequence;
    m_permissionFlights.append(PermissionFlight{spaceId, userId, sequence});
    const auto result = co_await m_userTags.execute(spaceId, userId);
    if (!self) co_return;

    // Looked up again by sequence, as other flights may have been added or removed during the
    // await. After clear the entry is gone and the reply is not applied.
    const qsizetype at = flightIndex(sequence);
    // The newest request for this space and user, not dropped by a clear meanwhile.
    bool latest = at >= 0;
    if (latest) {
        m_permissionFlights.removeAt(at);
        for (const PermissionFlight &other : std::as_const(m_permissionFlights))
            if (other.spaceId == spaceId && other.userId == userId && other.sequence > sequence) latest = false;
    }
    if (latest) {
        if (result.isSuccess()) {
            // A success ends the back-off even if another space is shown by now; the next failure
            // starts again from the first delay.
            m_permissionBackoff.remove(permissionKey(spaceId, userId));
            // The reply for a space the user has left must not overwrite the rights of the one now
            // shown.
            if (m_spaceId == spaceId) {
                m_codes = result.value().effectivePermissions;
                m_permissionsLoaded = true;
                m_canManageTags = result.value().canManageTags;
                if (m_retrySpaceId == spaceId) m_retryTimer->stop();
                notifyListeners();
            }
        } else {
            qDebug().noquote() << "SpaceTagsProvider: Failed to load current user permissions: " + result.errorMessage();
            onPermissionFailure(spaceId, userId);
        }
    }
    // Emitted for dropped replies as well: callers that joined a flight removed by clear are woken
    // only by this signal.
    Q_EMIT permissionLoadSettled();
}

qsizetype SpaceTagsProvider::flightIndex(quint64 sequence) const {
    for (qsizetype i = 0; i < m_permissionFlights.size(); ++i)
        if (m_permissionFlights.at(i).sequence == sequence) return i;
    return -1;
}

// The line break keeps pairs apart that would otherwise join to the same text, such as "ab" with
// "c" and "a" with "bc".
QString SpaceTagsProvider::permissionKey(const QString &spaceId, const QString &userId) {
    return spaceId + QLatin1Char('\n') + userId;
}

// Counts the failure and sets the time of the next attempt. The entry is created with zero
// failures on first use.
void SpaceTagsProvider::onPermissionFailure(const QString &spaceId, const QString &userId) {
    PermissionBackoff &backoff = m_permissionBackoff[permissionKey(spaceId, userId)];
    ++backoff.failures;
    // The first failure waits one first delay, the second two, the third four, up to the maximum.
    // Stopping at 10 doublings keeps the factor at 1024 or less, so the shift cannot overflow
    // however long the failures go on.
    const int doublings = std::min(backoff.failures - 1, 10);
    const Millis delay = std::min<Millis>(kFirstRetryDelay * (1 << doublings), kMaxRetryDelay);
    backoff.retryAtMs = m_clock.monotonicMs() + delay.count();
    // There is a single timer and it serves the shown space. For another space only the due time
    // is stored, and requestPermissions arms the rest on return.
    if (m_spaceId == spaceId) armPermissionRetry(spaceId, userId, delay);
}

void SpaceTagsProvider::armPermissionRetry(const QString &spaceId, const QString &userId, Millis delay) {
    // A timer already running for this space and user keeps its deadline; restarting it on each
    // call would let frequent calls push the retry away again and again.
    if (m_retryTimer->isActive() && m_retrySpaceId == spaceId && m_retryUserId == userId) return;
    m_retrySpaceId = spaceId;
    m_retryUserId = userId;
    m_retryTimer->start(delay);
}

void SpaceTagsProvider::resetPermissionRetry() {
    m_permissionBackoff.clear();
    m_retryTimer->stop();
}

// Sends nothing if the shown space already has its rights. Otherwise it follows the unforced path,
// so it can also return with the rights still not loaded, after a failure or during a back-off.
QCoro::Task<> SpaceTagsProvider::ensurePermissionsLoaded(QString spaceId, QString userId) {
    if (m_spaceId == spaceId && m_permissionsLoaded) co_return;
    co_await loadCurrentUserPermissions(std::move(spaceId), std::move(userId));
}

QCoro::Task<> SpaceTagsProvider::refresh() {
    if (!m_spaceId) co_return;
    QPointer<SpaceTagsProvider> self(this);
    // The space and user are copied before the wait, because either can change while the load
    // runs; the permissions are then asked for only if the same space is still shown.
    const QString spaceId = *m_spaceId;
    const std::optional<QString> userId = m_permissionUserId;
    co_await loadForMembers(spaceId, m_lastMemberIds);
    if (!self) co_return;
    // Forced, because a request already in flight may have been answered before the change that
    // caused this refresh.
    if (m_spaceId == spaceId && userId && !userId->isEmpty()) co_await requestPermissions(spaceId, *userId, true);
}

// Folds bursts of calls together: if three arrive while a refresh runs, they lead to one more
// refresh, not three.
void SpaceTagsProvider::requestRefresh() {
    if (m_refreshRunning) {
        m_refreshQueued = true;
        return;
    }
    spawn(runRefreshes(), "SpaceTagsProvider.refresh");
}

QCoro::Task<> SpaceTagsProvider::runRefreshes() {
    QPointer<SpaceTagsProvider> self(this);
    m_refreshRunning = true;
    do {
        // Lowered before the refresh starts, so a call arriving during it raises the flag again
        // and brings another round.
        m_refreshQueued = false;
        co_await refresh();
        if (!self) co_return;
    } while (m_refreshQueued);
    m_refreshRunning = false;
}

// Back to the state without a space. Emptying the flights makes replies still on their way count
// for nothing, and dropping the back-off lets the next request go out at once.
void SpaceTagsProvider::clear() {
    m_spaceId.reset();
    m_lastMemberIds.clear();
    setTags({});
    setAssignments({});
    m_canManageTags = false;
    m_limits = SpaceTagLimits::none();
    m_codes = QStringList();
    m_permissionsLoaded = false;
    m_permissionUserId.reset();
    m_items = QList<SpacePermissionItem>();
    m_isLoading = false;
    m_error.reset();
    m_permissionFlights.clear();
    resetPermissionRetry();
    notifyListeners();
}

// QCoro tasks start running when called, and nothing here suspends, so the state is already
// cleared when the call returns.
QCoro::Task<> SpaceTagsProvider::resetForSignOut() {
    clear();
    co_return;
}

// Ends the refreshes started by server frames and the pending retry; the loaded data stays as it
// is.
void SpaceTagsProvider::dispose() {
    disconnect(m_frames);
    resetPermissionRetry();
}

// The common path of the single tag changes. True means the server accepted the change; a failure
// of the reload that follows shows in the error, not in the result.
QCoro::Task<bool> SpaceTagsProvider::mutate(SpaceTagManageRequest request) {
    if (!m_spaceId) co_return false;
    QPointer<SpaceTagsProvider> self(this);
    m_error.reset();
    notifyListeners();
    const auto result = co_await m_manage.execute(*m_spaceId, request, m_limits);
    if (!self) co_return false;
    if (result.isFailure()) {
        m_error = result.errorMessage();
        notifyListeners();
        co_return false;
    }
    co_await refresh();
    // The change has already succeeded, so the result is true even if this object is gone.
    if (!self) co_return true;
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> SpaceTagsProvider::createTag(QString color, QString icon, bool isMentionable, QString name,
                                               QStringList permissions) {
    SpaceTagManageRequest request;
    request.action = SpaceTagAction::create;
    request.name = name;
    request.permissions = permissions;
    request.isMentionable = isMentionable;
    request.color = color;
    request.icon = icon;
    co_return co_await mutate(request);
}

QCoro::Task<bool> SpaceTagsProvider::updateTag(QString color, QString icon, bool isMentionable, QString name,
                                               QStringList permissions, QString tagId) {
    SpaceTagManageRequest request;
    request.action = SpaceTagAction::update;
    request.tagId = tagId;
    request.name = name;
    request.permissions = permissions;
    request.isMentionable = isMentionable;
    request.color = color;
    request.icon = icon;
    co_return co_await mutate(request);
}

QCoro::Task<bool> SpaceTagsProvider::deleteTag(QString tagId) {
    SpaceTagManageRequest request;
    request.action = SpaceTagAction::remove;
    request.tagId = tagId;
    co_return co_await mutate(request);
}

QCoro::Task<bool> SpaceTagsProvider::assignTagToUsers(QString tagId, QStringList userIds) {
    SpaceTagManageRequest request;
    request.action = SpaceTagAction::addMember;
    request.tagId = tagId;
    request.targetUserIds = userIds;
    co_return co_await mutate(request);
}

QCoro::Task<bool> SpaceTagsProvider::unassignTagFromUsers(QString tagId, QStringList userIds) {
    SpaceTagManageRequest request;
    request.action = SpaceTagAction::removeMember;
    request.tagId = tagId;
    request.targetUserIds = userIds;
    co_return co_await mutate(request);
}

// Sends several changes together and reloads once at the end. Without a space or without requests
// nothing is sent and the result is true.
QCoro::Task<bool> SpaceTagsProvider::batchMutate(QList<SpaceTagManageRequest> requests) {
    if (!m_spaceId || requests.isEmpty()) co_return true;
    QPointer<SpaceTagsProvider> self(this);
    const QString spaceId = *m_spaceId;
    m_error.reset();
    notifyListeners();

    // Tasks start at once, so the requests are in flight together.
    std::vector<QCoro::Task<Result<std::optional<SpaceTag>>>> running;
    running.reserve(requests.size());
    for (const SpaceTagManageRequest &request : requests) running.push_back(m_manage.execute(spaceId, request, m_limits));
    std::optional<QString> firstFailure;
    // All results are awaited, also after a failure, so the reload starts when every request has
    // settled. The failure kept is the first in request order, not the first to arrive.
    for (auto &task : running) {
        const auto result = co_await std::move(task);
        if (result.isFailure() && !firstFailure) firstFailure = result.errorMessage();
    }
    if (!self) co_return !firstFailure;
    // Reloads after a partial failure too, since the other requests may have changed tags.
    co_await refresh();
    if (!self) co_return !firstFailure;
    // The reload clears the error of a good load; the batch's failure must stay visible.
    if (firstFailure) m_error = firstFailure;
    notifyListeners();
    co_return !firstFailure;
}

QList<SpaceTag> SpaceTagsProvider::tags() const {
    QList<SpaceTag> out;
    out.reserve(m_tagOrder.size());
    for (const QString &id : m_tagOrder) out.append(m_tagsById.value(id));
    return out;
}

// Tag ids without a loaded tag are left out, as assignments can name tags the list does not hold.
// Sorting ignores case, and tags with equal names keep their order in the assignment.
QList<SpaceTag> SpaceTagsProvider::tagsForUser(const QString &userId) const {
    QList<SpaceTag> out;
    for (const QString &tagId : m_assignments.value(userId)) {
        const auto it = m_tagsById.constFind(tagId);
        if (it != m_tagsById.cend()) out.append(*it);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SpaceTag &a, const SpaceTag &b) { return a.name.toLower() < b.name.toLower(); });
    return out;
}

// Frames for other spaces are ignored; one for the shown space only triggers a reload, which folds
// together with a refresh already running.
void SpaceTagsProvider::onTagsUpdated(const QString &spaceId) {
    if (m_spaceId != spaceId) return;
    requestRefresh();
}

} // namespace vintorra
