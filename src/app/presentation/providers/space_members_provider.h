#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "domain/entities/space_member.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class GetSpaceMembersUseCase;
class MemberInviter;
class SpaceMemberListModel;

// The members of one space at a time, loaded page by page and optionally narrowed by a search
// text; plus the records of given users fetched by id for views that show people not on the loaded
// pages. The list belongs to one key (space, search text, page size); a reply for another key is
// dropped, and members fetched for one space never enter another space's list. A first page of
// another key starts the list empty; a first page of the same key keeps the rows until it arrives
// and then replaces only what differs.
//
// A busy holder: pages and profile batches arrive while the list is on screen, so the list, the
// load status and the invitation each have their own signal, told only when their values change;
// the rows themselves reach views through `membersModel`.
class SpaceMembersProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *membersModel READ membersModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY listChanged)
    Q_PROPERTY(QString currentSpaceId READ currentSpaceIdText NOTIFY listChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool isInviting READ isInviting NOTIFY invitingChanged)

public:
    static constexpr qint64 kDefaultPageSize = 100;
    static constexpr qint64 kProfileBatchSize = 500;

    // `inviter` may be null until the invitations feature provides one; inviting then fails.
    SpaceMembersProvider(EventBus &bus, GetSpaceMembersUseCase &getMembers, MemberInviter *inviter,
                         QObject *parent = nullptr);
    ~SpaceMembersProvider() override;

    QCoro::Task<> loadMembers(QString spaceId, qint64 limit = kDefaultPageSize, bool loadMore = false,
                              std::optional<QString> searchQuery = std::nullopt);
    Q_INVOKABLE void load(const QString &spaceId, const QString &searchQuery = QString());
    Q_INVOKABLE void loadMore();
    QCoro::Task<> ensureProfilesLoaded(QStringList userIds, QString spaceId);
    std::optional<QString> getAvatarUrlFor(const QString &userId) const;
    std::optional<SpaceMember> memberById(const QString &userId) const;
    QCoro::Task<std::optional<QString>> inviteMember(QString spaceId, QString email);
    void reset();
    // The members page holds the list while it is open. When the last holder lets go, the rows,
    // the key and any page still on its way are dropped: a space of many thousands of members
    // would otherwise keep every page the user scrolled through, and a reconnection would reload
    // a list nobody shows.
    void holdList() { ++m_listHolders; }
    void releaseList();
    QCoro::Task<> resetForSignOut() override;
    void dispose();

    const QList<SpaceMember> &members() const { return m_members; }
    QAbstractItemModel *membersModel() const;
    int count() const { return static_cast<int>(m_members.size()); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<QString> &currentSpaceId() const { return m_currentSpaceId; }
    const std::optional<QString> &searchQuery() const { return m_searchQuery; }
    qint64 pageSize() const { return m_pageSize; }
    const std::optional<QString> &cursor() const { return m_cursor; }
    bool isInviting() const { return m_isInviting; }

    QString errorText() const { return m_error.value_or(QString()); }
    QString currentSpaceIdText() const { return m_currentSpaceId.value_or(QString()); }

    // Trimmed text, or none when nothing is left.
    static std::optional<QString> normalizeSearchQuery(const std::optional<QString> &text);
    static QString profileFetchKey(const QString &spaceId, const QString &userId) { return spaceId + "::" + userId; }

Q_SIGNALS:
    // count, hasMore or currentSpaceId.
    void listChanged();
    // isLoading or error.
    void statusChanged();
    void invitingChanged();

private:
    // Tells each group whose values changed since it was last told.
    void notifyListeners();
    void replaceMembers(QList<SpaceMember> members);
    void appendNewMembers(const QList<SpaceMember> &page);
    void mergeFetchedMembers(const QList<SpaceMember> &fetched);
    void forgetProfileAttempts(const std::optional<QString> &spaceId);
    void onConnected(bool isReconnected);

    GetSpaceMembersUseCase &m_getMembers;
    MemberInviter *m_inviter;

    QList<SpaceMember> m_members;
    QHash<QString, int> m_rowById;
    // Told every change of the list as rows. Declared after the list: whatever reads the holder
    // while the model goes (a view being torn down) finds the list whole.
    std::unique_ptr<SpaceMemberListModel> m_model;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    bool m_hasMore = false;
    std::optional<QString> m_currentSpaceId;
    std::optional<QString> m_searchQuery;
    qint64 m_pageSize = kDefaultPageSize;
    std::optional<QString> m_cursor;
    bool m_isInviting = false;
    bool m_pendingReconnectRefresh = false;
    QSet<QString> m_profileFetchesInFlight;
    QSet<QString> m_profileFetchAttempts;
    bool m_disposed = false;
    int m_listHolders = 0;
    // What the groups were last told.
    struct Told {
        int count = 0;
        bool hasMore = false;
        QString spaceId;
        bool loading = false;
        QString error;
        bool inviting = false;
    } m_told;
    // Bumped by reset: work started before it drops its outcome.
    quint64 m_generation = 0;
    Subscription m_connectedSub;
};

} // namespace vintorra
