/*
 * Fills the mention sheet with members from the space's held list, from the service or from the
 * caller. Each way in goes through showMembers, which resets the shared state and raises
 * `m_generation`; a load then starts from that empty list and fills it when the answer arrives.
 * After each wait a load compares its generation with the current one, so an answer to an older
 * request is dropped. refresh rebuilds the rows from `m_members` and emits changed, both after a
 * load and on a presence change.
 */
#include "presentation/widgets/mentions/mention_members_model.h"

#include "core/di/service_locator.h"
#include "presentation/utils/registered.h"
#include "core/utils/task.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"
#include "presentation/utils/variant_rows_model.h"
#include "presentation/widgets/profile/open_member_profile.h"
#include "presentation/widgets/spaces/member_texts.h"

namespace vintorra {

MentionMembersModel::MentionMembersModel(QObject *parent)
    : MentionMembersModel(Dependencies{registeredOrNull<SpaceMembersProvider>(), registeredOrNull<PresenceProvider>(),
                                       registeredOrNull<GetSpaceTagAssignmentsUseCase>(),
                                       registeredOrNull<GetSpaceMembersUseCase>()},
                          parent) {}

MentionMembersModel::MentionMembersModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies),
      m_rows(std::make_unique<VariantRowsModel>(
          QList<QByteArray>{"userId", "displayName", "username", "avatarUrl", "online"})) {
    // Without a presence provider nothing is connected, and isOnline in refresh reports everybody
    // as offline.
    if (m_deps.presence) connect(m_deps.presence, &PresenceProvider::presencesChanged, this, &MentionMembersModel::refresh);
}

MentionMembersModel::~MentionMembersModel() = default;

int MentionMembersModel::count() const { return m_rows->count(); }

QString MentionMembersModel::countText() const { return membertexts::membersCount(count()); }

QAbstractItemModel *MentionMembersModel::rows() const { return m_rows.get(); }

// Raising the generation first makes loads still in flight stale, and clearing `m_loading` here
// matters because a stale load returns without touching it. The loaders set the flag again after
// this call.
void MentionMembersModel::showMembers(const QString &title, QList<SpaceMember> members) {
    ++m_generation;
    m_title = title;
    m_loading = false;
    m_error.clear();
    m_members = std::move(members);
    refresh();
}

void MentionMembersModel::showAll(const QString &spaceId) {
    showSpaceMembers(QStringLiteral("Все участники"), spaceId, false);
}

void MentionMembersModel::showOnline(const QString &spaceId) {
    showSpaceMembers(QStringLiteral("Участники онлайн"), spaceId, true);
}

// Keeps the order given, and is empty without a presence provider. It filters at the moment of the
// call; later presence changes only reorder and re-mark the rows.
QList<SpaceMember> MentionMembersModel::onlineOf(const QList<SpaceMember> &members) const {
    QList<SpaceMember> online;
    if (m_deps.presence)
        for (const SpaceMember &m : members)
            if (m_deps.presence->isOnline(m.userId)) online.append(m);
    return online;
}

void MentionMembersModel::showSpaceMembers(const QString &title, const QString &spaceId, bool onlineOnly) {
    // The provider's list counts as the answer for an empty space id, or when it belongs to this
    // space and no search narrows it. For example, with a search query set, the same space is
    // asked of the service instead.
    const bool held = m_deps.members && (spaceId.isEmpty() || (m_deps.members->currentSpaceId() == spaceId
                                                              && !m_deps.members->searchQuery().has_value()));
    // With neither a held list nor a use case there is nobody to ask, so the sheet shows an empty
    // list and no error.
    if (held || !m_deps.getMembers) {
        const QList<SpaceMember> members =
            held ? (onlineOnly ? onlineOf(m_deps.members->members()) : m_deps.members->members()) : QList<SpaceMember>();
        showMembers(title, members);
        return;
    }
    showMembers(title, {});
    spawn(loadSpaceMembers(spaceId, onlineOnly), "MentionMembersModel.showSpaceMembers");
}

// The arguments are taken by value because the coroutine outlives the caller's strings once it
// suspends.
QCoro::Task<> MentionMembersModel::loadSpaceMembers(QString spaceId, bool onlineOnly) {
    QPointer<MentionMembersModel> self(this);
    // QCoro tasks run at once up to their first suspension, so this reads the value showMembers
    // has just set.
    const quint64 generation = m_generation;
    // The use case is the application's, registered for its whole life; only this model may go.
    GetSpaceMembersUseCase *getMembers = m_deps.getMembers;
    m_loading = true;
    Q_EMIT changed();
    const Result<QList<SpaceMember>> members = co_await getMembers->execute(spaceId);
    // `self` is tested first, since reading `m_generation` of a destroyed model would be invalid.
    // If this load started at generation 5 and another request raised it to 6, it leaves here and
    // the newer request's loading flag and rows stay as they are.
    if (!self || generation != m_generation) co_return;
    m_loading = false;
    if (members.isSuccess()) m_members = onlineOnly ? onlineOf(members.value()) : members.value();
    else m_error = QStringLiteral("Не удалось загрузить участников");
    refresh();
}

void MentionMembersModel::showTag(const QString &tagId, const QString &tagName, const QString &spaceId) {
    showTagMembers(tagId, QStringLiteral("@") + tagName + QStringLiteral(" — участники"), spaceId);
}

void MentionMembersModel::showTagMembers(const QString &tagId, const QString &title, const QString &spaceId) {
    showMembers(title, {});
    spawn(loadTag(tagId, spaceId), "MentionMembersModel.showTag");
}

QCoro::Task<> MentionMembersModel::loadTag(QString tagId, QString spaceId) {
    QPointer<MentionMembersModel> self(this);
    const quint64 generation = m_generation;
    m_loading = true;
    Q_EMIT changed();
    std::optional<QList<SpaceMember>> found = co_await fetchTagMembers(tagId, spaceId);
    if (!self || generation != m_generation) co_return;
    m_loading = false;
    // An empty list is a success and leaves the error clear; only nullopt from fetchTagMembers
    // sets the message.
    if (found) m_members = std::move(*found);
    else m_error = QStringLiteral("Не удалось загрузить участников");
    refresh();
}

// Makes two requests in turn: the space's assignments give the user ids, then those ids filter the
// members. After the first wait it uses only its own locals and arguments, so it can finish even
// if the model is destroyed meanwhile.
QCoro::Task<std::optional<QList<SpaceMember>>> MentionMembersModel::fetchTagMembers(QString tagId, QString spaceId) {
    // The use cases are the application's, registered for its whole life; only this model may go.
    GetSpaceTagAssignmentsUseCase *assignments = m_deps.assignments;
    GetSpaceMembersUseCase *getMembers = m_deps.getMembers;
    if (spaceId.isEmpty() || !assignments || !getMembers) co_return std::nullopt;
    const Result<SpaceTagAssignmentsData> held = co_await assignments->execute(spaceId);
    if (!held.isSuccess()) co_return std::nullopt;
    QStringList ids;
    for (const SpaceTagAssignment &assignment : held.value().assignments)
        if (assignment.tagIds.contains(tagId)) ids.append(assignment.userId);
    // Nobody carrying the tag is a real answer, so it is returned as an empty list and the second
    // request is not made.
    if (ids.isEmpty()) co_return QList<SpaceMember>();
    GetSpaceMembersUseCase::Options options;
    options.filterUserIds = ids;
    const Result<QList<SpaceMember>> members = co_await getMembers->execute(spaceId, options);
    if (!members.isSuccess()) co_return std::nullopt;
    co_return members.value();
}

void MentionMembersModel::openProfile(const QString &userId, const QString &username, const QString &displayName,
                                      const QString &avatarUrl, double windowWidth) {
    openMemberProfile(this, windowWidth, userId, username, displayName, avatarUrl);
}

void MentionMembersModel::refresh() {
    // The same test drives both the sort and the "online" field, so a row's position and its mark
    // agree.
    const auto isOnline = [this](const QString &id) { return m_deps.presence && m_deps.presence->isOnline(id); };
    QList<VariantRow> rows;
    for (const SpaceMember &m : membertexts::mentionSheetOrder(m_members, isOnline))
        rows.append({m.userId,
                     {{"userId", m.userId},
                      {"displayName", m.displayName()},
                      {"username", QStringLiteral("@") + m.username},
                      {"avatarUrl", m.avatarUrl},
                      {"online", isOnline(m.userId)}}});
    m_rows->setRows(std::move(rows));
    Q_EMIT changed();
}

} // namespace vintorra
