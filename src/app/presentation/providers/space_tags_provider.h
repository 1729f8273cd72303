#pragma once

#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/entities/space_permission_item.h"
#include "domain/entities/space_permissions.h"
#include "domain/entities/space_tag.h"
#include "domain/entities/space_tag_assignment.h"
#include "domain/entities/space_tag_limits.h"
#include "domain/entities/space_tag_manage_request.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class GetSpacePermissionsCatalogUseCase;
class GetSpaceTagAssignmentsUseCase;
class GetSpaceTagsUseCase;
class GetUserSpaceTagsUseCase;
class ManageSpaceTagUseCase;
class SpaceTagFrameDecoder;

// Tags, tag assignments and the signed-in user's effective permissions for one space at a time
// (the space the last load named). Permission codes come only from the service; features test
// them through `permissions`. Overlapping loads are settled by a load number and the space id.
//
// Permission loads: a load for the space and user already in flight is joined rather than sent
// again (also after a visit to another space), and after a failure the next attempt for that space
// waits (1 s, doubling up to 60 s) and then runs by itself while the space is shown. Switching to
// another space drops the old space's codes at once.
//
// A busy holder: the permissions are read by many views (every action a right allows), while tags
// and assignments reload whenever someone edits them; so the tags, the permissions and the status
// each have their own signal, told only when their values changed. Bursts of "space.tags.updated"
// frames fold into one reload running and at most one queued.
class SpaceTagsProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(QString spaceId READ spaceIdText NOTIFY statusChanged)
    Q_PROPERTY(bool canManageTags READ canManageTags NOTIFY permissionsChanged)
    Q_PROPERTY(vintorra::SpacePermissions permissions READ permissions NOTIFY permissionsChanged)
    Q_PROPERTY(bool permissionsLoaded READ permissionsLoaded NOTIFY permissionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY statusChanged)

public:
    static constexpr Millis kFirstRetryDelay = 1s;
    static constexpr Millis kMaxRetryDelay = 60s;

    SpaceTagsProvider(GetSpacePermissionsCatalogUseCase &catalog, GetSpaceTagAssignmentsUseCase &assignments,
                      GetSpaceTagsUseCase &tags, GetUserSpaceTagsUseCase &userTags, ManageSpaceTagUseCase &manage,
                      SpaceTagFrameDecoder &frames, Clock &clock, QObject *parent = nullptr);
    ~SpaceTagsProvider() override;

    // Loads
    QCoro::Task<> loadForMembers(QString spaceId, QStringList memberIds);
    QCoro::Task<> loadTagsOnly(QString spaceId);
    QCoro::Task<> loadCurrentUserPermissions(QString spaceId, QString userId);
    Q_INVOKABLE void requestCurrentUserPermissions(const QString &spaceId, const QString &userId);
    QCoro::Task<> ensurePermissionsLoaded(QString spaceId, QString userId);
    QCoro::Task<> refresh();
    // A refresh asked by the service: one runs at a time and asks made meanwhile give one more.
    void requestRefresh();
    void clear();
    QCoro::Task<> resetForSignOut() override;
    void dispose();

    // Mutations: true on success; on failure false with the text in `error`.
    QCoro::Task<bool> createTag(QString color, QString icon, bool isMentionable, QString name, QStringList permissions);
    QCoro::Task<bool> updateTag(QString color, QString icon, bool isMentionable, QString name, QStringList permissions,
                                QString tagId);
    QCoro::Task<bool> deleteTag(QString tagId);
    QCoro::Task<bool> assignTagToUsers(QString tagId, QStringList userIds);
    QCoro::Task<bool> unassignTagFromUsers(QString tagId, QStringList userIds);
    QCoro::Task<bool> batchMutate(QList<SpaceTagManageRequest> requests);

    // Queries
    const std::optional<QString> &spaceId() const { return m_spaceId; }
    QList<SpaceTag> tags() const;
    const QHash<QString, SpaceTag> &tagsById() const { return m_tagsById; }
    QList<SpaceTag> tagsForUser(const QString &userId) const;
    QStringList tagIdsForUser(const QString &userId) const { return m_assignments.value(userId); }
    QStringList userIdsForTag(const QString &tagId) const { return m_usersByTag.value(tagId); }
    int usersCountForTag(const QString &tagId) const { return static_cast<int>(m_usersByTag.value(tagId).size()); }
    SpacePermissions permissions() const { return SpacePermissions(m_codes); }
    bool permissionsLoaded() const { return m_permissionsLoaded; }
    bool canManageTags() const { return m_canManageTags; }
    const SpaceTagLimits &limits() const { return m_limits; }
    const QList<SpacePermissionItem> &permissionItems() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }

    QString spaceIdText() const { return m_spaceId.value_or(QString()); }
    QString errorText() const { return m_error.value_or(QString()); }

Q_SIGNALS:
    // The tags or their assignments.
    void tagsChanged();
    // permissions, permissionsLoaded, canManageTags, the limits or the permission catalogue.
    void permissionsChanged();
    // spaceId, isLoading or error.
    void statusChanged();
    // A permission request finished (applied, dropped or failed); joined callers wait for it.
    void permissionLoadSettled();

private:
    // Tells each group whose values changed since it was last told.
    void notifyListeners();
    void setAssignments(const QList<SpaceTagAssignment> &assignments);
    QCoro::Task<> runRefreshes();
    // Makes `spaceId` the state's space; another space drops the previous space's permissions.
    void adoptSpace(const QString &spaceId);
    bool isActive(quint64 loadNumber, const QString &spaceId) const;
    void setTags(const QList<SpaceTag> &tags);
    QCoro::Task<> loadCatalog(quint64 loadNumber, QString spaceId);
    // Sends "user.space_tags" (or joins a request for the same space and user).
    QCoro::Task<> requestPermissions(QString spaceId, QString userId, bool force);
    void onPermissionFailure(const QString &spaceId, const QString &userId);
    void armPermissionRetry(const QString &spaceId, const QString &userId, Millis delay);
    qsizetype flightIndex(quint64 sequence) const;
    static QString permissionKey(const QString &spaceId, const QString &userId);
    void resetPermissionRetry();
    QCoro::Task<bool> mutate(SpaceTagManageRequest request);
    // The service says the tags of `spaceId` changed.
    void onTagsUpdated(const QString &spaceId);

    GetSpacePermissionsCatalogUseCase &m_catalog;
    GetSpaceTagAssignmentsUseCase &m_assignmentsUseCase;
    GetSpaceTagsUseCase &m_tagsUseCase;
    GetUserSpaceTagsUseCase &m_userTags;
    ManageSpaceTagUseCase &m_manage;
    Clock &m_clock;

    std::optional<QString> m_spaceId;
    QStringList m_lastMemberIds;
    QList<QString> m_tagOrder;
    QHash<QString, SpaceTag> m_tagsById;
    QHash<QString, QStringList> m_assignments;
    QList<QString> m_assignmentOrder;
    // Users holding each tag in assignment order, gathered when the assignments change: a tag list
    // asks for them per row, which scanning every assignment would make tags × members.
    QHash<QString, QStringList> m_usersByTag;
    // Bumped by every change of the tags or the assignments.
    quint64 m_tagsVersion = 0;
    bool m_refreshRunning = false;
    bool m_refreshQueued = false;
    // What the groups were last told.
    struct Told {
        quint64 tagsVersion = 0;
        QStringList codes;
        bool permissionsLoaded = false;
        bool canManageTags = false;
        SpaceTagLimits limits;
        QList<SpacePermissionItem> items;
        QString spaceId;
        bool loading = false;
        QString error;
    } m_told;
    bool m_canManageTags = false;
    SpaceTagLimits m_limits;
    QStringList m_codes;
    bool m_permissionsLoaded = false;
    std::optional<QString> m_permissionUserId;
    QList<SpacePermissionItem> m_items;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    quint64 m_loadNumber = 0;

    // The permission requests in flight, one per space and user at most (a forced one supersedes):
    // a request for a space left meanwhile is still joined when the user comes back to that space.
    struct PermissionFlight {
        QString spaceId;
        QString userId;
        quint64 sequence = 0;
    };
    QList<PermissionFlight> m_permissionFlights;
    quint64 m_permissionSequence = 0;
    // Back-off after failures, per space and user: leaving a space and coming back does not skip it.
    struct PermissionBackoff {
        int failures = 0;
        qint64 retryAtMs = 0;
    };
    QHash<QString, PermissionBackoff> m_permissionBackoff;
    QString m_retrySpaceId;
    QString m_retryUserId;
    std::unique_ptr<ClockTimer> m_retryTimer;
    QMetaObject::Connection m_frames;
};

} // namespace vintorra
