/*
 * Joins the invites provider's pending requests with the space's tags and the ticks kept here, and
 * publishes them as rows. Request, tag and tick changes all end in rebuild(), which makes the
 * whole row list anew and emits changed(). Ticks are stored as bare ids and matched against the
 * current requests only when read. Decisions and page loads run as spawned coroutines on the
 * provider.
 */
#include "presentation/widgets/invites/join_requests_tab_model.h"

#include "core/utils/task.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/registered.h"
#include "presentation/utils/variant_rows_model.h"

namespace vintorra {

JoinRequestsTabModel::JoinRequestsTabModel(QObject *parent)
    : JoinRequestsTabModel(registeredOrNull<SpaceInvitesProvider>(), registeredOrNull<SpaceTagsProvider>(), parent) {}

// Either provider may be null: its signals are then not connected, and without the invites
// provider the tab reads as empty.
JoinRequestsTabModel::JoinRequestsTabModel(SpaceInvitesProvider *invites, SpaceTagsProvider *tags, QObject *parent)
    : QObject(parent), m_invites(invites), m_tags(tags),
      m_rows(new VariantRowsModel({"requestId", "name", "userIdText", "avatarSeed", "ticked", "busy", "tags"}, this)) {
    if (m_invites) connect(m_invites, &SpaceInvitesProvider::requestsChanged, this, &JoinRequestsTabModel::rebuild);
    if (m_invites) connect(m_invites, &SpaceInvitesProvider::busyChanged, this, &JoinRequestsTabModel::changed);
    if (m_tags) connect(m_tags, &SpaceTagsProvider::tagsChanged, this, &JoinRequestsTabModel::rebuild);
    rebuild();
}

JoinRequestsTabModel::~JoinRequestsTabModel() = default;

QAbstractItemModel *JoinRequestsTabModel::rows() const { return m_rows; }

// Ticks are ids from the old space, so they go before anyone hears of the new one. Nothing is
// loaded here: the rows are rebuilt from what the provider holds at that moment.
void JoinRequestsTabModel::setSpaceId(const QString &spaceId) {
    if (spaceId == m_spaceId) return;
    m_spaceId = spaceId;
    m_ticked.clear();
    Q_EMIT spaceIdChanged();
    rebuild();
}

QString JoinRequestsTabModel::compactUserId(const QString &userId) {
    const QString id = userId.trimmed();
    if (id.size() <= 12) return id;
    // Thirteen characters are the first to be cut: "abcdefghijklm" becomes "abcd…jklm".
    return id.left(4) + QStringLiteral("…") + id.right(4);
}

// The ticks form the outer loop, which keeps the order ticked rather than the list's order. A tick
// without a matching request is only skipped, not removed, so it counts again if the request comes
// back.
QStringList JoinRequestsTabModel::visibleTicks() const {
    if (!m_invites) return {};
    QStringList out;
    for (const QString &id : m_ticked)
        for (const SpaceJoinRequest &request : m_invites->requests())
            if (request.id == id) {
                out.append(id);
                break;
            }
    return out.mid(0, maxTicks);
}

// Loading shows a spinner only while there are no rows, so fetching a further page leaves the list
// in view.
bool JoinRequestsTabModel::showsSpinner() const { return m_invites && m_invites->isLoadingRequests() && m_invites->requests().isEmpty(); }
QString JoinRequestsTabModel::loadError() const {
    return m_invites && m_invites->requests().isEmpty() ? m_invites->requestsErrorText() : QString();
}
bool JoinRequestsTabModel::isEmpty() const { return !m_invites || m_invites->requests().isEmpty(); }
bool JoinRequestsTabModel::hasMore() const { return m_invites && m_invites->hasMoreRequests(); }
// hasMore() is false without a provider, so the dereference after it is never reached with null.
bool JoinRequestsTabModel::canLoadMore() const { return hasMore() && !m_invites->isLoadingRequests(); }
QString JoinRequestsTabModel::actionError() const { return m_invites ? m_invites->actionErrorText() : QString(); }

void JoinRequestsTabModel::rebuild() {
    QList<VariantRow> rows;
    if (m_invites) {
        for (const SpaceJoinRequest &request : m_invites->requests()) {
            QVariantList chips;
            for (const QString &tagId : request.defaultTagIds) {
                // Each chip starts out as a deleted tag and is replaced when the id is found.
                // Without a tags provider every chip stays deleted; tags that arrive later correct
                // it through tagsChanged.
                QVariantMap chip{{"id", tagId}, {"name", QStringLiteral("Тег удалён")}, {"color", QString()}, {"deleted", true}};
                if (m_tags)
                    for (const SpaceTag &tag : m_tags->tags())
                        if (tag.id == tagId) chip = {{"id", tagId}, {"name", tag.name}, {"color", tag.color}, {"deleted", false}};
                chips.append(chip);
            }
            const QString userId = request.userId.trimmed();
            rows.append({request.id,
                         {{"requestId", request.id},
                          {"name", request.displayLabel()},
                          {"userIdText", userId.isEmpty() ? QString() : QStringLiteral("ID: ") + compactUserId(userId)},
                          {"avatarSeed", userId.isEmpty() ? request.displayLabel() : userId},
                          {"ticked", m_ticked.contains(request.id)},
                          {"busy", m_invites->isMutatingRequest(request.id)},
                          {"tags", chips}}});
        }
    }
    m_rows->setRows(rows);
    Q_EMIT changed();
}

void JoinRequestsTabModel::setTicked(const QString &requestId, bool ticked) {
    if (ticked) {
        // A repeated or refused tick leaves m_ticked alone but still rebuilds, so the rows are set
        // again from the stored ticks.
        if (m_ticked.contains(requestId) || m_ticked.size() >= maxTicks) return rebuild();
        m_ticked.append(requestId);
    } else {
        m_ticked.removeAll(requestId);
    }
    rebuild();
}

void JoinRequestsTabModel::approve(const QString &requestId) {
    // The values are passed as parameters, not captured: a coroutine keeps copies of its
    // parameters, while the captures would die with the temporary lambda.
    if (m_invites && !m_spaceId.isEmpty()) spawn([](QPointer<SpaceInvitesProvider> invites, QString space, QString id) -> QCoro::Task<> {
        if (invites) co_await invites->approveRequest(space, id);
    }(m_invites, m_spaceId, requestId), "join request approval");
}

void JoinRequestsTabModel::reject(const QString &requestId) {
    if (m_invites && !m_spaceId.isEmpty()) spawn([](QPointer<SpaceInvitesProvider> invites, QString space, QString id) -> QCoro::Task<> {
        if (invites) co_await invites->rejectRequest(space, id);
    }(m_invites, m_spaceId, requestId), "join request rejection");
}

// Sends a snapshot of the visible ticks, and the notice counts that snapshot. When the provider
// reports failure the ticks stay, so the same selection can be sent again.
void JoinRequestsTabModel::approveSelected() {
    const QStringList ids = visibleTicks();
    if (!m_invites || ids.isEmpty() || m_spaceId.isEmpty()) return;
    spawn([](QPointer<JoinRequestsTabModel> self, QPointer<SpaceInvitesProvider> invites, QString space,
             QStringList ids) -> QCoro::Task<> {
        if (!invites) co_return;
        const bool done = co_await invites->bulkApproveRequests(space, ids);
        // The tab may be closed during the wait, so self is checked before any member is touched.
        if (!self || !done) co_return;
        self->m_ticked.clear();
        self->rebuild();
        Q_EMIT self->notice(QStringLiteral("Одобрено заявок: ") + QString::number(ids.size()));
    }(this, m_invites, m_spaceId, ids), "bulk approval");
}

void JoinRequestsTabModel::loadMore() {
    if (m_invites && canLoadMore()) spawn(m_invites->loadRequests(m_spaceId, true), "next join requests page");
}

void JoinRequestsTabModel::retry() {
    if (m_invites && !m_spaceId.isEmpty()) spawn(m_invites->loadRequests(m_spaceId), "join requests retry");
}

} // namespace vintorra
