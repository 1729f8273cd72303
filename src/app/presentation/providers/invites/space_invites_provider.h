#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "domain/entities/space_invite_link.h"
#include "domain/entities/space_invite_outcomes.h"
#include "domain/entities/space_join_request.h"

#include <QObject>
#include <QSet>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApproveSpaceJoinRequestUseCase;
class Clock;
class BulkApproveSpaceJoinRequestsUseCase;
class GenerateSpaceInviteLinkUseCase;
class ListSpaceInviteLinksUseCase;
class ListSpaceJoinRequestsUseCase;
class RejectSpaceJoinRequestUseCase;
class RevokeSpaceInviteLinkUseCase;
class UpdateAllowInviteLinksUseCase;
class UpdateSpaceInviteLinkUseCase;

// The invite links and pending join requests of one space at a time, with every action on them.
// Loads are counted per kind: a reply is applied only while no newer load of its kind started and
// the space is still the held one. Actions are guarded per kind (a flag) or per record (the id
// sets), so a second press while one runs is refused. Lists are replaced, never changed in place.
// Other managers' changes arrive as space events and are merged into the lists.
class SpaceInvitesProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(QString currentSpaceId READ currentSpaceIdText NOTIFY linksChanged)
    Q_PROPERTY(int pendingRequestsCount READ pendingRequestsCount NOTIFY requestsChanged)
    Q_PROPERTY(bool isLoadingLinks READ isLoadingLinks NOTIFY linksChanged)
    Q_PROPERTY(bool isLoadingRequests READ isLoadingRequests NOTIFY requestsChanged)
    Q_PROPERTY(bool hasMoreRequests READ hasMoreRequests NOTIFY requestsChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY busyChanged)
    Q_PROPERTY(bool isRecreatingDefault READ isRecreatingDefault NOTIFY busyChanged)
    Q_PROPERTY(bool isUpdatingDefault READ isUpdatingDefault NOTIFY busyChanged)
    Q_PROPERTY(bool isUpdatingAllowInviteLinks READ isUpdatingAllowInviteLinks NOTIFY busyChanged)
    Q_PROPERTY(QString linksError READ linksErrorText NOTIFY linksChanged)
    Q_PROPERTY(QString requestsError READ requestsErrorText NOTIFY requestsChanged)
    Q_PROPERTY(QString actionError READ actionErrorText NOTIFY busyChanged)

public:
    static inline const QString defaultLinkLabel = QStringLiteral("Основная ссылка");

    struct UseCases {
        ListSpaceInviteLinksUseCase &listLinks;
        ListSpaceJoinRequestsUseCase &listRequests;
        GenerateSpaceInviteLinkUseCase &generate;
        RevokeSpaceInviteLinkUseCase &revoke;
        UpdateSpaceInviteLinkUseCase &update;
        UpdateAllowInviteLinksUseCase &allowLinks;
        ApproveSpaceJoinRequestUseCase &approve;
        RejectSpaceJoinRequestUseCase &reject;
        BulkApproveSpaceJoinRequestsUseCase &bulkApprove;
    };

    SpaceInvitesProvider(EventBus &bus, UseCases useCases, Clock &clock, QObject *parent = nullptr);
    ~SpaceInvitesProvider() override;

    QCoro::Task<> loadForSpace(QString spaceId);
    QCoro::Task<> loadLinks(QString spaceId, bool showLoading = true);
    QCoro::Task<> loadRequests(QString spaceId, bool loadMore = false, bool showLoading = true);
    QCoro::Task<bool> generateLink(QString spaceId, std::optional<QString> label, qint64 ttlMinutes, qint64 maxUses,
                                   bool requireApproval, QStringList tagIds, bool isDefault = false);
    void clearGeneratedLink();
    QCoro::Task<bool> revokeLink(QString spaceId, QString linkId);
    QCoro::Task<std::optional<SpaceInviteLink>> ensureDefaultLinkAndCopy(QString spaceId);
    QCoro::Task<std::optional<SpaceInviteLink>> recreateDefaultLinkAndCopy(QString spaceId);
    QCoro::Task<bool> updateDefaultLinkSettings(QString linkId, QString spaceId, std::optional<bool> enabled,
                                                std::optional<bool> requireApproval, std::optional<QStringList> tagIds);
    QCoro::Task<bool> updateAllowInviteLinks(bool allow, QString spaceId);
    QCoro::Task<bool> approveRequest(QString spaceId, QString requestId);
    QCoro::Task<bool> rejectRequest(QString spaceId, QString requestId);
    QCoro::Task<bool> bulkApproveRequests(QString spaceId, QStringList requestIds);
    QCoro::Task<> resetForSignOut() override;
    void dispose();

    const std::optional<QString> &currentSpaceId() const { return m_currentSpaceId; }
    const QList<SpaceInviteLink> &links() const { return m_links; }
    const QList<SpaceJoinRequest> &requests() const { return m_requests; }
    std::optional<SpaceInviteLink> defaultLink() const;
    QList<SpaceInviteLink> activeCustomLinks() const;
    QList<SpaceInviteLink> archivedLinks() const;
    int pendingRequestsCount() const;
    bool isMutatingRequest(const QString &requestId) const { return m_mutatingRequestIds.contains(requestId); }
    bool isRevoking(const QString &linkId) const { return m_revokingLinkIds.contains(linkId); }
    const QSet<QString> &revokingLinkIds() const { return m_revokingLinkIds; }
    const std::optional<GenerateSpaceInviteLinkResult> &lastGeneratedLink() const { return m_lastGeneratedLink; }
    bool isLoadingLinks() const { return m_isLoadingLinks; }
    bool isLoadingRequests() const { return m_isLoadingRequests; }
    bool hasMoreRequests() const { return m_hasMoreRequests; }
    const QString &requestsCursor() const { return m_requestsCursor; }
    bool isGenerating() const { return m_isGenerating; }
    bool isRecreatingDefault() const { return m_isRecreatingDefault; }
    bool isUpdatingDefault() const { return m_isUpdatingDefault; }
    bool isUpdatingAllowInviteLinks() const { return m_isUpdatingAllowInviteLinks; }
    const std::optional<QString> &linksError() const { return m_linksError; }
    const std::optional<QString> &requestsError() const { return m_requestsError; }
    const std::optional<QString> &actionError() const { return m_actionError; }

    QString currentSpaceIdText() const { return m_currentSpaceId.value_or(QString()); }
    QString linksErrorText() const { return m_linksError.value_or(QString()); }
    QString requestsErrorText() const { return m_requestsError.value_or(QString()); }
    QString actionErrorText() const { return m_actionError.value_or(QString()); }

Q_SIGNALS:
    // The links, their load status or error, or the links being revoked changed.
    void linksChanged();
    // The requests, their load status, error or paging, or the requests being decided changed.
    void requestsChanged();
    // An action flag, the action error or the last generated link changed.
    void busyChanged();

private:
    bool isCurrentLinksLoad(quint64 seq, const QString &spaceId) const;
    bool isCurrentRequestsLoad(quint64 seq, const QString &spaceId) const;
    // Replaces the link with the same id, or puts it first. A default link takes the flag from
    // every other link: a space has one.
    void upsertLink(const SpaceInviteLink &link);
    std::optional<SpaceInviteLink> linkById(const QString &linkId) const;
    QCoro::Task<bool> mutateRequest(QString spaceId, QString requestId, bool approve);
    void setActionError(std::optional<QString> error);
    void reloadLinksQuietly(const QString &spaceId);

    void onLinkCreatedOrUpdated(const SpaceInviteLink &link);
    void onLinkRevoked(const QString &spaceId, const QString &linkId);
    void onLinkUsed(const QString &spaceId, const QString &linkId, const QString &requestId);
    void onJoinRequested(const QString &spaceId, const QString &linkId, const QString &requestId, const QString &userId,
                         const QString &displayName);

    EventBus &m_bus;
    UseCases m_useCases;
    Clock &m_clock;
    std::vector<Subscription> m_subscriptions;

    std::optional<QString> m_currentSpaceId;
    std::optional<QString> m_requestsSpaceId;
    QList<SpaceInviteLink> m_links;
    QList<SpaceJoinRequest> m_requests;
    bool m_isLoadingLinks = false;
    bool m_isLoadingRequests = false;
    bool m_isGenerating = false;
    bool m_isRecreatingDefault = false;
    bool m_isUpdatingDefault = false;
    bool m_isUpdatingAllowInviteLinks = false;
    std::optional<QString> m_linksError;
    std::optional<QString> m_requestsError;
    std::optional<QString> m_actionError;
    QString m_requestsCursor;
    bool m_hasMoreRequests = false;
    std::optional<GenerateSpaceInviteLinkResult> m_lastGeneratedLink;
    QSet<QString> m_revokingLinkIds;
    QSet<QString> m_mutatingRequestIds;
    quint64 m_linksLoadSeq = 0;
    quint64 m_requestsLoadSeq = 0;
    // Raised by a sign-out: actions in flight for the previous user change nothing afterwards.
    quint64 m_sessionGeneration = 0;
    bool m_disposed = false;
};

} // namespace vintorra
