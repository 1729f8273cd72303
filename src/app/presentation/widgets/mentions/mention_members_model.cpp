#include "presentation/widgets/mentions/mention_members_model.h"

#include "core/di/service_locator.h"
#include "presentation/utils/registered.h"
#include "core/utils/task.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/variant_rows_model.h"
#include "presentation/widgets/profile/open_member_profile.h"
#include "presentation/widgets/spaces/member_texts.h"

namespace vintorra {

MentionMembersModel::MentionMembersModel(QObject *parent)
    : MentionMembersModel(Dependencies{registeredOrNull<SpaceMembersProvider>(), registeredOrNull<SpaceTagsProvider>(),
                                       registeredOrNull<PresenceProvider>()},
                          parent) {}

MentionMembersModel::MentionMembersModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies),
      m_rows(std::make_unique<VariantRowsModel>(
          QList<QByteArray>{"userId", "displayName", "username", "avatarUrl", "online"})) {
    if (m_deps.presence) connect(m_deps.presence, &PresenceProvider::presencesChanged, this, &MentionMembersModel::refresh);
}

MentionMembersModel::~MentionMembersModel() = default;

int MentionMembersModel::count() const { return m_rows->count(); }

QString MentionMembersModel::countText() const { return membertexts::membersCount(count()); }

QAbstractItemModel *MentionMembersModel::rows() const { return m_rows.get(); }

void MentionMembersModel::showMembers(const QString &title, QList<SpaceMember> members) {
    ++m_generation;
    m_title = title;
    m_loading = false;
    m_failed = false;
    m_members = std::move(members);
    refresh();
}

void MentionMembersModel::showAll() {
    showMembers(QStringLiteral("Все участники"), m_deps.members ? m_deps.members->members() : QList<SpaceMember>());
}

void MentionMembersModel::showOnline() {
    QList<SpaceMember> online;
    if (m_deps.members && m_deps.presence)
        for (const SpaceMember &m : m_deps.members->members())
            if (m_deps.presence->isOnline(m.userId)) online.append(m);
    showMembers(QStringLiteral("Участники онлайн"), online);
}

void MentionMembersModel::showTag(const QString &tagId, const QString &tagName, const QString &spaceId) {
    showTagMembers(tagId, QStringLiteral("@") + tagName + QStringLiteral(" — участники"), spaceId);
}

void MentionMembersModel::showTagMembers(const QString &tagId, const QString &title, const QString &spaceId) {
    showMembers(title, {});
    spawn(loadTag(tagId, spaceId), "MentionMembersModel.showTag");
}

QCoro::Task<> MentionMembersModel::loadTag(QString tagId, QString spaceId) {
    if (!m_deps.members || !m_deps.tags) co_return;
    QPointer<MentionMembersModel> self(this);
    QPointer<SpaceMembersProvider> members(m_deps.members);
    const quint64 generation = m_generation;
    const QStringList ids = m_deps.tags->userIdsForTag(tagId);
    m_loading = true;
    Q_EMIT changed();
    // Carriers beyond the loaded pages are fetched by id.
    co_await members->ensureProfilesLoaded(ids, spaceId);
    if (!self || !members || generation != m_generation) co_return;
    QList<SpaceMember> found;
    for (const QString &id : ids)
        if (const auto member = members->memberById(id)) found.append(*member);
    m_loading = false;
    m_failed = found.isEmpty() && !ids.isEmpty();
    m_members = found;
    refresh();
}

void MentionMembersModel::openProfile(const QString &userId, const QString &username, const QString &displayName,
                                      const QString &avatarUrl, double windowWidth) {
    openMemberProfile(this, windowWidth, userId, username, displayName, avatarUrl);
}

void MentionMembersModel::refresh() {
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
