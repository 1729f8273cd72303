/*
 * Keeps the invite links and join requests of the held space up to date from two sides: replies of
 * awaited use cases and events from the bus. A load notes its sequence number before it waits and
 * an action that calls a use case notes the session number; on resuming, each first tests that the
 * object still exists, then that its number still holds, and only then writes fields. Links enter
 * one at a time through upsertLink, while request edits are made on a copy of the list that then
 * replaces it. The merging helpers send no list signals, so their callers emit once the fields
 * agree.
 */
#include "presentation/providers/invites/space_invites_provider.h"

#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "domain/use_cases/invites/invite_use_cases.h"

#include <QDateTime>
#include <QPointer>

namespace vintorra {

namespace {

// Serves both links and requests, since it needs nothing of a record but an id. It gives the first
// match, or -1 when there is none, so test the result before using it as an index.
template <typename Record>
qsizetype indexOfId(const QList<Record> &list, const QString &id) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return -1;
}

} // namespace

SpaceInvitesProvider::SpaceInvitesProvider(EventBus &bus, UseCases useCases, Clock &clock, QObject *parent)
    : QObject(parent), m_bus(bus), m_useCases(useCases), m_clock(clock) {
    m_subscriptions.push_back(bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &event) {
        // Reloads only after a reconnection: events sent while the socket was down may have been
        // missed. The first connection has nothing to catch up on, and without a held space there
        // is nothing to reload. Neither reload raises a loading flag.
        if (!event.isReconnected || !m_currentSpaceId || m_currentSpaceId->isEmpty()) return;
        spawn(loadLinks(*m_currentSpaceId, false), "invite links reload after a reconnection");
        spawn(loadRequests(*m_currentSpaceId, false, false), "join requests reload after a reconnection");
    }));
    m_subscriptions.push_back(bus.on<SpaceInviteLinkCreatedEvent>(
        this, [this](const SpaceInviteLinkCreatedEvent &event) { onLinkCreatedOrUpdated(event.link); }));
    m_subscriptions.push_back(bus.on<SpaceInviteLinkUpdatedEvent>(
        this, [this](const SpaceInviteLinkUpdatedEvent &event) { onLinkCreatedOrUpdated(event.link); }));
    m_subscriptions.push_back(bus.on<SpaceInviteLinkRevokedEvent>(
        this, [this](const SpaceInviteLinkRevokedEvent &event) { onLinkRevoked(event.spaceId, event.linkId); }));
    m_subscriptions.push_back(bus.on<SpaceInviteLinkUsedEvent>(this, [this](const SpaceInviteLinkUsedEvent &event) {
        onLinkUsed(event.spaceId, event.linkId, event.requestId);
    }));
    m_subscriptions.push_back(bus.on<SpaceJoinRequestedEvent>(this, [this](const SpaceJoinRequestedEvent &event) {
        onJoinRequested(event.spaceId, event.linkId, event.requestId, event.userId, event.displayName);
    }));
    m_subscriptions.push_back(bus.on<SpaceAllowInviteLinksUpdatedEvent>(
        this, [this](const SpaceAllowInviteLinksUpdatedEvent &event) {
            // An empty optional never equals a string, so this comparison also covers the case
            // where no space is held.
            if (m_currentSpaceId == event.spaceId) reloadLinksQuietly(event.spaceId);
        }));
}

SpaceInvitesProvider::~SpaceInvitesProvider() { dispose(); }

// Raises the flag that the coroutines test when they resume, so a reply arriving after this call
// is dropped even while the object itself still exists. Calling it again does no harm, which
// matters because the destructor calls it too.
void SpaceInvitesProvider::dispose() {
    m_disposed = true;
    m_subscriptions.clear();
}

// Contains no await, so the whole reset is done in one go and no reply can land between its steps.
// The three counters are raised, not zeroed: starting again from 0 could give a new load the
// number of an old one still in flight.
QCoro::Task<> SpaceInvitesProvider::resetForSignOut() {
    ++m_sessionGeneration;
    ++m_linksLoadSeq;
    ++m_requestsLoadSeq;
    m_currentSpaceId.reset();
    m_requestsSpaceId.reset();
    m_links.clear();
    m_requests.clear();
    // The busy flags and id sets have to be cleared here, because an interrupted load or action
    // returns on its number check before it reaches its own cleanup. Without this, a flag left
    // standing would refuse that action for the next user.
    m_isLoadingLinks = m_isLoadingRequests = false;
    m_isGenerating = m_isRecreatingDefault = m_isUpdatingDefault = m_isUpdatingAllowInviteLinks = false;
    m_linksError.reset();
    m_requestsError.reset();
    m_actionError.reset();
    m_requestsCursor.clear();
    m_hasMoreRequests = false;
    m_lastGeneratedLink.reset();
    m_revokingLinkIds.clear();
    m_mutatingRequestIds.clear();
    Q_EMIT linksChanged();
    Q_EMIT requestsChanged();
    Q_EMIT busyChanged();
    co_return;
}

// Gives the first link flagged as default, whether or not it is active. The result is a copy.
std::optional<SpaceInviteLink> SpaceInvitesProvider::defaultLink() const {
    for (const SpaceInviteLink &link : m_links)
        if (link.isDefault) return link;
    return std::nullopt;
}

// The default link is left out here and in archivedLinks(), so a link shows up in at most one of
// defaultLink(), this list and the archived one.
QList<SpaceInviteLink> SpaceInvitesProvider::activeCustomLinks() const {
    QList<SpaceInviteLink> out;
    for (const SpaceInviteLink &link : m_links)
        if (!link.isDefault && link.isActive()) out.append(link);
    return out;
}

QList<SpaceInviteLink> SpaceInvitesProvider::archivedLinks() const {
    QList<SpaceInviteLink> out;
    for (const SpaceInviteLink &link : m_links)
        if (!link.isDefault && !link.isActive()) out.append(link);
    return out;
}

// Counts only the requests loaded so far; while hasMoreRequests() is true, the service may hold
// more.
int SpaceInvitesProvider::pendingRequestsCount() const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [](const SpaceJoinRequest &r) { return r.isPending(); }));
}

// Returns a copy, so changing the result has no effect on the list until it is handed to
// upsertLink.
std::optional<SpaceInviteLink> SpaceInvitesProvider::linkById(const QString &linkId) const {
    const qsizetype at = indexOfId(m_links, linkId);
    if (at < 0) return std::nullopt;
    return m_links[at];
}

// The number catches a newer load, even of the same space; the space test catches a loadRequests
// for another space, which moves m_currentSpaceId without raising the links number.
bool SpaceInvitesProvider::isCurrentLinksLoad(quint64 seq, const QString &spaceId) const {
    return !m_disposed && seq == m_linksLoadSeq && m_currentSpaceId == spaceId;
}

// Compares with m_requestsSpaceId and not m_currentSpaceId, because loadLinks moves the latter
// alone: loading another space's links does not by itself discard a requests reply.
bool SpaceInvitesProvider::isCurrentRequestsLoad(quint64 seq, const QString &spaceId) const {
    return !m_disposed && seq == m_requestsLoadSeq && m_requestsSpaceId == spaceId;
}

// A known link keeps its position. For example, with A (default) and B held, a new default link C
// gives C, A, B, with A's flag taken away; an update of B gives A, B again.
void SpaceInvitesProvider::upsertLink(const SpaceInviteLink &link) {
    QList<SpaceInviteLink> next = m_links;
    if (link.isDefault)
        for (SpaceInviteLink &other : next)
            if (other.id != link.id) other.isDefault = false;
    const qsizetype at = indexOfId(next, link.id);
    if (at >= 0)
        next[at] = link;
    else
        next.prepend(link);
    m_links = next;
}

// Also sends busyChanged, so an action lowers its own flag before reporting a failure here: the
// one signal then announces both the error and the end of the action.
void SpaceInvitesProvider::setActionError(std::optional<QString> error) {
    m_actionError = std::move(error);
    Q_EMIT busyChanged();
}

// Starts the load without waiting for it, so the caller goes on before the reply is in. The
// previous links error is still cleared at once, and spaceId becomes the held space.
void SpaceInvitesProvider::reloadLinksQuietly(const QString &spaceId) {
    spawn(loadLinks(spaceId, false), "invite links reload");
}

// QCoro tasks start running when called, so both requests are on their way before the first
// co_await, and the links do not delay the join requests. No member is touched after the waits, so
// no check for a destroyed object is needed.
QCoro::Task<> SpaceInvitesProvider::loadForSpace(QString spaceId) {
    QCoro::Task<> links = loadLinks(spaceId);
    QCoro::Task<> requests = loadRequests(spaceId);
    co_await links;
    co_await requests;
}

QCoro::Task<> SpaceInvitesProvider::loadLinks(QString spaceId, bool showLoading) {
    // The object can be destroyed during the wait below. The QPointer lives in the coroutine's
    // frame and turns null then, so it has to be tested before any member is read.
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 seq = ++m_linksLoadSeq;
    m_currentSpaceId = spaceId;
    if (showLoading) m_isLoadingLinks = true;
    m_linksError.reset();
    Q_EMIT linksChanged();
    const Result<QList<SpaceInviteLink>> result = co_await m_useCases.listLinks.execute(spaceId);
    // Leaves m_isLoadingLinks alone when a newer load took over: that load lowers the flag with
    // its own reply, even if it was started quietly and never raised it.
    if (!self || !isCurrentLinksLoad(seq, spaceId)) co_return;
    if (result.isSuccess())
        m_links = result.value();
    else
        m_linksError = result.error().message();
    m_isLoadingLinks = false;
    Q_EMIT linksChanged();
}

QCoro::Task<> SpaceInvitesProvider::loadRequests(QString spaceId, bool loadMore, bool showLoading) {
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 seq = ++m_requestsLoadSeq;
    // A first page is asked for with no cursor at all, a further page with the one the last reply
    // left.
    const std::optional<QString> cursor = loadMore ? std::optional<QString>(m_requestsCursor) : std::nullopt;
    const bool spaceChanged = !loadMore && m_requestsSpaceId != spaceId;
    m_currentSpaceId = spaceId;
    m_requestsSpaceId = spaceId;
    // A fresh load starts paging over, but rows stay visible until the reply when the space is the
    // same. Only a change of space empties the list at once, so one space's requests are not shown
    // under another.
    if (!loadMore) {
        m_requestsCursor.clear();
        m_hasMoreRequests = false;
        if (spaceChanged) m_requests.clear();
        if (showLoading) m_isLoadingRequests = true;
    }
    m_requestsError.reset();
    Q_EMIT requestsChanged();
    const Result<SpaceJoinRequestsPage> result = co_await m_useCases.listRequests.execute(spaceId, cursor);
    if (!self || !isCurrentRequestsLoad(seq, spaceId)) co_return;
    if (result.isSuccess()) {
        const SpaceJoinRequestsPage &page = result.value();
        if (loadMore) {
            // Pages can overlap with what is held, for instance with a request that an event put
            // at the front. With a and b held, a page of b and c gives a, b, c, and the held copy
            // of b is kept.
            QList<SpaceJoinRequest> next = m_requests;
            for (const SpaceJoinRequest &request : page.requests)
                if (indexOfId(next, request.id) < 0) next.append(request);
            m_requests = next;
        } else {
            m_requests = page.requests;
        }
        m_requestsCursor = page.nextCursor;
        // An empty cursor in the reply marks the last page. After a failure neither the cursor nor
        // the rows are changed by this reply.
        m_hasMoreRequests = !page.nextCursor.isEmpty();
    } else {
        m_requestsError = result.error().message();
    }
    m_isLoadingRequests = false;
    Q_EMIT requestsChanged();
}

QCoro::Task<bool> SpaceInvitesProvider::generateLink(QString spaceId, std::optional<QString> label, qint64 ttlMinutes,
                                                     qint64 maxUses, bool requireApproval, QStringList tagIds,
                                                     bool isDefault) {
    // recreateDefaultLinkAndCopy raises the same flag, so an ordinary link cannot be generated
    // while the default one is being replaced. A refused call reports no error.
    if (m_isGenerating) co_return false;
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 session = m_sessionGeneration;
    m_isGenerating = true;
    setActionError(std::nullopt);
    // Filled by position, and the order is not that of the parameters: label goes last and maxUses
    // comes after the tags. ttlMinutes and maxUses have the same type, so take care not to swap
    // them.
    const InviteLinkSettings settings{spaceId, ttlMinutes, requireApproval, tagIds, maxUses, isDefault, label};
    const Result<GenerateSpaceInviteLinkResult> result = co_await m_useCases.generate.execute(settings);
    // The flag is not lowered on this path. After a sign-out the reset has already cleared it, and
    // by now it may belong to an action of the new session.
    if (!self || m_disposed || session != m_sessionGeneration) co_return false;
    m_isGenerating = false;
    if (result.isFailure()) {
        setActionError(result.error().message());
        co_return false;
    }
    m_lastGeneratedLink = result.value();
    // A reply without its link says only that something was made: the service's list tells what.
    if (result.value().link.id.isEmpty())
        reloadLinksQuietly(spaceId);
    else if (m_currentSpaceId == spaceId)
        upsertLink(result.value().link);
    Q_EMIT linksChanged();
    Q_EMIT busyChanged();
    co_return true;
}

void SpaceInvitesProvider::clearGeneratedLink() {
    m_lastGeneratedLink.reset();
    Q_EMIT busyChanged();
}

QCoro::Task<bool> SpaceInvitesProvider::revokeLink(QString spaceId, QString linkId) {
    // The guard is per link: two different links can be revoked at the same time, while a second
    // call for the same one returns false.
    if (m_revokingLinkIds.contains(linkId)) co_return false;
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 session = m_sessionGeneration;
    m_revokingLinkIds.insert(linkId);
    m_actionError.reset();
    Q_EMIT linksChanged();
    Q_EMIT busyChanged();
    const Result<std::optional<SpaceInviteLink>> result = co_await m_useCases.revoke.execute(spaceId, linkId);
    if (!self || m_disposed || session != m_sessionGeneration) co_return false;
    m_revokingLinkIds.remove(linkId);
    if (result.isFailure()) {
        // The id set is announced by linksChanged and the error by busyChanged, so a failure needs
        // both signals; otherwise the link would go on looking as if it were being revoked.
        Q_EMIT linksChanged();
        setActionError(result.error().message());
        co_return false;
    }
    if (const auto &returned = result.value())
        upsertLink(*returned);
    else if (auto known = linkById(linkId)) {
        // The reply lacked the link: what was asked for is what happened to the one we know.
        known->status = QStringLiteral("revoked");
        known->revoked = true;
        upsertLink(*known);
    }
    Q_EMIT linksChanged();
    co_return true;
}

// Only returns the link: nothing is copied to a clipboard here. An existing default link is handed
// back without a call to the service.
QCoro::Task<std::optional<SpaceInviteLink>> SpaceInvitesProvider::ensureDefaultLinkAndCopy(QString spaceId) {
    if (auto existing = defaultLink()) co_return existing;
    QPointer<SpaceInvitesProvider> self(this);
    const std::optional<QString> label = defaultLinkLabel;
    const QStringList noTags;
    const bool created = co_await generateLink(spaceId, label, 0, 0, true, noTags, true);
    if (!self || !created) co_return std::nullopt;
    // Takes the result out of m_lastGeneratedLink, so a default link made this way does not stay
    // behind as the last generated one.
    const std::optional<GenerateSpaceInviteLinkResult> generated = m_lastGeneratedLink;
    m_lastGeneratedLink.reset();
    Q_EMIT busyChanged();
    if (generated && !generated->link.id.isEmpty()) co_return generated->link;
    // Reached when the reply carried no link id. generateLink has then started a reload without
    // waiting for it, so the default link may not be in the list yet and the result can be empty.
    co_return defaultLink();
}

QCoro::Task<std::optional<SpaceInviteLink>> SpaceInvitesProvider::recreateDefaultLinkAndCopy(QString spaceId) {
    if (m_isRecreatingDefault || m_isGenerating) co_return std::nullopt;
    const std::optional<SpaceInviteLink> old = defaultLink();
    // Has to come before the flags are raised, since the call ends in generateLink, which refuses
    // while m_isGenerating is set.
    if (!old) co_return co_await ensureDefaultLinkAndCopy(spaceId);
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 session = m_sessionGeneration;
    // Both flags stay up across the revoke and the generate step. That is why the use cases are
    // called directly below: generateLink would turn the second step away.
    m_isRecreatingDefault = m_isGenerating = true;
    setActionError(std::nullopt);
    const Result<std::optional<SpaceInviteLink>> revoked = co_await m_useCases.revoke.execute(spaceId, old->id);
    if (!self || m_disposed || session != m_sessionGeneration) co_return std::nullopt;
    if (revoked.isFailure()) {
        m_isRecreatingDefault = m_isGenerating = false;
        setActionError(revoked.error().message());
        co_return std::nullopt;
    }
    SpaceInviteLink retired = revoked.value().value_or(*old);
    // Without a returned record, retired is still the old link as it was before the call, so the
    // revocation is written into it by hand.
    if (!revoked.value()) {
        retired.status = QStringLiteral("revoked");
        retired.revoked = true;
    }
    // Cleared before the merge, so defaultLink() no longer finds the old link while the new one is
    // being made.
    retired.isDefault = false;
    upsertLink(retired);
    Q_EMIT linksChanged();
    // A missing or blank label falls back to the standard one: "  " gives defaultLinkLabel, while
    // " Team " is kept as it is, spaces included.
    const QString label = old->label && !old->label->trimmed().isEmpty() ? *old->label : defaultLinkLabel;
    const InviteLinkSettings settings{spaceId, 0, old->requireApproval, old->tagIds, 0, true, label};
    const Result<GenerateSpaceInviteLinkResult> created = co_await m_useCases.generate.execute(settings);
    if (!self || m_disposed || session != m_sessionGeneration) co_return std::nullopt;
    m_isRecreatingDefault = m_isGenerating = false;
    m_lastGeneratedLink.reset();
    // The old link is already revoked at this point and is not brought back. If no other default
    // link has arrived by the next call, that call goes through ensureDefaultLinkAndCopy, with the
    // standard label, approval required and no tags.
    if (created.isFailure()) {
        setActionError(created.error().message());
        co_return std::nullopt;
    }
    if (created.value().link.id.isEmpty()) {
        reloadLinksQuietly(spaceId);
        Q_EMIT busyChanged();
        co_return std::nullopt;
    }
    upsertLink(created.value().link);
    Q_EMIT linksChanged();
    Q_EMIT busyChanged();
    co_return created.value().link;
}

// An empty optional means the setting is not being changed, which differs from a given value: an
// empty tag list removes the tags, while no list leaves them as they are.
QCoro::Task<bool> SpaceInvitesProvider::updateDefaultLinkSettings(QString linkId, QString spaceId, std::optional<bool> enabled,
                                                                  std::optional<bool> requireApproval,
                                                                  std::optional<QStringList> tagIds) {
    if (m_isUpdatingDefault) co_return false;
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 session = m_sessionGeneration;
    m_isUpdatingDefault = true;
    setActionError(std::nullopt);
    // Here the space comes before the link, the reverse of this method's parameters. Both are
    // strings, so a mix-up would compile.
    const InviteLinkChange change{spaceId, linkId, requireApproval, tagIds, enabled};
    const Result<std::optional<SpaceInviteLink>> result = co_await m_useCases.update.execute(change);
    if (!self || m_disposed || session != m_sessionGeneration) co_return false;
    m_isUpdatingDefault = false;
    if (result.isFailure()) {
        setActionError(result.error().message());
        co_return false;
    }
    if (const auto &returned = result.value()) {
        upsertLink(*returned);
    } else if (auto known = linkById(linkId)) {
        // The reply lacked the link: apply what was sent to the one we know, keeping its address,
        // label and default flag.
        if (enabled) known->status = *enabled ? QStringLiteral("active") : QStringLiteral("disabled");
        // The status text and the disabled flag describe the same fact and are set together:
        // enabled = false gives "disabled" and true, enabled = true gives "active" and false.
        if (enabled) known->disabled = !*enabled;
        if (requireApproval) known->requireApproval = *requireApproval;
        if (tagIds) known->tagIds = *tagIds;
        upsertLink(*known);
    }
    Q_EMIT linksChanged();
    Q_EMIT busyChanged();
    co_return true;
}

// The setting itself is not stored here, and the value in the reply is not read. The links are
// reloaded when the matching event arrives for the held space.
QCoro::Task<bool> SpaceInvitesProvider::updateAllowInviteLinks(bool allow, QString spaceId) {
    if (m_isUpdatingAllowInviteLinks) co_return false;
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 session = m_sessionGeneration;
    m_isUpdatingAllowInviteLinks = true;
    setActionError(std::nullopt);
    const Result<bool> result = co_await m_useCases.allowLinks.execute(spaceId, allow);
    if (!self || m_disposed || session != m_sessionGeneration) co_return false;
    m_isUpdatingAllowInviteLinks = false;
    if (result.isFailure()) {
        setActionError(result.error().message());
        co_return false;
    }
    Q_EMIT busyChanged();
    co_return true;
}

QCoro::Task<bool> SpaceInvitesProvider::approveRequest(QString spaceId, QString requestId) {
    co_return co_await mutateRequest(spaceId, requestId, true);
}

QCoro::Task<bool> SpaceInvitesProvider::rejectRequest(QString spaceId, QString requestId) {
    co_return co_await mutateRequest(spaceId, requestId, false);
}

QCoro::Task<bool> SpaceInvitesProvider::mutateRequest(QString spaceId, QString requestId, bool approve) {
    // Approving and rejecting share one set, so a request being approved cannot be rejected at the
    // same time.
    if (m_mutatingRequestIds.contains(requestId)) co_return false;
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 session = m_sessionGeneration;
    m_mutatingRequestIds.insert(requestId);
    m_actionError.reset();
    Q_EMIT requestsChanged();
    Q_EMIT busyChanged();
    // Declared empty because the result comes from one of two awaits. It lives in the coroutine's
    // frame, so the reference below stays valid even if the provider is gone.
    std::optional<Result<std::optional<SpaceJoinRequest>>> outcome;
    if (approve)
        outcome.emplace(co_await m_useCases.approve.execute(spaceId, requestId));
    else
        outcome.emplace(co_await m_useCases.reject.execute(spaceId, requestId));
    const Result<std::optional<SpaceJoinRequest>> &result = *outcome;
    if (!self || m_disposed || session != m_sessionGeneration) co_return false;
    m_mutatingRequestIds.remove(requestId);
    if (result.isFailure()) {
        Q_EMIT requestsChanged();
        setActionError(result.error().message());
        co_return false;
    }
    QList<SpaceJoinRequest> next = m_requests;
    // Looked up only after the wait, because events and reloads may have moved or removed the
    // request meanwhile. When it is no longer there, the action still counts as done.
    const qsizetype at = indexOfId(next, requestId);
    const std::optional<SpaceJoinRequest> &returned = result.value();
    // A request the service still calls pending stays with its new values; a reply without the
    // record means the decision was taken, so the request leaves the list.
    if (at >= 0) {
        if (returned && returned->isPending())
            next[at] = *returned;
        else
            next.removeAt(at);
    }
    m_requests = next;
    Q_EMIT requestsChanged();
    co_return true;
}

QCoro::Task<bool> SpaceInvitesProvider::bulkApproveRequests(QString spaceId, QStringList requestIds) {
    // Requests already being decided one by one are left to that decision.
    QStringList ids;
    // Also drops repeats: for a, a, b with b already being decided, only a is sent. If nothing is
    // left, the call returns false without reaching the service.
    for (const QString &id : requestIds)
        if (!m_mutatingRequestIds.contains(id) && !ids.contains(id)) ids.append(id);
    if (ids.isEmpty()) co_return false;
    QPointer<SpaceInvitesProvider> self(this);
    const quint64 session = m_sessionGeneration;
    for (const QString &id : ids) m_mutatingRequestIds.insert(id);
    m_actionError.reset();
    Q_EMIT requestsChanged();
    Q_EMIT busyChanged();
    const Result<BulkApproveJoinRequestsResult> result = co_await m_useCases.bulkApprove.execute(spaceId, ids);
    if (!self || m_disposed || session != m_sessionGeneration) co_return false;
    // Frees exactly the ids added above. None of them was in the set before, so this cannot
    // release a request held by another decision.
    for (const QString &id : ids) m_mutatingRequestIds.remove(id);
    if (result.isFailure()) {
        Q_EMIT requestsChanged();
        setActionError(result.error().message());
        co_return false;
    }
    // Only the ids the service reports as approved leave the list. The others stay and can be
    // decided again, and the call still returns true.
    const QStringList &approved = result.value().approvedIds;
    QList<SpaceJoinRequest> next;
    for (const SpaceJoinRequest &request : m_requests)
        if (!approved.contains(request.id)) next.append(request);
    m_requests = next;
    Q_EMIT requestsChanged();
    co_return true;
}

// An update for a link not held yet adds it, so a created event that was missed or came late does
// no harm.
void SpaceInvitesProvider::onLinkCreatedOrUpdated(const SpaceInviteLink &link) {
    if (m_disposed || m_currentSpaceId != link.spaceId) return;
    upsertLink(link);
    Q_EMIT linksChanged();
}

void SpaceInvitesProvider::onLinkRevoked(const QString &spaceId, const QString &linkId) {
    if (m_disposed || m_currentSpaceId != spaceId) return;
    auto known = linkById(linkId);
    // An unknown link is ignored, as the event brings only ids and no record to show. A known one
    // stays in the list without its default flag, since archivedLinks() passes over default links.
    if (!known) return;
    known->revoked = true;
    known->status = QStringLiteral("revoked");
    known->isDefault = false;
    upsertLink(*known);
    Q_EMIT linksChanged();
}

void SpaceInvitesProvider::onLinkUsed(const QString &spaceId, const QString &linkId, const QString &requestId) {
    if (m_disposed || m_currentSpaceId != spaceId) return;
    if (auto known = linkById(linkId)) {
        // Each event adds one to the held count, so 4 becomes 5, and the time is this machine's
        // clock on arrival. The next record merged or loaded from the service replaces both
        // values.
        known->usesCount += 1;
        known->lastUsedAt = m_clock.now().toLocalTime();
        upsertLink(*known);
        Q_EMIT linksChanged();
    }
    // A use that names a request settles that request, so it leaves the list even when the link
    // itself is not held.
    if (!requestId.isEmpty() && indexOfId(m_requests, requestId) >= 0) {
        QList<SpaceJoinRequest> next = m_requests;
        next.removeAt(indexOfId(next, requestId));
        m_requests = next;
        Q_EMIT requestsChanged();
    }
}

void SpaceInvitesProvider::onJoinRequested(const QString &spaceId, const QString &linkId, const QString &requestId,
                                           const QString &userId, const QString &displayName) {
    if (m_disposed || m_currentSpaceId != spaceId) return;
    const QString name = displayName.trimmed();
    const qsizetype at = indexOfId(m_requests, requestId);
    // Builds the row from the event alone, so it appears at once, ahead of the others. A repeated
    // event for the same id finds the row and adds no second one.
    if (at < 0) {
        SpaceJoinRequest request;
        request.id = requestId;
        request.spaceId = spaceId;
        request.linkId = linkId;
        request.userId = userId;
        request.displayName = name;
        QList<SpaceJoinRequest> next = m_requests;
        next.prepend(request);
        m_requests = next;
        Q_EMIT requestsChanged();
    } else if (!name.isEmpty() && name != m_requests[at].displayName.trimmed()) {
        QList<SpaceJoinRequest> next = m_requests;
        next[at].displayName = name;
        m_requests = next;
        Q_EMIT requestsChanged();
    }
    // Without a name in the event, the first page is fetched again to get it from the service.
    // That reply replaces the whole list, including further pages loaded before, and sets the
    // paging anew.
    if (name.isEmpty()) spawn(loadRequests(spaceId, false, false), "join requests reload for a name");
}

} // namespace vintorra
